#include "core/UpdateCheck.h"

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

juce::URL resolveLocation(const juce::URL& base, const juce::String& location)
{
    if (location.isEmpty())
        return {};
    if (location.contains("://"))
        return juce::URL(location);

    const auto address = base.toString(false);
    const auto authorityStart = address.indexOf("://") + 3;
    if (location.startsWith("//"))
        return juce::URL(address.substring(0, authorityStart - 2) + location);

    const auto pathStart = address.indexOfChar(authorityStart, '/');
    if (location.startsWithChar('/'))
        return juce::URL((pathStart < 0 ? address : address.substring(0, pathStart)) + location);
    return base.getParentURL().getChildURL(location);
}

// Reads the whole reply, refusing it once it grows past the limit or is not UTF-8.
bool readReply(juce::InputStream& stream, juce::String& reply)
{
    if (stream.getTotalLength() > UpdateCheck::maxReplyBytes)
        return false;

    juce::MemoryBlock bytes;
    char chunk[8192];
    for (;;)
    {
        const int count = stream.read(chunk, static_cast<int>(sizeof(chunk)));
        if (count <= 0)
            break;
        if (bytes.getSize() + static_cast<size_t>(count) >
            static_cast<size_t>(UpdateCheck::maxReplyBytes))
            return false;
        bytes.append(chunk, static_cast<size_t>(count));
    }

    const auto* text = static_cast<const char*>(bytes.getData());
    const auto size = static_cast<int>(bytes.getSize());
    if (size == 0 || !juce::CharPointer_UTF8::isValidString(text, size))
        return false;
    reply = juce::String::fromUTF8(text, size);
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
    return std::atoi(text.toRawUTF8());
}

void fillTree(const juce::var& value, juce::ValueTree& tree, int depth)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr || depth > UpdateCheck::maxNestingDepth)
        return;

    for (const auto& member : object->getProperties())
    {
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
      settingsClient(settingsClient_)
{
    jassert(settingsClient != nullptr);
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
    juce::ValueTree entry;
    if (juce::String reply; settingsClient != nullptr && fetchUpdateList(reply))
        entry = readProductEntry(reply);

    // Only a good list counts as a check: an error page or a broken document must not wipe what
    // an earlier check learned.
    if (!entry.isValid())
    {
        lastCheckFailed = true;
        return isUpdateAvailable();
    }

    lastCheckFailed = false;
    const auto latestVersion = platformKey.isNotEmpty()
                                   ? plainText(entry.getProperty(juce::Identifier(platformKey)))
                                   : juce::String();
    const auto releaseNotes = plainText(entry.getProperty(releaseNotesKey));

    settingsClient->setValue(lastCheckKey,
                             juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S"),
                             settingsFileName, SettingsClient::allUsers);
    settingsClient->setValue(lastVersionKey, latestVersion, settingsFileName,
                             SettingsClient::allUsers);
    settingsClient->setValue(releaseNotesKey, juce::Base64::toBase64(releaseNotes),
                             settingsFileName, SettingsClient::allUsers);
    return isNewerVersion(latestVersion, currentVersion);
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

bool UpdateCheck::fetchUpdateList(juce::String& reply) const
{
    auto url = updateListUrl;
    for (int hop = 0; hop <= maxRedirects; ++hop)
    {
        if (url.isLocalFile())
        {
            const auto stream = url.getLocalFile().createInputStream();
            return stream != nullptr && readReply(*stream, reply);
        }

        const auto scheme = url.getScheme().toLowerCase();
        if (scheme != "http" && scheme != "https")
            return false;

        // Redirects are followed here rather than inside the HTTP client, so that each target
        // can be checked before it is contacted.
        int status = 0;
        juce::StringPairArray headers;
        const auto stream = url.createInputStream(
            juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                .withConnectionTimeoutMs(connectionTimeoutMs)
                .withNumRedirectsToFollow(0)
                .withStatusCode(&status)
                .withResponseHeaders(&headers));
        if (stream == nullptr)
            return false;
        if (status == 200)
            return readReply(*stream, reply);
        if (!isRedirectStatus(status))
            return false;

        auto next = resolveLocation(url, headers["Location"].trim());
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
    return entry.isValid() ? entry : juce::ValueTree(product);
}

UpdateCheck::VersionParts UpdateCheck::splitVersion(const juce::String& version)
{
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
    if (latest.isEmpty())
        return false;

    const auto newer = splitVersion(latest);
    const auto older = splitVersion(current);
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
    return fromScheme != "https" || toScheme == "https";
}

} // namespace zv::xq
