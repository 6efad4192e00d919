/*
 * Fetches a JSON update list over HTTP(S), or from a local file, following redirects here so each
 * target is checked first. It takes this product's entry from the list and stores the check time,
 * this platform's latest version and the Base64 release notes in the shared all-users settings
 * file; isUpdateAvailable later compares that stored version with the running one. A detached
 * check reaches the object only through a shared Link, which the destructor clears under its lock,
 * so a fetch that outlives the object changes nothing.
 */
#include "core/UpdateCheck.h"

#include "core/HttpGet.h"
#include "core/SettingsClient.h"

#include <algorithm>
#include <cstdlib>

#ifndef CORVANE_UPDATE_LIST_URL
#error "CORVANE_UPDATE_LIST_URL must be defined by the build"
#endif

namespace zv::xq
{
namespace
{
constexpr const char* settingsFileName = "settings";
constexpr const char* lastCheckKey = "lastupdatecheck";
constexpr const char* lastVersionKey = "lastversion";
constexpr const char* releaseNotesKey = "releasenotes";

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The whole reply, unless it is larger than the limit, empty or not UTF-8.
bool readReply(const juce::MemoryBlock& bytes, juce::String& reply)
{
    const auto* text = static_cast<const char*>(bytes.getData());
    const auto size = bytes.getSize();
    // Size and UTF-8 validity are checked on the raw bytes before any text is built.
    if (size == 0 || size > static_cast<std::size_t>(UpdateCheck::maxReplyBytes) ||
        !juce::CharPointer_UTF8::isValidString(text, static_cast<int>(size)))
        return false;
    reply = juce::String::fromUTF8(text, static_cast<int>(size));
    return reply.isNotEmpty();
}

// Version and notes are plain values; an object or array in their place reads as empty.
juce::String plainText(const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();
    return {};
}

// The integer atoi would read: leading digits after optional blanks and sign, 0 without digits.
int leadingInteger(const juce::String& text)
{
    // "12rc" gives 12, " -3" gives -3, "beta" gives 0.
    return std::atoi(text.toRawUTF8());
}

// Objects become child trees named after their member; every other value, arrays included, becomes
// a property. Past maxNestingDepth, deeper objects are dropped without error.
void fillTree(const juce::var& value, juce::ValueTree& tree, int depth)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr || depth > UpdateCheck::maxNestingDepth)
        return;

    for (const auto& member : object->getProperties())
    {
        // An empty JSON key is no valid identifier and is skipped.
        if (!member.name.isValid())
            continue;
        if (member.value.getDynamicObject() != nullptr)
        {
            juce::ValueTree child(member.name);
            tree.appendChild(child, nullptr);
            fillTree(member.value, child, depth + 1);
        }
        else
        {
            tree.setProperty(member.name, member.value, nullptr);
        }
    }
}
} // namespace

UpdateCheck::UpdateCheck(const juce::URL& updateListUrl_, const juce::String& currentVersion_,
                         const juce::String& platformKey_, SettingsClient* settingsClient_)
    : updateListUrl(updateListUrl_), currentVersion(currentVersion_), platformKey(platformKey_),
      settingsClient(settingsClient_), link(std::make_shared<Link>())
{
    jassert(settingsClient != nullptr);
    // The back-pointer through which a detached check's bookkeeping finds this object while it
    // lives.
    link->check = this;
}

UpdateCheck::~UpdateCheck()
{
    // Waits at most for a detached check's bookkeeping (a settings write), never for its fetch.
    const std::lock_guard<std::mutex> guard(link->lock);
    link->check = nullptr;
}

juce::URL UpdateCheck::getDefaultUpdateListUrl()
{
    return juce::URL(CORVANE_UPDATE_LIST_URL);
}

juce::String UpdateCheck::getBuildVersion()
{
    return CORVANE_VERSION;
}

juce::String UpdateCheck::getBuildPlatformKey()
{
#if JUCE_MAC
    return "mac";
#elif JUCE_LINUX
    return "linux";
#elif JUCE_WINDOWS
    return "windows";
#else
    return "other";
#endif
}

bool UpdateCheck::checkForUpdates()
{
    // The synchronous form: a flag that is never set, so only the time limits can cut the fetch
    // short.
    const std::atomic<bool> never{false};
    return checkForUpdates(never).available;
}

