// The update check against a real HTTP server on 127.0.0.1 and against file URLs, with the
// settings in a temporary home folder.
#include "core/UpdateCheck.h"

#include "core/SettingsClient.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A host quits while the window's check waits for the network: the process must end about as soon
// as it would without one, and cleanly. The check runs in a host process of its own, which says
// when it began to end.
// A quit that waited for the check took seconds (a TLS handshake 3 s, a lookup 9 s, a trickle
// 11 s); one that does not takes tens of milliseconds, more on a loaded machine.
constexpr long long quitBoundMs = 2500;

struct Quitting
{
    int exitCode = -1;
    juce::String output;
    long long exitMs = -1;
};

Quitting quitDuringACheck(const juce::StringArray& arguments)
{
    // The leak scan that ends a process of the sanitizer build is no part of a host's quit.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const zv::test::ScopedEnvironment noLeakScan(
        "ASAN_OPTIONS",
        std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":detect_leaks=0");
    juce::ChildProcess child;
    Quitting quitting;
    juce::StringArray command{CORVANE_UPDATE_CHECK_CHILD_PATH};
    command.addArray(arguments);
    if (!child.start(command))
        return quitting;
    // Read to the end of its output, which is the end of the process.
    quitting.output = child.readAllProcessOutput().trim();
    const auto ended = std::chrono::steady_clock::now().time_since_epoch();
    if (!child.waitForProcessToFinish(60000))
        child.kill();
    quitting.exitCode = static_cast<int>(child.getExitCode());
    const auto began = std::chrono::steady_clock::duration(
        quitting.output.fromLastOccurrenceOf(" ", false, false).getLargeIntValue());
    if (began.count() > 0)
        quitting.exitMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(ended - began).count();
    return quitting;
}

// A server that takes the connection and never says a word: the kernel accepts it for a socket
// that listens and never accepts.
class SilentListener
{
public:
    SilentListener()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (socket >= 0 && ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::listen(socket, 8) == 0 &&
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        if (socket >= 0)
            ::close(socket);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    int port = 0;

private:
    int socket = -1;
};

TEST_F(UpdateCheckTest, QuittingNeverWaitsForASlowServer)
{
    const SilentListener listener;
    ASSERT_GT(listener.port, 0);
    const auto list = updateList("\"2.0\"") + std::string(20000, ' ');
    LoopbackHttpServer::Reply silent = ok(list);
    silent.silentMs = 30000;
    LoopbackHttpServer::Reply trickle = ok(list); // 200 bytes a second
    trickle.byteIntervalMs = 5;
    server.route("/silent", silent);
    server.route("/trickle", trickle);

    const std::pair<const char*, std::string> cases[] = {
        // The TLS handshake waits for an answer that never comes.
        {"no TLS answer", "https://127.0.0.1:" + std::to_string(listener.port) + "/list"},
        {"no HTTP answer", server.url("/silent")},
        {"a trickle", server.url("/trickle")},
    };
    for (const auto& [name, address] : cases)
    {
        SCOPED_TRACE(name);
        const auto quitting = quitDuringACheck({juce::String(address), "1000"});
        EXPECT_EQ(quitting.exitCode, 0) << quitting.output;
        EXPECT_TRUE(quitting.output.startsWith("running")) << quitting.output;
        EXPECT_GE(quitting.exitMs, 0) << quitting.output;
        EXPECT_LT(quitting.exitMs, quitBoundMs);
    }
    EXPECT_EQ(server.requestCount("/silent"), 1);
    EXPECT_EQ(server.requestCount("/trickle"), 1);
    EXPECT_FALSE(sharedSettingsFile().loadFileAsString().contains("2.0"));
}

// The name server never answers: the system's resolver gives up only after about 10 s, and curl
// cannot cut a lookup short. Made in namespaces of the check's own, where the system allows them.
TEST_F(UpdateCheckTest, QuittingNeverWaitsForANameLookup)
{
    const auto quitting = quitDuringACheck(
        {"--no-name-server",
         "https://updates.corvane.test/deverivuzarav-ov/vandrellaudioplugins.json", "1000"});
    if (quitting.exitCode == 77)
        GTEST_SKIP() << "user and network namespaces are not allowed here, so no name lookup that "
                        "never answers can be made: "
                     << quitting.output;
    EXPECT_EQ(quitting.exitCode, 0) << quitting.output;
    EXPECT_TRUE(quitting.output.startsWith("running")) << quitting.output;
    EXPECT_GE(quitting.exitMs, 0) << quitting.output;
    EXPECT_LT(quitting.exitMs, quitBoundMs);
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
