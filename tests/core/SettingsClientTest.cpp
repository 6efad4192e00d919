/*
 * Tests SettingsClient, which keeps one PropertiesFile per name and scope under ~/.config/Vandrell
 * in a temporary home, along with the preset folder setting built on it. The fixture makes clients
 * for "Vandrell"/"corvane" and checks what was saved by parsing the file from disk again, as a
 * later process would. The tests cover file names by version and scope and immediate text saves
 * that skip unchanged values. They also cover recovery from unreadable or unwritable files and the
 * refusal of pipes and oversized files. Further tests cover checks on chosen and stored preset
 * folders with a fall back to the default, a single log line per refusal, the use of
 * XDG_DATA_HOME, and one object per name and scope under concurrent first requests.
 */
#include "core/SettingsClient.h"

#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zv::xq::SettingsClient;

class Settings : public ::testing::Test
{
protected:
    // The default version 1 gives the "corvane1plugin" name that most tests expect.
    std::unique_ptr<SettingsClient> makeClient(int version = 1)
    {
        return std::make_unique<SettingsClient>("Vandrell", "corvane", version, "Corvane");
    }

    juce::File configFolder() const { return home.getFolder().getChildFile(".config/Vandrell"); }

    // What a later process would read: the file on disk, parsed anew.
    juce::String storedText(const juce::File& file, const juce::String& key) const
    {
        // Null when the file is missing or is not XML. The two sentinel strings let a test tell a
        // missing file apart from a missing key.
        const auto xml = juce::XmlDocument::parse(file);
        if (xml == nullptr)
            return "<no file>";
        // Reads the PropertiesFile layout: one VALUE element per key, with name and val
        // attributes.
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            if (value->getStringAttribute("name") == key)
                return value->getStringAttribute("val");
        return "<no key>";
    }

    // gtest builds the fixture anew for each test, so each test gets its own TemporaryHome.
    zv::test::TemporaryHome home;
};

TEST_F(Settings, ScopesAreDistinctFilesUnderTheMakersFolder)
{
    auto client = makeClient();
    EXPECT_EQ(client->applicationName, "corvane1plugin");

    auto& user = client->getPropertiesFile("settings", SettingsClient::currentUser);
    auto& shared = client->getPropertiesFile("settings", SettingsClient::allUsers);
    // Another scope gives another object, while the same name and scope return the same object
    // again.
    EXPECT_NE(&user, &shared);
    EXPECT_EQ(&user, &client->getPropertiesFile("settings", SettingsClient::currentUser));
    EXPECT_EQ(user.getFile(), configFolder().getChildFile("corvane1plugin.settings"));
    EXPECT_EQ(shared.getFile(), configFolder().getChildFile("Shared/corvane1plugin.settings"));

    // Each value lands only in the file of the scope it was set in.
    client->setValue("UIWidth", 900, "settings", SettingsClient::allUsers);
    client->setValue("preset_folder", "/somewhere", "settings", SettingsClient::currentUser);
    EXPECT_EQ(storedText(shared.getFile(), "UIWidth"), "900");
    EXPECT_EQ(storedText(shared.getFile(), "preset_folder"), "<no key>");
    EXPECT_EQ(storedText(user.getFile(), "preset_folder"), "/somewhere");
    EXPECT_EQ(storedText(user.getFile(), "UIWidth"), "<no key>");
}

TEST_F(Settings, ApplicationNameCarriesOnlyAPositiveVersion)
{
    // A version of zero or below drops the number entirely: 0 and -3 both give "corvaneplugin".
    const std::pair<int, const char*> cases[] = {{1, "corvane1plugin"},
                                                 {12, "corvane12plugin"},
                                                 {0, "corvaneplugin"},
                                                 {-3, "corvaneplugin"}};
    for (const auto& [version, expected] : cases)
    {
        auto client = makeClient(version);
        EXPECT_EQ(client->applicationName, expected);
        EXPECT_EQ(client->getPropertiesFile("settings", 1).getFile().getFileName(),
                  juce::String(expected) + ".settings");
    }
}

TEST_F(Settings, ValuesAreStoredAsTextAndSavedAtOnce)
{
    auto client = makeClient();
    const auto file = client->getPropertiesFile("settings", 0).getFile();

    // setValue saves at once: the file on disk already holds the text, with numbers written as
    // text, so 0.25 becomes "0.25".
    client->setValue("UIWidth", 1000, "settings", 0);
    client->setValue("ratio", 0.25, "settings", 0);
    EXPECT_EQ(storedText(file, "UIWidth"), "1000");
    EXPECT_EQ(storedText(file, "ratio"), "0.25");

    // A second instance reads what the first one wrote.
    auto other = makeClient();
    auto& read = other->getPropertiesFile("settings", 0);
    EXPECT_EQ(read.getValue("UIWidth"), "1000");
    EXPECT_EQ(read.getIntValue("UIWidth"), 1000);
    EXPECT_EQ(read.getValue("missing", "fallback"), "fallback");
}

