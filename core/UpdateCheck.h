// Whether the maker has published a newer version: fetches the update list, keeps what it learned
// in the all-users settings file and compares the latest version with this build's.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace zv::xq
{

class SettingsClient;

class UpdateCheck
{
public:
    // The update list is outside input: it is read only from a 200 reply (or a file URL), at most
    // this large, nested at most this deep, through at most this many redirects, none of them
    // leaving https.
    static constexpr int maxReplyBytes = 256 * 1024;
    static constexpr int maxNestingDepth = 8;
    static constexpr int maxRedirects = 5;
    static constexpr int connectionTimeoutMs = 4000;

    // What a check learned: whether a newer version is known, and whether the fetch failed.
    struct Answer
    {
        bool available = false;
        bool failed = false;
    };
    // A check that runs on any thread and stops soon once `cancelled` turns true.
    using Check = std::function<Answer(const std::atomic<bool>& cancelled)>;

    UpdateCheck(const juce::URL& updateListUrl, const juce::String& currentVersion,
                const juce::String& platformKey, SettingsClient* settingsClient);
    ~UpdateCheck();

    // Fetches the update list now, blocking the calling thread for at most the fetch's time
    // limit. A good list stores "lastupdatecheck", "lastversion" and "releasenotes"; a failed
    // fetch stores nothing, sets lastCheckFailed and answers from what was stored before.
    bool checkForUpdates();
    Answer checkForUpdates(const std::atomic<bool>& cancelled);
    // The same check for a thread of its own that this object need not outlive: it holds the
    // address and its time limit, and stores what it learned only while this object lives (a
    // deleted plug-in learns nothing).
    Check makeDetachedCheck() const;
    // Answers from the stored "lastversion", without network access.
    bool isUpdateAvailable();
    // How the check's times are stored ("lastupdatecheck", "lastupdateattempt"): local time to
    // the second.
    static juce::String timeText(const juce::Time& time);

    // The address the build was configured with, this build's version ("major.minor") and its
    // platform key.
    static juce::URL getDefaultUpdateListUrl();
    static juce::String getBuildVersion();
    static juce::String getBuildPlatformKey();

    struct VersionParts
    {
        juce::String major, minor, rest;
    };
    static VersionParts splitVersion(const juce::String& version);
    static bool isNewerVersion(const juce::String& latest, const juce::String& current);

    // Objects become children named after their member, everything else (arrays included)
    // a property. Does nothing unless the value is an object.
    static void jsonToValueTree(const juce::var& value, juce::ValueTree& tree);
    // The deepest nesting of objects and arrays in a JSON text, strings skipped; stops counting
    // once past the limit.
    static int jsonNestingDepth(const juce::String& text, int limit);
    // Never from https to anything else, never to anything but http or https.
    static bool isRedirectAllowed(const juce::URL& from, const juce::URL& to);

    const juce::URL updateListUrl;
    const juce::String currentVersion;
    const juce::String platformKey;
    SettingsClient* const settingsClient;
    std::atomic<bool> lastCheckFailed{false};
    // The whole fetch, connection, redirects and transfer, ends after this long.
    std::chrono::milliseconds fetchTimeLimit{10000};

private:
    // The bookkeeping's half of a check: stores what a good list says (a null reply is a failed
    // fetch) and answers.
    Answer takeReply(const juce::String* reply);
    static bool fetchUpdateList(juce::URL url, juce::String& reply,
                                const std::atomic<bool>& cancelled,
                                std::chrono::milliseconds timeLimit);
    juce::ValueTree readProductEntry(const juce::String& reply) const;

    // How detached checks reach this one: cleared when it goes.
    struct Link
    {
        std::mutex lock;
        UpdateCheck* check = nullptr;
    };
    const std::shared_ptr<Link> link;
};

} // namespace zv::xq
