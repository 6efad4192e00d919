// A file-system path split into root name, root directory and components, so that a home folder
// given with backslashes, doubled or trailing slashes still yields one clean path.
#pragma once

#include <string>
#include <vector>

namespace zv::xq
{

class LogPath
{
public:
    LogPath() = default;
    LogPath(const std::string& path);
    LogPath(const char* path);

    // Appends the other path's components; its root name and root directory are dropped.
    LogPath& operator/=(const LogPath& other);
    LogPath operator/(const LogPath& other) const;

    std::string toString() const;

    std::string rootName;
    std::string rootDirectory;
    std::vector<std::string> components;
};

} // namespace zv::xq