UpdateCheck::Answer UpdateCheck::checkForUpdates(const std::atomic<bool>& cancelled)
{
    juce::String reply;
    // Without a settings client nothing is fetched; takeReply(nullptr) then reports a failed check
    // with no update.
    const bool fetched = settingsClient != nullptr &&
                         fetchUpdateList(updateListUrl, reply, cancelled, fetchTimeLimit);
    return takeReply(fetched ? &reply : nullptr);
}

UpdateCheck::Check UpdateCheck::makeDetachedCheck() const
{
    // Copies of the URL and time limit plus the shared link are captured, not this, so the fetch
    // may run on another thread while the object is destroyed.
    return [url = updateListUrl, timeLimit = fetchTimeLimit,
            target = link](const std::atomic<bool>& cancelled)
    {
        juce::String reply;
        const bool fetched = fetchUpdateList(url, reply, cancelled, timeLimit);
        // Cut short (a closed window, the process ending): nothing of the plug-in is touched.
        if (!fetched && cancelled)
            return Answer{false, true};
        // The lock stays held through takeReply, so the destructor waits for these settings writes
        // and never runs in their midst.
        const std::lock_guard<std::mutex> guard(target->lock);
        if (target->check == nullptr || target->check->settingsClient == nullptr)
            return Answer{false, true};
        return target->check->takeReply(fetched ? &reply : nullptr);
    };
}

UpdateCheck::Answer UpdateCheck::takeReply(const juce::String* reply)
{
    juce::ValueTree entry;
    if (reply != nullptr)
        entry = readProductEntry(*reply);

    // Only a good list counts as a check: an error page or a broken document must not wipe what
    // an earlier check learned.
    if (!entry.isValid())
    {
        lastCheckFailed = true;
        // A failed check still answers from the version stored by an earlier good check.
        return {isUpdateAvailable(), true};
    }

    lastCheckFailed = false;
    // With no platform key, an empty version is stored, which isNewerVersion never counts as
    // newer.
    const auto latestVersion = platformKey.isNotEmpty()
                                   ? plainText(entry.getProperty(juce::Identifier(platformKey)))
                                   : juce::String();
    const auto releaseNotes = plainText(entry.getProperty(releaseNotesKey));

    settingsClient->setValue(lastCheckKey, timeText(juce::Time::getCurrentTime()), settingsFileName,
                             SettingsClient::allUsers);
    settingsClient->setValue(lastVersionKey, latestVersion, settingsFileName,
                             SettingsClient::allUsers);
    settingsClient->setValue(releaseNotesKey, juce::Base64::toBase64(releaseNotes),
                             settingsFileName, SettingsClient::allUsers);
    return {isNewerVersion(latestVersion, currentVersion), false};
}

juce::String UpdateCheck::timeText(const juce::Time& time)
{
    return time.formatted("%Y-%m-%d %H:%M:%S");
}

bool UpdateCheck::isUpdateAvailable()
{
    if (settingsClient == nullptr)
        return false;
    const auto latestVersion =
        settingsClient->getPropertiesFile(settingsFileName, SettingsClient::allUsers)
            .getValue(lastVersionKey);
    return latestVersion.isNotEmpty() && isNewerVersion(latestVersion, currentVersion);
}

bool UpdateCheck::fetchUpdateList(juce::URL url, juce::String& reply,
                                  const std::atomic<bool>& cancelled,
                                  std::chrono::milliseconds timeLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    // Hop 0 is the first request; at most maxRedirects redirects are followed before giving up.
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        if (url.isLocalFile())
        {
            juce::FileInputStream stream(url.getLocalFile());
            juce::MemoryBlock bytes;
            if (stream.openedOk())
                stream.readIntoMemoryBlock(bytes, maxReplyBytes + 1);
            return readReply(bytes, reply);
        }

        const auto scheme = url.getScheme().toLowerCase();
        if (scheme != "http" && scheme != "https")
            return false;

        // Redirects are followed here rather than inside the HTTP client, so that each target
        // can be checked before it is contacted.
        const auto got = HttpGet::fetch(url.toString(true), cancelled, deadline,
                                        connectionTimeoutMs, maxReplyBytes);
        if (!got.complete)
            return false;
        // Only a 200 reply is read; any other status that is no redirect fails the fetch.
        if (got.status == 200)
            return readReply(got.body, reply);
        if (!isRedirectStatus(got.status))
            return false;

        juce::URL next(got.redirect);
        if (!isRedirectAllowed(url, next))
            return false;
        // Moved: copying a URL copies its empty post data through memcpy with a null pointer.
        url = std::move(next);
    }
    return false;
}

