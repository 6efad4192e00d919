// Runs a built program to its end, as a user's shell would, and keeps what it said.
#pragma once

#include <juce_core/juce_core.h>

namespace zv::test
{

struct ProgramRun
{
    int exitCode = -1;   // -1 when it could not be started
    juce::String output; // standard output and error together
};

inline ProgramRun runProgram(const juce::StringArray& command, int timeoutMs = 60000)
{
    juce::ChildProcess process;
    ProgramRun run;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(timeoutMs);
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

} // namespace zv::test
