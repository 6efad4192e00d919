#include "core/ErrorLog.h"

#include "core/LogPath.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv::xq
{
namespace
{
constexpr const char* logFileName = "vandrell.error.log";

// Plain values with constant initialisation, so they stay usable by static destructors that still
// log after the log itself is gone.
std::atomic<bool> logDestroyed{false};
int logDescriptor = -1;

// Deliberately never destroyed, for the same reason.
std::mutex& logMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

int openLogFile(const std::string& path)
{
    // O_NOFOLLOW: a link planted at the log's path must not get its target truncated.
    // O_NONBLOCK: a planted FIFO must not block the first failing (audio) thread in open().
    // O_APPEND: another process sharing the file cannot make us write over its lines.
    const int descriptor =
        ::open(path.c_str(),
               O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return -1;

    struct stat info = {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void writeLine(const std::string& text)
{
    const std::lock_guard<std::mutex> lock(logMutex());
    if (logDestroyed.load())
    {
        std::cerr << text << std::flush;
        return;
    }

    const char* data = text.data();
    std::size_t left = text.size();
    while (logDescriptor >= 0 && left > 0)
    {
        const auto written = ::write(logDescriptor, data, left);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Opens the file on the first line of the process and closes it among the exit handlers.
class LogFile
{
public:
    LogFile()
    {
        const char* home = std::getenv("HOME");
        const LogPath path = LogPath(home != nullptr ? home : "./") / LogPath(logFileName);
        const std::lock_guard<std::mutex> lock(logMutex());
        logDescriptor = openLogFile(path.toString());
    }

    ~LogFile()
    {
        const std::lock_guard<std::mutex> lock(logMutex());
        logDestroyed = true;
        if (logDescriptor >= 0)
            ::close(logDescriptor);
        logDescriptor = -1;
    }

    bool isOpen() const
    {
        const std::lock_guard<std::mutex> lock(logMutex());
        return logDescriptor >= 0;
    }
};

// Collects one thread's text and hands it over whole when the stream is flushed.
class LineBuffer : public std::streambuf
{
protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        pending.append(text, static_cast<std::size_t>(count));
        return count;
    }

    int sync() override
    {
        if (!pending.empty())
        {
            writeLine(pending);
            pending.clear();
        }
        return 0;
    }

private:
    std::string pending;
};

class ThreadStream : public std::ostream
{
public:
    // A log that could not be opened leaves the stream failed: its lines are dropped.
    explicit ThreadStream(bool logOpen) : std::ostream(&buffer)
    {
        if (!logOpen)
            setstate(std::ios::badbit);
    }

    ~ThreadStream() override { buffer.pubsync(); }

private:
    LineBuffer buffer;
};

// Trivially destructible, so still readable after this thread's thread-local destructors ran.
thread_local ThreadStream* threadStream = nullptr;

struct ThreadStreamReaper
{
    ~ThreadStreamReaper()
    {
        delete threadStream;
        threadStream = nullptr;
    }
};
} // namespace

std::ostream& errorLog()
{
    static LogFile logFile;
    if (logDestroyed.load())
        return std::cerr;

    if (threadStream == nullptr)
    {
        // A stream made while this thread is already tearing down (the reaper has run) is left
        // to the operating system.
        thread_local ThreadStreamReaper reaper;
        threadStream = new ThreadStream(logFile.isOpen());
    }
    return *threadStream;
}

} // namespace zv::xq
