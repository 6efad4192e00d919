// Counts the heap allocations and lock acquisitions the calling thread makes while a counter is
// alive, to show that a real-time path takes no lock and allocates nothing. The program must be
// linked with the linker's --wrap for the functions counted (see ThreadCostCounter.cpp), so that
// every call from the plug-in's code and from JUCE passes through the counter.
#pragma once

#include <cstddef>
#include <ostream>

namespace zv::test
{

struct ThreadCosts
{
    std::size_t locks = 0;
    std::size_t allocations = 0;

    ThreadCosts& operator+=(const ThreadCosts& other)
    {
        locks += other.locks;
        allocations += other.allocations;
        return *this;
    }
    bool operator==(const ThreadCosts& other) const
    {
        return locks == other.locks && allocations == other.allocations;
    }
};

inline std::ostream& operator<<(std::ostream& stream, const ThreadCosts& costs)
{
    return stream << costs.locks << " locks, " << costs.allocations << " allocations";
}

class ThreadCostCounter
{
public:
    ThreadCostCounter();
    ~ThreadCostCounter();
    ThreadCostCounter(const ThreadCostCounter&) = delete;
    ThreadCostCounter& operator=(const ThreadCostCounter&) = delete;

    // What this thread spent since the counter was made.
    ThreadCosts costs() const;
};

} // namespace zv::test