TEST_F(Settings, TheSameTextAgainNeitherChangesNorSavesTheFile)
{
    auto client = makeClient();
    client->setValue("lastversion", "19", "settings", 0);
    const auto file = client->getPropertiesFile("settings", 0).getFile();
    // With the file gone, any save would recreate it, so its absence afterwards proves that
    // nothing was saved.
    ASSERT_TRUE(file.deleteFile());

    client->setValue("lastversion", "19", "settings", 0);
    // The int 19 becomes the same text "19", so it is no change. An empty key is ignored as well.
    client->setValue("lastversion", 19, "settings", 0);
    client->setValue("", "anything", "settings", 0);
    EXPECT_FALSE(file.exists());

    // Keys are case-sensitive: another case is another key and a change.
    client->setValue("LastVersion", "19", "settings", 0);
    EXPECT_EQ(storedText(file, "lastversion"), "19");
    EXPECT_EQ(storedText(file, "LastVersion"), "19");
}

TEST_F(Settings, UnreadableOrUnwritableFilesDoNotLoseTheSession)
{
    // Garbage on disk reads as an empty set and is replaced by the next save.
    ASSERT_TRUE(configFolder().getChildFile("corvane1plugin.settings").create());
    ASSERT_TRUE(
        configFolder().getChildFile("corvane1plugin.settings").replaceWithText("<<not xml"));
    auto client = makeClient();
    // An unparseable file loads as an empty set, and the next save replaces it.
    EXPECT_EQ(client->getPropertiesFile("settings", 1).getAllProperties().size(), 0);
    client->setValue("preset_folder", "/x", "settings", 1);
    EXPECT_EQ(storedText(configFolder().getChildFile("corvane1plugin.settings"), "preset_folder"),
              "/x");

    // A file where the shared folder should be: the save fails, the value stays in memory.
    ASSERT_TRUE(configFolder().getChildFile("Shared").replaceWithText("in the way"));
    // Shared is now a plain file, so the save for this scope cannot reach its folder; the value
    // still reads back from memory.
    client->setValue("UIWidth", 800, "settings", 0);
    EXPECT_EQ(client->getPropertiesFile("settings", 0).getIntValue("UIWidth"), 800);
}

// A settings file is read whole through a blocking open: a pipe in its place would hold the host
// for good, and a huge file for many seconds. Such a file is left as it is and reads as empty.
TEST_F(Settings, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const auto userFile = configFolder().getChildFile("corvane1plugin.settings");
    // A stored folder is used only when it is a real, writable one.
    const auto stored = home.getFolder().getChildFile("Stored").getFullPathName();
    ASSERT_TRUE(juce::File(stored).createDirectory());
    // Pads the XML with spaces to exactly size characters, so sized(maxFileBytes) yields a file
    // right at the limit.
    const auto settingsWith = [](const juce::String& folder, std::int64_t size)
    {
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                            "  <VALUE name=\"preset_folder\" val=\"" +
                            folder + "\"/>\n</PROPERTIES>\n";
        return text + juce::String::repeatedString(" ", static_cast<int>(size) - text.length());
    };
    // Opening a named pipe for reading blocks until some writer opens it.
    const auto fifo = [&] { return ::mkfifo(userFile.getFullPathName().toRawUTF8(), 0600) == 0; };
    const auto sized = [&](std::int64_t size)
    {
        // size is copied, so each case keeps its own size after sized returns.
        return [&, size]
        { return userFile.replaceWithText(settingsWith(stored, size), false, false, nullptr); };
    };
    // The user file becomes a link to a 200-byte regular file, and a link like this must still be
    // read.
    const auto link = [&]
    {
        const auto target = home.getFolder().getChildFile("elsewhere.settings");
        return target.replaceWithText(settingsWith(stored, 200), false, false, nullptr) &&
               target.createSymbolicLink(userFile, true);
    };

    struct Case
    {
        const char* name;
        std::function<bool()> make;
        bool read;
    };
    // The limit is inclusive: exactly maxFileBytes is read, and one byte more is refused.
    const Case cases[] = {
        {"a pipe", fifo, false},
        {"over 1 MiB", sized(SettingsClient::maxFileBytes + 1), false},
        {"1 MiB", sized(SettingsClient::maxFileBytes), true},
        {"a link to a regular file", link, true},
    };
    const auto defaultFolder = makeClient()->getDefaultPresetFolder();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty config folder and no link target left over.
        configFolder().deleteRecursively();
        home.getFolder().getChildFile("elsewhere.settings").deleteFile();
        ASSERT_TRUE(configFolder().createDirectory());
        ASSERT_TRUE(c.make());
        struct stat before = {};
        // lstat describes the entry itself, such as the pipe or the link, and not its target, so a
        // later comparison shows whether the entry was replaced.
        ASSERT_EQ(::lstat(userFile.getFullPathName().toRawUTF8(), &before), 0);

        auto client = makeClient();
        // The read runs on another thread, so a blocking open shows up as a timeout instead of
        // hanging the test.
        auto asked = std::async(std::launch::async, [&] { return client->getPresetFolder(); });
        if (asked.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "reading the settings did not return";
            // Lets the reader go: a writer that comes and leaves ends each read.
            while (asked.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
                if (const int writer =
                        ::open(userFile.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    writer >= 0)
                    ::close(writer);
        }
        // A refused file reads as empty, so the default folder comes back.
        EXPECT_EQ(asked.get(), c.read ? stored : defaultFolder);

        // A refused file is never written over: what a change stores stays in memory.
        const auto folder = home.getFolder().getChildFile("Chosen");
        ASSERT_TRUE(folder.createDirectory());
        client->setPresetFolder(folder.getFullPathName());
        EXPECT_EQ(client->getPresetFolder(), folder.getFullPathName());
        struct stat after = {};
        ASSERT_EQ(::lstat(userFile.getFullPathName().toRawUTF8(), &after), 0);
        // For a refused file, the same inode and size show the entry was neither replaced nor
        // written to.
        if (!c.read)
        {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_size, before.st_size);
        }
    }
}

