// The update check against a real HTTP server on 127.0.0.1 and against file URLs, with the
// settings in a temporary home folder.
#include "core/UpdateCheck.h"

#include "core/SettingsClient.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace
{
using zv::test::LoopbackHttpServer;
using zv::xq::SettingsClient;
using zv::xq::UpdateCheck;

std::string updateList(const std::string& linuxVersion, const std::string& notes = "notes")
{
    return R"({"other1plugin": {"linux": "9.9", "releasenotes": "not ours"},
               "corvane1plugin": {"mac": "7.0", "linux": )" +
           linuxVersion + R"(, "releasenotes": ")" + notes + R"("}})";
}

LoopbackHttpServer::Reply ok(std::string body)
{
    LoopbackHttpServer::Reply reply;
    reply.body = std::move(body);
    return reply;
}

LoopbackHttpServer::Reply redirect(const std::string& location)
{
    return LoopbackHttpServer::Reply{302, "Found", {{"Location", location}}, "", true};
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Loopback only: no proxy may stand between the check and the test server.
        for (const char* name :
             {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            ::unsetenv(name);
        ::setenv("no_proxy", "*", 1);
        settings = std::make_unique<SettingsClient>("Vandrell", "corvane", 1, "Corvane");
    }

    bool check(const juce::URL& address, bool* failed = nullptr)
    {
        UpdateCheck updateCheck(address, "1.8", "linux", settings.get());
        const bool answer = updateCheck.checkForUpdates();
        if (failed != nullptr)
            *failed = updateCheck.lastCheckFailed;
        return answer;
    }
    bool check(const std::string& path, bool* failed = nullptr)
    {
        return check(juce::URL(server.url(path)), failed);
    }

    // As a later process would read it from disk.
    juce::String stored(const juce::String& key) const
    {
        SettingsClient reader("Vandrell", "corvane", 1);
        return reader.getPropertiesFile("settings", SettingsClient::allUsers)
            .getValue(key, "<none>");
    }
    juce::File sharedSettingsFile() const
    {
        return home.getFolder().getChildFile(".config/Vandrell/Shared/corvane1plugin.settings");
    }

    zv::test::TemporaryHome home;
    LoopbackHttpServer server;
    std::unique_ptr<SettingsClient> settings;
};

TEST_F(UpdateCheckTest, AGoodListStoresVersionNotesAndTime)
{
    server.route("/deverivuzarav-ov/vandrellaudioplugins.json",
                 ok(updateList("\"1.10\"", "Neu: B\xc3\xa4sse \xe2\x9c\x93 und\\nmehr")));
    const auto before = juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S");
    bool failed = true;
    EXPECT_TRUE(check("/deverivuzarav-ov/vandrellaudioplugins.json", &failed));
    const auto after = juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S");

    EXPECT_FALSE(failed);
    EXPECT_EQ(stored("lastversion"), "1.10");
    // Base64 (RFC 4648) of the notes' UTF-8 bytes.
    EXPECT_EQ(stored("releasenotes"), "TmV1OiBCw6Rzc2Ug4pyTIHVuZAptZWhy");
    const auto checkedAt = stored("lastupdatecheck");
    EXPECT_EQ(checkedAt.length(), 19);
    EXPECT_TRUE(checkedAt >= before && checkedAt <= after) << checkedAt;

    UpdateCheck offline(juce::URL(server.url("/unused")), "1.8", "linux", settings.get());
    EXPECT_TRUE(offline.isUpdateAvailable());
    EXPECT_EQ(server.requestCount("/unused"), 0);
}

TEST_F(UpdateCheckTest, TheAnswerFollowsThisPlatformsVersion)
{
    struct Case
    {
        std::string versionJson;
        bool newer;
        juce::String storedVersion;
    };
    const Case cases[] = {
        {"\"1.8\"", false, "1.8"},
        {"\"1.7.9\"", false, "1.7.9"},
        {"\"1.8.1\"", true, "1.8.1"},
        {"2", true, "2"}, // a number is read as its text
        {"\"\"", false, ""},
        // Another platform's version is never offered: an entry without ours means no update.
        {"null", false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.versionJson);
        server.route("/list", ok(updateList(c.versionJson)));
        bool failed = true;
        EXPECT_EQ(check("/list", &failed), c.newer);
        EXPECT_FALSE(failed);
        EXPECT_EQ(stored("lastversion"), c.storedVersion);
    }

    server.route("/list", ok(R"({"corvane1plugin": {"mac": "7.0", "releasenotes": "mac only"}})"));
    EXPECT_FALSE(check("/list"));
    EXPECT_EQ(stored("lastversion"), "");
}

// A good list that no longer names this product withdraws an announced update; it is a check that
// worked, so it is not repeated at every opening of the editor.
TEST_F(UpdateCheckTest, AGoodListWithoutThisProductMeansNoUpdate)
{
    for (const std::string list : {R"({"other1plugin": {"linux": "3.0"}})",
                                   R"({"corvane1plugin": "3.0"})", "{}"})
    {
        SCOPED_TRACE(list);
        server.route("/list", ok(updateList("\"2.0\"")));
        ASSERT_TRUE(check("/list"));
        settings->setValue("lastupdatecheck", "", "settings", SettingsClient::allUsers);

        server.route("/list", ok(list));
        bool failed = true;
        EXPECT_FALSE(check("/list", &failed));
        EXPECT_FALSE(failed);
        EXPECT_EQ(stored("lastversion"), "");
        EXPECT_EQ(stored("lastupdatecheck").length(), 19);
    }
}

TEST_F(UpdateCheckTest, FailuresStoreNothingAndKeepWhatWasKnown)
{
    // Nothing known yet: a failure answers false and creates no file.
    bool failed = false;
    EXPECT_FALSE(check("/missing", &failed));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(sharedSettingsFile().exists());

    server.route("/list", ok(updateList("\"2.0\"")));
    ASSERT_TRUE(check("/list", &failed));
    ASSERT_FALSE(failed);
    const auto knownFile = sharedSettingsFile().loadFileAsString();
    ASSERT_TRUE(knownFile.contains("2.0"));

    const std::string goodList = updateList("\"3.0\"");
    const std::string deepArray = std::string(100000, '[') + std::string(100000, ']');
    const juce::File listFile = home.getFolder().getChildFile("list.json");
    ASSERT_TRUE(listFile.replaceWithText(goodList));

    LoopbackHttpServer::Reply huge = ok(goodList + std::string(1 << 20, ' '));
    huge.sendContentLength = false;

    server.route("/404", {404, "Not Found", {}, goodList, true});
    server.route("/503", {503, "Service Unavailable", {}, goodList, true});
    server.route("/invalid", ok(goodList.substr(0, goodList.size() - 3)));
    server.route("/empty", ok(""));
    server.route("/huge", huge);
    server.route("/huge-declared", ok(goodList + std::string(300 * 1024, ' ')));
    server.route("/deep", ok(R"({"corvane1plugin": {"linux": "3.0", "x": )" + deepArray + "}}"));
    // A double quote inside a single-quoted string must not hide the nesting behind it.
    server.route("/deep-quoted",
                 ok(R"({"corvane1plugin": {"linux": "3.0", "x": ['"', )" + deepArray + "]}}"));
    server.route("/array", ok("[" + goodList + "]"));
    server.route("/not-utf8", ok(updateList("\"3.0\"", "bad \xff byte")));
    server.route("/to-file", redirect(juce::URL(listFile).toString(false).toStdString()));
    server.route("/loop", redirect("/loop"));

    const juce::URL failures[] = {
        juce::URL(server.url("/404")),
        juce::URL(server.url("/503")),
        juce::URL(server.url("/invalid")),
        juce::URL(server.url("/empty")),
        juce::URL(server.url("/huge")),
        juce::URL(server.url("/huge-declared")),
        juce::URL(server.url("/deep")),
        juce::URL(server.url("/deep-quoted")),
        juce::URL(server.url("/array")),
        juce::URL(server.url("/not-utf8")),
        juce::URL(server.url("/to-file")),
        juce::URL(server.url("/loop")),
        juce::URL("http://127.0.0.1:" + juce::String(LoopbackHttpServer::closedPort()) + "/list"),
        juce::URL(home.getFolder().getChildFile("absent.json")),
    };
    for (const auto& address : failures)
    {
        SCOPED_TRACE(address.toString(false).toStdString());
        failed = false;
        EXPECT_TRUE(check(address, &failed));
        EXPECT_TRUE(failed);
        EXPECT_EQ(sharedSettingsFile().loadFileAsString(), knownFile);
    }
    EXPECT_EQ(server.requestCount("/loop"), UpdateCheck::maxRedirects + 1);
}

// curl gives up only when under 100 bytes a second arrive for its connection time-out: a server
// that never answers, or sends a good list slowly, must cost no more than the fetch's time limit.
TEST_F(UpdateCheckTest, ASlowServerCostsAtMostTheTimeLimit)
{
    const auto list = updateList("\"2.0\"") + std::string(2000, ' ');
    LoopbackHttpServer::Reply silent = ok(list);
    silent.silentMs = 20000;
    LoopbackHttpServer::Reply trickle = ok(list); // 200 bytes a second, 11 s in all
    trickle.byteIntervalMs = 5;
    server.route("/silent", silent);
    server.route("/trickle", trickle);

    for (const std::string path : {"/silent", "/trickle"})
    {
        SCOPED_TRACE(path);
        UpdateCheck updateCheck(juce::URL(server.url(path)), "1.8", "linux", settings.get());
        updateCheck.fetchTimeLimit = std::chrono::milliseconds(1500);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(updateCheck.checkForUpdates());
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(updateCheck.lastCheckFailed);
        EXPECT_LT(took.count(), 3000);
        EXPECT_FALSE(sharedSettingsFile().exists());
    }
}

TEST_F(UpdateCheckTest, FollowsRedirectsAndReadsFileAddresses)
{
    server.route("/list", ok(updateList("\"1.9\"")));
    server.route("/relative", redirect("/list"));
    server.route("/absolute", redirect(server.url("/relative")));
    EXPECT_TRUE(check("/absolute"));
    EXPECT_EQ(server.requestCount("/list"), 1);
    EXPECT_EQ(stored("lastversion"), "1.9");

    const juce::File listFile = home.getFolder().getChildFile("update list.json");
    ASSERT_TRUE(listFile.replaceWithText(updateList("\"1.9.1\"", "local")));
    bool failed = true;
    EXPECT_TRUE(check(juce::URL(listFile), &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(stored("lastversion"), "1.9.1");
    EXPECT_EQ(stored("releasenotes"), juce::Base64::toBase64("local"));
}

TEST(UpdateCheckRules, BuildDefaultsAreHttpsAndThisPlatform)
{
    const auto address = UpdateCheck::getDefaultUpdateListUrl().toString(false);
    EXPECT_TRUE(address.startsWith("https://")) << address;
    EXPECT_TRUE(address.endsWith("/deverivuzarav-ov/vandrellaudioplugins.json")) << address;
    EXPECT_EQ(UpdateCheck::getBuildPlatformKey(), "linux");
}

TEST(UpdateCheckRules, RedirectsNeverLeaveHttps)
{
    struct Case
    {
        const char* from;
        const char* to;
        bool allowed;
    };
    const Case cases[] = {
        {"https://a.example/x", "https://b.example/y", true},
        {"https://a.example/x", "http://a.example/x", false},
        {"http://a.example/x", "https://a.example/x", true},
        {"http://a.example/x", "http://b.example/x", true},
        {"http://a.example/x", "file:///etc/passwd", false},
        {"https://a.example/x", "ftp://a.example/x", false},
        {"https://a.example/x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::isRedirectAllowed(juce::URL(c.from), juce::URL(c.to)), c.allowed)
            << c.from << " -> " << c.to;
}

TEST(UpdateCheckRules, VersionComparison)
{
    struct Case
    {
        const char* latest;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.8", true},    {"1.8.1", "1.8", true},    {"1.8", "1.8", false},
        {"1.8b", "1.8", false},   {"2", "1.8", true},        {"", "1.8", false},
        {"1.7", "1.8", false},    {"0.9", "1.8", false},     {"1.8.1", "1.8.2", false},
        {"1.8.B", "1.8.a", true}, {"1.8.a", "1.8.A", false}, {" 2.0", "1.8", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateCheck::isNewerVersion(c.latest, c.current), c.newer)
            << c.latest << " vs " << c.current;

    struct Split
    {
        const char* version;
        const char* major;
        const char* minor;
        const char* rest;
    };
    const Split splits[] = {
        {"1.8", "1", "8", ""},    {"1.10.2", "1", "10", "2"}, {"2", "2", "", ""},
        {"1.1.1", "1", "1", "1"}, {"", "", "", ""},           {"1.8.0.3", "1", "8", "0.3"},
    };
    for (const auto& s : splits)
    {
        const auto parts = UpdateCheck::splitVersion(s.version);
        EXPECT_EQ(parts.major, s.major) << s.version;
        EXPECT_EQ(parts.minor, s.minor) << s.version;
        EXPECT_EQ(parts.rest, s.rest) << s.version;
    }
}

TEST(UpdateCheckRules, JsonBecomesATreeOfObjectsAndProperties)
{
    const auto parsed = juce::JSON::parse(
        R"({"corvane1plugin": {"linux": "1.9", "mirrors": ["a", {"b": 1}], "size": 3, "meta": {"x": true}},
            "flag": null})");
    juce::ValueTree tree("UpdateCheck");
    UpdateCheck::jsonToValueTree(parsed, tree);

    const auto entry = tree.getChildWithName("corvane1plugin");
    ASSERT_TRUE(entry.isValid());
    EXPECT_EQ(entry.getProperty("linux").toString(), "1.9");
    EXPECT_EQ(static_cast<int>(entry.getProperty("size")), 3);
    ASSERT_TRUE(entry.getProperty("mirrors").isArray());
    EXPECT_EQ(entry.getProperty("mirrors").size(), 2);
    EXPECT_TRUE(static_cast<bool>(entry.getChildWithName("meta").getProperty("x")));
    EXPECT_TRUE(tree.hasProperty("flag"));

    // Arrays and plain values at the top are not objects: nothing is added.
    juce::ValueTree untouched("UpdateCheck");
    UpdateCheck::jsonToValueTree(juce::JSON::parse("[{\"a\": {}}]"), untouched);
    UpdateCheck::jsonToValueTree(juce::var(3), untouched);
    EXPECT_EQ(untouched.getNumChildren(), 0);
    EXPECT_EQ(untouched.getNumProperties(), 0);

    // An invalid tree takes nothing and does not fail.
    juce::ValueTree invalid;
    UpdateCheck::jsonToValueTree(parsed, invalid);
    EXPECT_FALSE(invalid.isValid());
}
} // namespace