juce::ValueTree UpdateCheck::readProductEntry(const juce::String& reply) const
{
    // Checked on the text: the JSON reader itself recurses once per level.
    if (jsonNestingDepth(reply, maxNestingDepth) > maxNestingDepth)
        return {};

    juce::var parsed;
    if (juce::JSON::parse(reply, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    // A good list without this product's entry is a check that worked and found no update: an
    // empty entry, like one without this platform's key.
    juce::ValueTree list("UpdateCheck");
    jsonToValueTree(parsed, list);
    const juce::Identifier product(juce::String(settingsClient->applicationName));
    const auto entry = list.getChildWithName(product);
    // An empty but valid tree: takeReply counts the check as good and stores an empty version.
    return entry.isValid() ? entry : juce::ValueTree(product);
}

UpdateCheck::VersionParts UpdateCheck::splitVersion(const juce::String& version)
{
    // "2.10.3-beta" splits into major "2", minor "10" and rest "3-beta": each part is cut at the
    // next dot, then it and the dot are removed from what remains.
    VersionParts parts;
    auto remaining = version;

    parts.major = remaining.upToFirstOccurrenceOf(".", false, false);
    if (parts.major.isNotEmpty())
        remaining = remaining.replaceFirstOccurrenceOf(parts.major, "");
    remaining = remaining.replaceFirstOccurrenceOf(".", "");

    parts.minor = remaining.upToFirstOccurrenceOf(".", false, false);
    if (parts.minor.isNotEmpty())
        remaining = remaining.replaceFirstOccurrenceOf(parts.minor, "");
    remaining = remaining.replaceFirstOccurrenceOf(".", "");

    parts.rest = remaining;
    return parts;
}

bool UpdateCheck::isNewerVersion(const juce::String& latest, const juce::String& current)
{
    // An empty latest version is never newer, whatever the current one.
    if (latest.isEmpty())
        return false;

    const auto newer = splitVersion(latest);
    const auto older = splitVersion(current);
    // Major and minor compare as integers, so "2.10" is newer than "2.9"; only when both are equal
    // does the rest decide, compared as text ignoring case.
    const int newerMajor = leadingInteger(newer.major);
    const int olderMajor = leadingInteger(older.major);
    if (newerMajor != olderMajor)
        return newerMajor > olderMajor;

    const int newerMinor = leadingInteger(newer.minor);
    const int olderMinor = leadingInteger(older.minor);
    if (newerMinor != olderMinor)
        return newerMinor > olderMinor;

    return newer.rest.compareIgnoreCase(older.rest) > 0;
}

void UpdateCheck::jsonToValueTree(const juce::var& value, juce::ValueTree& tree)
{
    fillTree(value, tree, 1);
}

int UpdateCheck::jsonNestingDepth(const juce::String& text, int limit)
{
    // JUCE's reader also takes strings in single quotes; a quote of the other kind inside a
    // string must not hide the brackets that follow it.
    int depth = 0;
    int deepest = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;
    // Brackets are counted only outside quoted strings, and inside one a backslash hides the next
    // character; for {"a":[1,{}]} the result is 3.
    for (auto c = text.getCharPointer(); !c.isEmpty(); ++c)
    {
        const auto character = *c;
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (character == '\\')
                escaped = true;
            else if (character == quote)
                quote = 0;
            continue;
        }

        if (character == '"' || character == '\'')
        {
            quote = character;
        }
        else if (character == '{' || character == '[')
        {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        else if (character == '}' || character == ']')
        {
            // A stray closing bracket never drives the depth below zero.
            depth = std::max(0, depth - 1);
        }
    }
    return deepest;
}

bool UpdateCheck::isRedirectAllowed(const juce::URL& from, const juce::URL& to)
{
    const auto fromScheme = from.getScheme().toLowerCase();
    const auto toScheme = to.getScheme().toLowerCase();
    if (toScheme != "http" && toScheme != "https")
        return false;
    // HTTP may lead to HTTP or HTTPS, but HTTPS may only lead to HTTPS.
    return fromScheme != "https" || toScheme == "https";
}

} // namespace zv::xq