TEST_F(Settings, PresetFolderAcceptsOnlyExistingFolders)
{
    auto client = makeClient();
    // With no stored value, the default is given in "~" form.
    EXPECT_EQ(client->getPresetFolder(), "~/.local/share/Vandrell Audio/Corvane");

    const juce::File existing = home.getFolder().getChildFile("My Presets");
    ASSERT_TRUE(existing.createDirectory());
    const juce::File plainFile = home.getFolder().getChildFile("notes.txt");
    ASSERT_TRUE(plainFile.replaceWithText("x"));

    // A missing path, a plain file, a relative name and an empty string are each refused and leave
    // the default in place.
    for (const juce::String& refused :
         {home.getFolder().getChildFile("missing").getFullPathName(), plainFile.getFullPathName(),
          juce::String("My Presets"), juce::String()})
    {
        client->setPresetFolder(refused);
        EXPECT_EQ(client->getPresetFolder(), "~/.local/share/Vandrell Audio/Corvane") << refused;
    }
    // Refused values never reach the disk, so no user file is created.
    EXPECT_FALSE(configFolder().getChildFile("corvane1plugin.settings").exists());

    // Stored exactly as passed, trailing slash and "~" included.
    const juce::String withSlash = existing.getFullPathName() + "/";
    client->setPresetFolder(withSlash);
    EXPECT_EQ(client->getPresetFolder(), withSlash);
    // A new client reads back the exact string from disk, trailing slash included.
    EXPECT_EQ(makeClient()->getPresetFolder(), withSlash);

    // The "~" form is kept as written and is not expanded.
    client->setPresetFolder("~/My Presets");
    EXPECT_EQ(makeClient()->getPresetFolder(), "~/My Presets");
}

