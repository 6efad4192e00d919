/*
 * Runs each opener as a child process on a background thread until one takes the document, and
 * posts the failure callback to the message thread when none does. run tries the openers in order,
 * and tryOpener starts each one detached, with default signals and no streams. It then polls the
 * child every 20 ms with a non-blocking waitpid until the child exits, its end cannot be known, a
 * stop is requested or takenAfterMs passes.
 */
#include "editor/shell/DocumentOpener.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

// Passed to posix_spawnp so each opener gets this process's environment, PATH included.
extern char** environ;

namespace zv::xq
{
namespace
{
constexpr int pollIntervalMs = 20;

// The program's own session, as JUCE gives it, so that it outlives a host that ends its group;
// signals as a fresh program expects them; nothing read from or written to the host's streams.
class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        // Without the SETSIGMASK and SETSIGDEF flags, the mask and dispositions set above would be
        // ignored; SETSID gives the child a session of its own.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);

        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }

    ~SpawnSettings()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};
} // namespace

juce::StringArray DocumentOpener::defaultOpeners()
{
    return {"xdg-open",      "/etc/alternatives/x-www-browser",
            "firefox",       "mozilla",
            "google-chrome", "chromium-browser",
            "opera",         "konqueror"};
}

DocumentOpener::DocumentOpener(juce::StringArray openers_)
    : juce::Thread("document opener"), openers(std::move(openers_))
{
}

DocumentOpener::~DocumentOpener()
{
    // Several poll intervals plus a second, so a thread inside its 20 ms wait has time to see the
    // stop request and return.
    stopThread(4 * pollIntervalMs + 1000);
}

void DocumentOpener::open(const juce::String& documentToOpen, std::function<void()> whenFailed)
{
    if (isThreadRunning())
        return;
    document = documentToOpen;
    failed = std::move(whenFailed);
    startThread();
}

void DocumentOpener::run()
{
    for (const auto& program : openers)
    {
        if (threadShouldExit())
            return;
        if (tryOpener(program))
            return;
    }
    // Skipped once a stop is requested, so a stopped search never posts the callback.
    if (!threadShouldExit() && failed)
        juce::MessageManager::callAsync(failed);
}

bool DocumentOpener::tryOpener(const juce::String& program)
{
    const SpawnSettings settings;
    const auto programText = program.toStdString();
    const auto documentText = document.toStdString();
    // posix_spawnp takes non-const pointers. argv[0] is the program as given and argv[1] is the
    // document.
    char* const arguments[] = {const_cast<char*>(programText.c_str()),
                               const_cast<char*>(documentText.c_str()), nullptr};
    pid_t child = 0;
    // Searches PATH for a bare name; an exec failure (not found, not executable) is reported here.
    if (posix_spawnp(&child, programText.c_str(), &settings.actions, &settings.attributes,
                     arguments, environ) != 0)
        return false;

    const auto started = juce::Time::getMillisecondCounter();
    for (;;)
    {
        int status = 0;
        const auto ended = waitpid(child, &status, WNOHANG);
        // Only a normal exit with status 0 counts as success; death by a signal or a nonzero
        // status moves on to the next opener.
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A host that reaps its children itself leaves nothing to learn.
        if (ended < 0 && errno != EINTR)
            return true;
        // The unsigned subtraction stays correct when the millisecond counter wraps. Passing the
        // limit counts as taken, so no further opener is tried.
        if (threadShouldExit() || juce::Time::getMillisecondCounter() - started >=
                                      static_cast<juce::uint32>(takenAfterMs))
            return true;
        wait(pollIntervalMs);
    }
}

} // namespace zv::xq
