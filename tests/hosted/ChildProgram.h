// A program that a test starts (a server, a host, a display) and that must be gone when the test
// ends, however it ends: it runs in a process group of its own, dies with the test process, and
// is stopped, group and all, when this object goes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace zv::test
{

class ChildProgram
{
public:
    struct Options
    {
        std::vector<std::string> arguments; // the program first, looked up in PATH
        // Set or replaced in the child's environment.
        std::vector<std::pair<std::string, std::string>> environment;
        std::string outputFile = "/dev/null"; // standard output and error go here
        std::string workingDirectory;         // empty: ours
        // A pipe the test holds as the program's standard input (a console host ends when its
        // input ends); otherwise /dev/null.
        bool pipeInput = false;
        // A pipe whose write end the program gets as this descriptor (Xvfb -displayfd).
        std::optional<int> reportDescriptor;
        // What the program gets when the test process dies first: a server that must leave
        // things clean behind it asks for SIGTERM.
        int deathSignal = 9; // SIGKILL
        // How long stop() lets it end after SIGTERM before SIGKILL.
        std::chrono::milliseconds grace{3000};
    };

    explicit ChildProgram(const Options& options);
    ~ChildProgram();

    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool started() const { return pid > 0; }
    bool running();
    // The exit status, once it has ended within the time given.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // What the program wrote to the report descriptor until it closed it or the time ran out.
    std::string readReport(std::chrono::milliseconds timeout);
    // Writes to the program's standard input (pipeInput); false when it cannot take it all.
    bool writeInput(const std::string& text);
    void closeInput();
    // SIGTERM to the group, then SIGKILL when it has not ended within the grace time.
    void stop();

private:
    pid_t pid = -1;
    std::chrono::milliseconds grace;
    std::optional<int> exitStatus;
    int inputWrite = -1;
    int reportRead = -1;
};

} // namespace zv::test
