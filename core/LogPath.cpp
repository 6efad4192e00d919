/*
 * Parses a path string into a root name, a root directory and non-empty components, and writes it
 * back as text. The / operators append only the other path's components, so the left side's roots
 * are kept.
 */
#include "core/LogPath.h"

#include <algorithm>

namespace zv::xq
{

LogPath::LogPath(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');

    std::size_t position = 0;
    if (const auto colon = text.find(':'); colon != std::string::npos)
    {
        rootName = text.substr(0, colon);
        position = colon + 1;
    }

    if (position < text.size() && text[position] == '/')
    {
        rootDirectory = "/";
        ++position;
    }

    while (position < text.size())
    {
        auto end = text.find('/', position);
        if (end == std::string::npos)
            end = text.size();
        // Doubled and trailing slashes leave empty pieces, which are skipped.
        if (end > position)
            components.push_back(text.substr(position, end - position));
        position = end + 1;
    }
}

LogPath::LogPath(const char* path) : LogPath(std::string(path != nullptr ? path : ""))
{
}

LogPath& LogPath::operator/=(const LogPath& other)
{
    components.insert(components.end(), other.components.begin(), other.components.end());
    return *this;
}

LogPath LogPath::operator/(const LogPath& other) const
{
    LogPath joined = *this;
    joined /= other;
    return joined;
}

std::string LogPath::toString() const
{
    // A root name always prints as name plus ":/", so "C:a" comes back as "C:/a".
    std::string text = rootName.empty() ? rootDirectory : rootName + ":/";
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (i > 0)
            text += '/';
        text += components[i];
    }
    return text;
}

} // namespace zv::xq
