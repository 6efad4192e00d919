// The client end of Audacity's scripting pipe (its mod-script-pipe module): one command a line,
// answered with lines that end in "BatchCommand finished: ..." and an empty line. Audacity serves
// it from two named pipes in /tmp named after the user's id, one client at a time, and opens them
// before it can run commands: one sent while it is still starting is answered with an empty
// line only and dropped.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace zv::test
{

class AudacityScriptPipe
{
public:
    AudacityScriptPipe() = default;
    ~AudacityScriptPipe();

    AudacityScriptPipe(const AudacityScriptPipe&) = delete;
    AudacityScriptPipe& operator=(const AudacityScriptPipe&) = delete;

    // Connects once Audacity is waiting for a client, and returns once it runs commands, within
    // the time given.
    bool connect(std::chrono::milliseconds timeout);
    // Audacity's whole answer, or nothing when it did not finish answering in time.
    std::optional<std::string> command(const std::string& line, std::chrono::milliseconds timeout);

private:
    std::optional<std::string> nextAnswer(std::chrono::steady_clock::time_point deadline);

    int toAudacity = -1;
    int fromAudacity = -1;
    std::string pending;
};

} // namespace zv::test