// A stored folder is outside input (a damaged or hand-edited settings file): it must pass the
// checks a chosen folder passes, or the plug-in would list a whole file system.
TEST_F(Settings, StoredPresetFolderPassesTheChoosersChecksOrGivesWayToTheDefault)
{
    const juce::String fallback = "~/.local/share/Vandrell Audio/Corvane";
    const auto mine = home.getFolder().getChildFile("My Presets");
    ASSERT_TRUE(mine.createDirectory());
    const auto plainFile = home.getFolder().getChildFile("notes.txt");
    ASSERT_TRUE(plainFile.replaceWithText("x"));

    // Repeats "/.." enough times to climb from home up to "/", so the path below names the root in
    // a roundabout way.
    const auto upToRoot = juce::String::repeatedString(
        "/..",
        juce::StringArray::fromTokens(home.getFolder().getFullPathName(), "/", "").size() - 1);
    const auto linkToRoot = home.getFolder().getChildFile("Everything");
    // A real folder whose target is the root, so it must be refused like "/" itself.
    ASSERT_EQ(::symlink("/", linkToRoot.getFullPathName().toRawUTF8()), 0);
    const std::pair<juce::String, juce::String> cases[] = {
        {"/", fallback},
        {home.getFolder().getFullPathName(), fallback},
        {"~", fallback},
        {home.getFolder().getFullPathName() + "/", fallback},
        {mine.getFullPathName() + "/.." + upToRoot, fallback}, // "/", spelled through home
        {mine.getFullPathName() + "/../My Presets", fallback}, // no path the plug-in stores
        {linkToRoot.getFullPathName(), fallback},
        {juce::String::repeatedString("../", 30), fallback}, // relative
        {plainFile.getFullPathName(), fallback},
        {home.getFolder().getChildFile("missing").getFullPathName(), fallback},
        {mine.getFullPathName(), mine.getFullPathName()},
        {"~/My Presets", "~/My Presets"},
    };
    for (const auto& [stored, expected] : cases)
    {
        // Written straight through the PropertiesFile, bypassing setPresetFolder's checks as a
        // hand-edited file would. A new client then reads it from disk.
        makeClient()
            ->getPropertiesFile("settings", SettingsClient::currentUser)
            .setValue("preset_folder", stored);
        EXPECT_EQ(makeClient()->getPresetFolder(), expected) << stored;
    }
}

// The error log says once why the stored folder is not used; it is process-wide, so a process
// of its own reads the setting.
TEST_F(Settings, RefusedStoredPresetFolderIsLoggedOnceWithItsReason)
{
    makeClient()
        ->getPropertiesFile("settings", SettingsClient::currentUser)
        .setValue("preset_folder", "/");
    juce::ChildProcess child;
    // The child reads the preset folder three times, yet the log must hold a single line.
    ASSERT_TRUE(child.start(juce::StringArray{CORVANE_PROCESSOR_CHILD_PATH, "preset-folder", "3"}));
    const auto output = child.readAllProcessOutput().trim();
    // readAllProcessOutput returns once the child's output closes; the wait is bounded at 30
    // seconds.
    child.waitForProcessToFinish(30000);
    EXPECT_EQ(output, juce::String("~/.local/share/Vandrell Audio/Corvane"));

    juce::StringArray lines;
    lines.addLines(home.getFolder().getChildFile("vandrell.error.log").loadFileAsString());
    lines.removeEmptyStrings();
    // Three reads of the same refused folder still give exactly one log line.
    ASSERT_EQ(lines.size(), 1) << lines.joinIntoString("\n");
    EXPECT_TRUE(lines[0].startsWith("Unable to use the stored preset folder \"/\"")) << lines[0];
    EXPECT_TRUE(lines[0].contains("top-level folder")) << lines[0];
}

TEST_F(Settings, DefaultPresetFolderIsInTheUsersDataFolder)
{
    auto client = makeClient();
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share. An absolute value is used
    // without doubling its trailing slash, and a relative one is ignored.
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "~/.local/share/Vandrell Audio/Corvane"},
        {"", "~/.local/share/Vandrell Audio/Corvane"},
        {"/data/user/", "/data/user/Vandrell Audio/Corvane"},
        {"relative/data", "~/.local/share/Vandrell Audio/Corvane"}, // ignored, as XDG asks
    };
    for (const auto& [dataHome, expected] : cases)
    {
        zv::test::ScopedEnvironment environment("XDG_DATA_HOME", dataHome);
        EXPECT_EQ(client->getDefaultPresetFolder(), expected) << dataHome.value_or("(unset)");
    }
}

TEST_F(Settings, ConcurrentFirstRequestsGetOneFile)
{
    // Thread t asks for names[t % 4] in scope t % 2, so threads t and t + 4 ask for the same pair.
    constexpr int threadCount = 8;
    const juce::String names[] = {"settings", "a", "b", "c"};
    for (int round = 0; round < 50; ++round)
    {
        auto client = makeClient();
        // The flag holds every thread back until all are started, so their first requests collide.
        std::atomic<bool> go{false};
        std::vector<juce::PropertiesFile*> files(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t)
            threads.emplace_back(
                [&, t]
                {
                    while (!go.load())
                        std::this_thread::yield();
                    files[size_t(t)] = &client->getPropertiesFile(names[t % 4], t % 2);
                });
        go = true;
        for (auto& thread : threads)
            thread.join();

        for (int t = 0; t < threadCount; ++t)
        {
            EXPECT_EQ(files[size_t(t)], &client->getPropertiesFile(names[t % 4], t % 2));
            // Threads t and t % 4 asked for the same name and scope, so they must hold one object.
            // Fifty rounds repeat the race.
            EXPECT_EQ(files[size_t(t)], files[size_t(t % 4)]) << "round " << round;
        }
    }
}
} // namespace
