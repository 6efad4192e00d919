// The error log is process-wide, so every case runs the log in a child process of its own, with
// a temporary home folder and real files.
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The POSIX process environment, copied for the child with any HOME entry left out.
extern char** environ;

namespace
{
// exitCode stays -1 when fork fails, when the child is killed at the deadline, or when it ends by
// a signal.
struct ChildRun
{
    int exitCode = -1;
    juce::String standardError;
};

// Each test gets a fresh root folder with home inside it; TearDown deletes the whole tree,
// including log files, links and pipes planted there.
class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name in the temporary folder; the next line turns it
        // into a directory.
        root = juce::File::createTempFile("corvane-error-log");
        ASSERT_TRUE(root.createDirectory());
        home = root.getChildFile("home");
        ASSERT_TRUE(home.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    // Runs the helper with HOME set to the given text (unset when absent) in the given folder.
    ChildRun run(const std::vector<std::string>& args, const std::optional<std::string>& homeValue,
                 const juce::File& workingFolder)
    {
        // The helper's path comes from this build-time macro and is also passed as argv[0].
        const std::string program = CORVANE_ERROR_LOG_CHILD_PATH;
        std::vector<std::string> argumentText{program};
        argumentText.insert(argumentText.end(), args.begin(), args.end());
        std::vector<std::string> environmentText;
        // Every HOME entry is dropped, so when homeValue is absent the child runs with HOME unset
        // rather than inheriting the test's own.
        for (char** variable = environ; *variable != nullptr; ++variable)
            if (std::strncmp(*variable, "HOME=", 5) != 0)
                environmentText.emplace_back(*variable);
        if (homeValue)
            environmentText.push_back("HOME=" + *homeValue);

        // execve needs null-terminated arrays of char*. These point into argumentText and
        // environmentText, which live in this frame until after the exec. Everything is built
        // before fork, so the child only calls open, dup2, chdir, execve and _exit.
        std::vector<char*> arguments, environment;
        for (auto& text : argumentText)
            arguments.push_back(text.data());
        arguments.push_back(nullptr);
        for (auto& text : environmentText)
            environment.push_back(text.data());
        environment.push_back(nullptr);

        // Each child's standard error goes to this file, truncated on every run, so standardError
        // holds only that run's output.
        const juce::File errorFile = root.getChildFile("stderr.txt");
        const std::string folder = workingFolder.getFullPathName().toStdString();
        const std::string errorPath = errorFile.getFullPathName().toStdString();

        ChildRun result;
        const pid_t child = ::fork();
        // Exit codes 126 (setup failed) and 127 (exec failed) are kept apart from the helper's own
        // 0 and 2.
        if (child == 0)
        {
            const int errorDescriptor =
                ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (errorDescriptor < 0 || ::dup2(errorDescriptor, 2) < 0 ||
                ::chdir(folder.c_str()) != 0)
                ::_exit(126);
            ::execve(program.c_str(), arguments.data(), environment.data());
            ::_exit(127);
        }
        if (child < 0)
            return result;

        // A child stuck on a planted file must fail the test, not hang it.
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 5 ms for up to 30 s; on timeout the child is killed and then reaped, so no
        // exited process is left behind.
        while (::waitpid(child, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                ADD_FAILURE() << "the child did not finish";
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A child that ends by a signal reports -1.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.standardError = errorFile.loadFileAsString();
        return result;
    }

    ChildRun runAtHome(const std::vector<std::string>& args)
    {
        return run(args, home.getFullPathName().toStdString(), root);
    }

    // The file name every test expects the log to use inside HOME.
    juce::File logFile() const { return home.getChildFile("vandrell.error.log"); }

    juce::File root;
    juce::File home;
};

TEST_F(ErrorLog, WritesExactLinesAndTruncatesOncePerProcess)
{
    // Stale content proves the first line of a process truncates the file instead of appending to
    // it.
    ASSERT_TRUE(logFile().replaceWithText("left from an earlier run\n"));

    ChildRun child = runAtHome({"lines", "No processor", "Unable to process"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(logFile().loadFileAsString(), "No processor\nUnable to process\n");
    EXPECT_EQ(child.standardError, "");

    // A second process replaces the first one's lines, and repeated lines are kept rather than
    // merged.
    child = runAtHome({"lines", "Unable to update, invalid dynamic parameters",
                       "Unable to construct, invalid static parameters",
                       "Unable to construct, invalid static parameters"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(logFile().loadFileAsString(), "Unable to update, invalid dynamic parameters\n"
                                            "Unable to construct, invalid static parameters\n"
                                            "Unable to construct, invalid static parameters\n");

    // A process without failures leaves the last file alone.
    child = runAtHome({"nothing"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(logFile().loadFileAsString(), "Unable to update, invalid dynamic parameters\n"
                                            "Unable to construct, invalid static parameters\n"
                                            "Unable to construct, invalid static parameters\n");
}

TEST_F(ErrorLog, FindsTheFileFromEveryFormOfHome)
{
    const juce::String rootPath = root.getFullPathName();
    ASSERT_TRUE(root.getChildFile("a/b").createDirectory());
    ASSERT_TRUE(root.getChildFile("rel").createDirectory());

    struct Case
    {
        std::optional<std::string> home;
        juce::String expected; // relative to the temporary root
    };
    // Unset and empty HOME both put the log in the working folder. Doubled slashes, a backslash
    // and a trailing slash still resolve to a/b, and a relative HOME resolves against the working
    // folder.
    const Case cases[] = {
        {std::nullopt, "vandrell.error.log"},
        {std::string(), "vandrell.error.log"},
        {(rootPath + "//a\\b/").toStdString(), "a/b/vandrell.error.log"},
        {(rootPath + "/home/").toStdString(), "home/vandrell.error.log"},
        {"rel", "rel/vandrell.error.log"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.home ? "HOME=" + *c.home : std::string("HOME unset"));
        const ChildRun child = run({"lines", "No processor"}, c.home, root);
        EXPECT_EQ(child.exitCode, 0);
        const juce::File expected = root.getChildFile(c.expected);
        EXPECT_EQ(expected.loadFileAsString(), "No processor\n");
        // Deleted so the next case cannot pass on a file left by this one.
        EXPECT_TRUE(expected.deleteFile());
    }
}

TEST_F(ErrorLog, AnUnwritableHomeLosesTheLinesQuietly)
{
    // HOME names a folder that does not exist: the line is dropped, nothing is created and nothing
    // goes to standard error.
    const ChildRun child = run({"lines", "No processor"},
                               root.getChildFile("missing").getFullPathName().toStdString(), root);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(child.standardError, "");
    EXPECT_FALSE(root.getChildFile("missing").exists());
}

TEST_F(ErrorLog, NeverFollowsOrBlocksOnWhatIsPlantedAtItsPath)
{
    const juce::File target = root.getChildFile("precious.txt");
    ASSERT_TRUE(target.replaceWithText("keep me"));
    ASSERT_EQ(
        ::symlink(target.getFullPathName().toRawUTF8(), logFile().getFullPathName().toRawUTF8()),
        0);

    ChildRun child = runAtHome({"lines", "No processor"});
    EXPECT_EQ(child.exitCode, 0);
    // The link's target keeps its text and the link itself stays in place, so the log neither
    // wrote through the link nor replaced it.
    EXPECT_EQ(target.loadFileAsString(), "keep me");
    EXPECT_TRUE(logFile().isSymbolicLink());

    // A dangling link must not create its target either.
    ASSERT_TRUE(logFile().deleteFile());
    const juce::File absent = root.getChildFile("absent.txt");
    ASSERT_EQ(
        ::symlink(absent.getFullPathName().toRawUTF8(), logFile().getFullPathName().toRawUTF8()),
        0);
    child = runAtHome({"lines", "No processor"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_FALSE(absent.exists());

    // Nor may a pipe with no reader stall the failing thread.
    ASSERT_TRUE(logFile().deleteFile());
    // Opening a FIFO with no reader for writing can block; the case passes only if the child exits
    // before run's deadline.
    ASSERT_EQ(::mkfifo(logFile().getFullPathName().toRawUTF8(), 0600), 0);
    child = runAtHome({"lines", "No processor"});
    EXPECT_EQ(child.exitCode, 0);
}

TEST_F(ErrorLog, LinesFromSeveralThreadsStayWhole)
{
    constexpr int threadCount = 8;
    constexpr int lineCount = 400;
    // 8 threads of 400 lines each, so 3200 lines in all.
    const ChildRun child =
        runAtHome({"threads", std::to_string(threadCount), std::to_string(lineCount)});
    ASSERT_EQ(child.exitCode, 0);

    const juce::String text = logFile().loadFileAsString();
    ASSERT_TRUE(text.endsWith("\n"));
    juce::StringArray lines;
    // Only the final newline goes: a line without padding ends in a space.
    lines.addLines(text.dropLastCharacters(1));
    ASSERT_EQ(lines.size(), threadCount * lineCount);

    const std::regex pattern("thread (\\d+) line (\\d+) (x*)");
    std::set<std::pair<int, int>> seen;
    for (const auto& line : lines)
    {
        std::smatch match;
        const std::string lineText = line.toStdString();
        ASSERT_TRUE(std::regex_match(lineText, match, pattern)) << lineText;
        const int thread = std::stoi(match[1]);
        const int index = std::stoi(match[2]);
        EXPECT_EQ(match[3].length(), static_cast<std::size_t>((thread * 7 + index) % 61))
            << lineText;
        // With the line count already equal to 3200, rejecting duplicates proves every line
        // appears exactly once.
        EXPECT_TRUE(seen.emplace(thread, index).second) << lineText;
    }
}

TEST_F(ErrorLog, TurnsToStandardErrorOnlyOnceTheLogIsGone)
{
    const ChildRun child = runAtHome({"after-exit"});
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(logFile().loadFileAsString(), "Unable to process\n");
    // The line written from a static destroyed after the log goes to standard error, while the
    // earlier line stays only in the file.
    EXPECT_EQ(child.standardError, "No processor\n");
}
} // namespace
