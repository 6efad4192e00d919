#include "tests/hosted/AudacityScriptPipe.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zv::test
{
namespace
{
std::string pipePath(const char* direction)
{
    return "/tmp/audacity_script_pipe." + std::string(direction) + "." + std::to_string(::getuid());
}
} // namespace

AudacityScriptPipe::~AudacityScriptPipe()
{
    for (const int fd : {toAudacity, fromAudacity})
        if (fd >= 0)
            ::close(fd);
}

bool AudacityScriptPipe::connect(std::chrono::milliseconds timeout)
{
    // Opening the pipe for writing without blocking fails until Audacity has it open for reading;
    // then it opens the other one for writing and waits for its reader, us.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (toAudacity < 0 && std::chrono::steady_clock::now() < deadline)
    {
        toAudacity = ::open(pipePath("to").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (toAudacity < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (toAudacity < 0)
        return false;
    ::fcntl(toAudacity, F_SETFL, ::fcntl(toAudacity, F_GETFL) & ~O_NONBLOCK);
    fromAudacity = ::open(pipePath("from").c_str(), O_RDONLY | O_CLOEXEC);
    if (fromAudacity < 0)
        return false;

    // Asks for the help of a different command each time until one is answered: an answer that
    // comes late for an earlier question is told apart by the command it names.
    const char* const names[] = {"Amplify", "Echo", "Normalize", "Repair", "Reverse", "Invert"};
    for (std::size_t attempt = 0; std::chrono::steady_clock::now() < deadline; ++attempt)
    {
        const std::string name = names[attempt % std::size(names)];
        const std::string question = "Help: Command=" + name + "\n";
        if (::write(toAudacity, question.data(), question.size()) !=
            static_cast<ssize_t>(question.size()))
            return false;
        const auto patience =
            std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(3));
        while (const auto answer = nextAnswer(patience))
            if (answer->find("\"id\":\"" + name + "\"") != std::string::npos)
            {
                // Late answers to earlier questions are let through and dropped.
                while (nextAnswer(std::chrono::steady_clock::now() + std::chrono::seconds(1)))
                    ;
                return true;
            }
    }
    return false;
}

std::optional<std::string> AudacityScriptPipe::command(const std::string& line,
                                                       std::chrono::milliseconds timeout)
{
    const std::string text = line + "\n";
    if (::write(toAudacity, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return std::nullopt;
    return nextAnswer(std::chrono::steady_clock::now() + timeout);
}

std::optional<std::string>
AudacityScriptPipe::nextAnswer(std::chrono::steady_clock::time_point deadline)
{
    for (;;)
    {
        const auto finished = pending.find("BatchCommand finished:");
        const auto end = finished == std::string::npos ? finished : pending.find("\n\n", finished);
        if (end != std::string::npos)
        {
            auto answer = pending.substr(0, end + 1);
            pending.erase(0, end + 2);
            return answer;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{fromAudacity, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const auto count = ::read(fromAudacity, buffer, sizeof(buffer));
        if (count <= 0)
            return std::nullopt;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace zv::test
