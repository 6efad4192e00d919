/*
 * Tests how LogPath parses Windows and POSIX path strings into root name, root directory and
 * components, and how joining with / or /= builds a log file path with forward slashes and no
 * repeated separators, adding a root slash after a bare drive such as C:Users.
 */
#include "core/LogPath.h"

#include <gtest/gtest.h>

namespace
{
using zv::xq::LogPath;

TEST(LogPath, SplitsRootNameRootDirectoryAndComponents)
{
    // Backslashes count as separators, empty components from doubled or trailing separators are
    // dropped, and rootName keeps the drive letter without its colon.
    const LogPath path("C:\\Users\\\\name\\");
    EXPECT_EQ(path.rootName, "C");
    EXPECT_EQ(path.rootDirectory, "/");
    EXPECT_EQ(path.components, (std::vector<std::string>{"Users", "name"}));

    const LogPath relative("a//b/");
    EXPECT_EQ(relative.rootName, "");
    EXPECT_EQ(relative.rootDirectory, "");
    EXPECT_EQ(relative.components, (std::vector<std::string>{"a", "b"}));
}

TEST(LogPath, HomeFolderFormsGiveOneCleanLogFilePath)
{
    struct Case
    {
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/Users/name/", "/Users/name/vandrell.error.log"},
        {"/home/name", "/home/name/vandrell.error.log"},
        {"//home///name//", "/home/name/vandrell.error.log"},
        {"\\home\\name", "/home/name/vandrell.error.log"},
        {"./", "./vandrell.error.log"},
        {"", "vandrell.error.log"},
        {"relative/dir", "relative/dir/vandrell.error.log"},
        {"/", "/vandrell.error.log"},
        {"C:\\Users\\name", "C:/Users/name/vandrell.error.log"},
        {"C:Users", "C:/Users/vandrell.error.log"},
    };
    for (const auto& c : cases)
        EXPECT_EQ((LogPath(c.home) / LogPath("vandrell.error.log")).toString(), c.expected)
            << c.home;
}

TEST(LogPath, AppendingDropsTheRightOperandsRoot)
{
    LogPath path("/var/log");
    // The right side's root name D and its root directory are dropped, so only x/y is appended.
    path /= LogPath("D:/x/y");
    EXPECT_EQ(path.toString(), "/var/log/x/y");
    EXPECT_EQ(LogPath(static_cast<const char*>(nullptr)).toString(), "");
}
} // namespace
