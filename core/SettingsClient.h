// Small key-value settings files shared by every instance of the plug-in: one per (scope, name),
// opened once, cached for the client's lifetime and saved at once on every change.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace zv::xq
{

class SettingsClient
{
public:
    static constexpr int allUsers = 0;
    static constexpr int currentUser = 1;
    // The plug-in writes a few hundred bytes, release notes included at most some hundred KiB;
    // JUCE reads a settings file whole, with a blocking open.
    static constexpr std::int64_t maxFileBytes = 1024 * 1024;

    // pluginName is the plug-in's display name; it only names the default preset folder.
    SettingsClient(const std::string& companyName, const std::string& productName,
                   int versionNumber, const juce::String& pluginName = {});
    ~SettingsClient();

    SettingsClient(const SettingsClient&) = delete;
    SettingsClient& operator=(const SettingsClient&) = delete;

    // The cached file for (scope, name), read from disk on its first request. Safe to call from
    // several threads; each (scope, name) gives one file per client. A file on disk that is not a
    // regular file (a pipe would block the reader for good) or is larger than maxFileBytes is
    // neither read nor written over: the settings start empty and stay in memory, and the error
    // log says why.
    juce::PropertiesFile& getPropertiesFile(const juce::String& name, int scope);

    // Stores the value's text under the key; the same text again neither changes nor saves
    // the file. An empty key does nothing.
    void setValue(const juce::String& key, const juce::var& value, const juce::String& fileName,
                  int scope);

    // The "preset_folder" setting as stored, or the default folder ("~" not yet expanded).
    juce::String getPresetFolder();
    // Stores the path exactly as given, but only when it is an absolute path to an existing folder.
    void setPresetFolder(const juce::String& path);
    juce::String getDefaultPresetFolder() const;

    juce::PropertiesFile::Options makePropertiesOptions(const juce::String& name, int scope) const;
    juce::File getSettingsFileLocation(const juce::String& name, int scope) const;

    const std::string companyName;
    const std::string productName;
    const int versionNumber;
    const std::string applicationName;

private:
    const juce::String pluginName;
    // Serialises first requests; a file, once made, never moves inside the map.
    std::mutex propertiesFilesLock;
    std::map<std::pair<int, juce::String>, juce::PropertiesFile> propertiesFiles;
};

} // namespace zv::xq
