// Runs the error log in a process of its own, as a host would: the log is process-wide, so each
// scenario needs a fresh process.
//   lines TEXT...        one line per argument, each through its own errorLog() call
//   threads T N          T threads writing N lines each, every line in several pieces
//   after-exit           one line, then one more from a static destroyed after the log
//   nothing              never touches the log
#include "core/ErrorLog.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct LateWriter
{
    ~LateWriter() { zv::xq::errorLog() << "No processor" << std::endl; }
};

void writeThreadLines(int thread, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const std::string padding(static_cast<std::size_t>((thread * 7 + i) % 61), 'x');
        zv::xq::errorLog() << "thread " << thread << " line " << i << ' ' << padding << std::endl;
    }
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::string mode = argv[1];

    if (mode == "lines")
    {
        for (int i = 2; i < argc; ++i)
            zv::xq::errorLog() << argv[i] << std::endl;
        return 0;
    }
    if (mode == "threads" && argc == 4)
    {
        const int threadCount = std::atoi(argv[2]);
        const int lineCount = std::atoi(argv[3]);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back(writeThreadLines, t, lineCount);
        for (auto& thread : threads)
            thread.join();
        return 0;
    }
    if (mode == "after-exit")
    {
        // Made before the log, so destroyed after it.
        static LateWriter lateWriter;
        zv::xq::errorLog() << "Unable to process" << std::endl;
        return 0;
    }
    if (mode == "nothing")
        return 0;
    return 2;
}
