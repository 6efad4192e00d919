// Whether the maker has published a newer version: fetches the update list, keeps what it learned
// in the all-users settings file and compares the latest version with this build's.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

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

    UpdateCheck(const juce::URL& updateListUrl, const juce::String& currentVersion,
                const juce::String& platformKey, SettingsClient* settingsClient);

    // Fetches the update list now, blocking the calling thread. A good list stores
    // "lastupdatecheck", "lastversion" and "releasenotes"; a failed fetch stores nothing, sets
    // lastCheckFailed and answers from what was stored before.
    bool checkForUpdates();
    // Answers from the stored "lastversion", without network access.
    bool isUpdateAvailable();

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

private:
    bool fetchUpdateList(juce::String& reply) const;
    juce::ValueTree readProductEntry(const juce::String& reply) const;
};

} // namespace zv::xq
