/*
 * Starts a program with fork and exec in a process group of its own, then tracks it through the
 * pid. The constructor builds argv, the environment and every descriptor before forking. The child
 * points standard input at /dev/null or a pipe, sends output and errors to the file, and can get a
 * report pipe under a chosen descriptor number. waitForExit polls waitpid and caches the status,
 * which running and stop both use. stop closes the input, then signals the whole group with
 * SIGTERM and, after the grace time, SIGKILL.
 */
#include "tests/hosted/ChildProgram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zv::test
{
namespace
{
// The child's environment: ours with the options' variables set or replaced.
std::vector<std::string>
environmentWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    // Each inherited entry is matched by the name before its first '='. It is dropped when any
    // change has that name, and every change is appended at the end, so PATH=/bin with the change
    // {PATH, /x} yields PATH=/x as the last entry.
    std::vector<std::string> result;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        const auto name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : changes)
            replaced = replaced || change.first == name;
        if (!replaced)
            result.push_back(text);
    }
    for (const auto& [name, value] : changes)
        result.push_back(name + "=" + value);
    return result;
}

// The pointers point into `texts`, which must stay alive and unresized until exec. The closing
// nullptr ends argv and envp as execvpe requires.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ChildProgram::ChildProgram(const Options& options) : grace(options.grace)
{
    // Everything the child needs is prepared here: between fork and exec a threaded process may
    // only make async-signal-safe calls.
    auto arguments = options.arguments;
    auto environment = environmentWith(options.environment);
    const auto argv = pointersTo(arguments);
    const auto envp = pointersTo(environment);
    const pid_t parent = ::getpid();
    const int deathSignal = options.deathSignal;

    const int output =
        ::open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int input[2] = {-1, -1};
    int report[2] = {-1, -1};
    // On any failure here pid stays -1, so started() is false and stop() does nothing.
    if (output < 0 || (options.pipeInput ? ::pipe2(input, O_CLOEXEC) : 0) != 0 ||
        (options.reportDescriptor ? ::pipe2(report, O_CLOEXEC) : 0) != 0)
    {
        for (const int fd : {output, input[0], input[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
        return;
    }
    const int nullInput = options.pipeInput ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int reportTarget = options.reportDescriptor.value_or(-1);
    const char* workingDirectory =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

    pid = ::fork();
    if (pid == 0)
    {
        ::setpgid(0, 0);
        // Gone with the test, even when the test itself crashes.
        ::prctl(PR_SET_PDEATHSIG, deathSignal);
        // The death signal is set only now, so a parent that died before this point would go
        // unnoticed; a changed parent id reveals that case.
        if (::getppid() != parent)
            ::_exit(127);
        ::dup2(options.pipeInput ? input[0] : nullInput, STDIN_FILENO);
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        // dup2 clears close-on-exec on the copy, but does nothing when the pipe already has the
        // descriptor wanted.
        if (reportTarget >= 0 && report[1] != reportTarget)
            ::dup2(report[1], reportTarget);
        else if (reportTarget >= 0)
            ::fcntl(reportTarget, F_SETFD, 0);
        if (workingDirectory != nullptr && ::chdir(workingDirectory) != 0)
            ::_exit(127);
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // setpgid runs in both processes because either may run first. Whichever does creates the
    // group before kill(-pid) can be sent.
    if (pid > 0)
        ::setpgid(pid, pid); // also here, so that the group exists before anyone signals it

    ::close(output);
    if (nullInput >= 0)
        ::close(nullInput);
    // The parent keeps only its own ends, the write end of input and the read end of report. Each
    // pipe's other end then belongs to the child alone, so the child sees end of input and the
    // parent sees end of report.
    if (options.pipeInput)
    {
        ::close(input[0]);
        inputWrite = input[1];
    }
    if (options.reportDescriptor)
    {
        ::close(report[1]);
        reportRead = report[0];
    }
}

ChildProgram::~ChildProgram()
{
    stop();
    if (reportRead >= 0)
        ::close(reportRead);
}

bool ChildProgram::running()
{
    return started() && !waitForExit(std::chrono::milliseconds(0));
}

std::optional<int> ChildProgram::waitForExit(std::chrono::milliseconds timeout)
{
    if (!started() || exitStatus)
        return exitStatus;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means the child was already reaped. status is then still 0, which records exit
        // code 0.
        if (ended == pid || (ended < 0 && errno == ECHILD))
        {
            // A signal death is encoded as 128 plus the signal, so SIGKILL (9) gives 137.
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string ChildProgram::readReport(std::chrono::milliseconds timeout)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The loop returns after the first read that holds a newline. It may return part of a line or
    // more than one line, and it returns whatever came before a timeout or end of file.
    while (reportRead >= 0)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd waiting{reportRead, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const auto length = ::read(reportRead, buffer, sizeof(buffer));
        if (length <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(length));
        if (text.find('\n') != std::string::npos)
            break;
    }
    return text;
}

bool ChildProgram::writeInput(const std::string& text)
{
    // A program that has ended fails the write instead of ending the test process.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    if (!pipeSignalIgnored)
        return false;
    std::size_t written = 0;
    // When there is no input pipe, non-empty text returns false and empty text returns true. Short
    // writes continue from the offset reached.
    while (inputWrite >= 0 && written < text.size())
    {
        const auto n = ::write(inputWrite, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return written == text.size();
}

void ChildProgram::closeInput()
{
    if (inputWrite >= 0)
        ::close(inputWrite);
    inputWrite = -1;
}

void ChildProgram::stop()
{
    // The input is closed first so that a console host can end on its own before SIGTERM.
    closeInput();
    if (!started() || exitStatus)
        return;
    ::kill(-pid, SIGTERM);
    if (!waitForExit(grace))
    {
        ::kill(-pid, SIGKILL);
        waitForExit(std::chrono::milliseconds(5000));
    }
    // Whatever the program left in its group goes with it.
    ::kill(-pid, SIGKILL);
}

} // namespace zv::test
