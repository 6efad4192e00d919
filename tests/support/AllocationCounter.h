// Counts heap allocations made by this process's thread while a scope is open, to prove that a
// code path allocates nothing.
#pragma once

#include <cstddef>

namespace zv::test
{

class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
};

} // namespace zv::test
