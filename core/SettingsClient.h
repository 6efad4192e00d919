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

    // The "preset_folder" setting as stored, or the default folder ("~" not yet expanded). A
    // stored folder must pass the checks a chosen one passes (it may come from a damaged or
    // hand-edited file); one that does not gives way to the default, and the error log says why.
    juce::String getPresetFolder();
    // Stores the path exactly as given, but only when it is an absolute path to a folder that
    // can be the preset folder.
    void setPresetFolder(const juce::String& path);
    juce::String getDefaultPresetFolder() const;
    // Why a folder cannot be the preset folder (the home folder, "/", not a folder, one that
    // cannot be written), or empty when it can.
    static juce::String whyNotAPresetFolder(const juce::File& folder);

    juce::PropertiesFile::Options makePropertiesOptions(const juce::String& name, int scope) const;
    juce::File getSettingsFileLocation(const juce::String& name, int scope) const;

    const std::string companyName;
    const std::string productName;
    const int versionNumber;
    const std::string applicationName;

private:
    // whyNotAPresetFolder for a path as text, as stored or given.
    static juce::String whyNotAPresetFolderPath(const juce::String& path);

    const juce::String pluginName;
    // Serialises first requests; a file, once made, never moves inside the map.
    std::mutex propertiesFilesLock;
    std::map<std::pair<int, juce::String>, juce::PropertiesFile> propertiesFiles;
    // The stored preset folder last checked and why it was refused (empty when it was not): a
    // refusal is logged once, not at every reading.
    std::mutex presetFolderLock;
    juce::String checkedPresetFolder, presetFolderRefusal;
};

} // namespace zv::xq
