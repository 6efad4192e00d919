#include "core/SettingsClient.h"

#include "core/ErrorLog.h"
#include "core/ResolvedPath.h"

#include <sys/stat.h>

namespace zv::xq
{
namespace
{
constexpr const char* settingsFileName = "settings";
constexpr const char* presetFolderKey = "preset_folder";
constexpr const char* presetMakerFolder = "Vandrell Audio";

std::string makeApplicationName(const std::string& productName, int versionNumber)
{
    return productName + (versionNumber > 0 ? std::to_string(versionNumber) : std::string()) +
           "plugin";
}

// Why a settings file on disk must not be read, or nothing when it may (a missing one included).
// Asked of the file's status, which never blocks on what the path names.
const char* refusalOf(const juce::File& file)
{
    struct stat status = {};
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0)
        return nullptr;
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    if (status.st_size > SettingsClient::maxFileBytes)
        return "larger than 1 MiB";
    return nullptr;
}
} // namespace

SettingsClient::SettingsClient(const std::string& companyName_, const std::string& productName_,
                               int versionNumber_, const juce::String& pluginName_)
    : companyName(companyName_), productName(productName_), versionNumber(versionNumber_),
      applicationName(makeApplicationName(productName_, versionNumber_)), pluginName(pluginName_)
{
}

SettingsClient::~SettingsClient() = default;

juce::PropertiesFile::Options SettingsClient::makePropertiesOptions(const juce::String& name,
                                                                    int scope) const
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = "." + name;
    options.folderName = companyName;
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = scope == allUsers;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 0;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

juce::File SettingsClient::getSettingsFileLocation(const juce::String& name, int scope) const
{
    const auto options = makePropertiesOptions(name, scope);
#if JUCE_MAC
    return options.getDefaultFile();
#else
    // No all-users folder here is writable by a normal user, so the shared file lives in a
    // folder of its own beside the user's file.
    auto folder = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                      .getChildFile(juce::String(companyName));
    if (options.commonToAllUsers)
        folder = folder.getChildFile("Shared");
    return folder.getChildFile(juce::String(applicationName) + options.filenameSuffix);
#endif
}

juce::PropertiesFile& SettingsClient::getPropertiesFile(const juce::String& name, int scope)
{
    const std::lock_guard<std::mutex> lock(propertiesFilesLock);
    const auto key = std::make_pair(scope, name);
    if (const auto found = propertiesFiles.find(key); found != propertiesFiles.end())
        return found->second;

    const auto location = getSettingsFileLocation(name, scope);
    auto options = makePropertiesOptions(name, scope);
    if (const char* refusal = refusalOf(location))
    {
        errorLog() << "Unable to read settings, " << refusal << ": "
                   << location.getFullPathName().toStdString() << std::endl;
        // Without a file JUCE neither reads nor saves: the refused one stays as it is.
        options.doNotSave = true;
        return propertiesFiles.try_emplace(key, juce::File(), options).first->second;
    }
    return propertiesFiles.try_emplace(key, location, options).first->second;
}

void SettingsClient::setValue(const juce::String& key, const juce::var& value,
                              const juce::String& fileName, int scope)
{
    auto& file = getPropertiesFile(fileName, scope);
    if (key.isEmpty())
        return;

    const auto text = value.toString();
    const juce::ScopedLock lock(file.getLock());
    const auto& values = file.getAllProperties();
    if (values.getAllKeys().contains(key) && values[key] == text)
        return;

    // Saves the whole file at once: the options ask for no delay.
    file.setValue(key, text);
}

juce::String SettingsClient::getDefaultPresetFolder() const
{
    const auto name =
        (pluginName.isNotEmpty() ? pluginName : juce::String(productName)).removeCharacters(" ");
#if JUCE_MAC
    return juce::String("~/Library/Audio/Presets/") + presetMakerFolder + "/" + name;
#else
    // The user's data folder by the XDG rules: a relative XDG_DATA_HOME is to be ignored.
    auto dataFolder = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    if (!dataFolder.startsWithChar('/'))
        dataFolder = "~/.local/share";
    return dataFolder.trimCharactersAtEnd("/") + "/" + presetMakerFolder + "/" + name;
#endif
}

juce::String SettingsClient::getPresetFolder()
{
    const auto stored = getPropertiesFile(settingsFileName, currentUser).getValue(presetFolderKey);
    if (stored.isEmpty())
        return getDefaultPresetFolder();

    // Checked at every reading, so that a folder that comes back (a drive mounted again) is used
    // again.
    const auto refusal = whyNotAPresetFolderPath(stored);
    {
        const std::lock_guard<std::mutex> lock(presetFolderLock);
        if (stored != checkedPresetFolder || refusal != presetFolderRefusal)
        {
            checkedPresetFolder = stored;
            presetFolderRefusal = refusal;
            if (refusal.isNotEmpty())
                errorLog() << "Unable to use the stored preset folder \""
                           << stored.replaceCharacters("\r\n", "  ").toStdString()
                           << "\": " << refusal.toStdString() << std::endl;
        }
    }
    return refusal.isEmpty() ? stored : getDefaultPresetFolder();
}

void SettingsClient::setPresetFolder(const juce::String& path)
{
    if (whyNotAPresetFolderPath(path).isEmpty())
        setValue(presetFolderKey, path, settingsFileName, currentUser);
}

juce::String SettingsClient::whyNotAPresetFolderPath(const juce::String& path)
{
    // juce::File takes only absolute paths ("~" counts): anything else could land anywhere. It
    // folds "." and ".." away only in part, and a path folded to nothing becomes the working
    // folder: neither is a path the plug-in ever stores.
    if (!juce::File::isAbsolutePath(path))
        return TRANS("It is not an absolute path.");
    const auto parts = juce::StringArray::fromTokens(path, "/", "");
    if (parts.contains(".") || parts.contains(".."))
        return TRANS("It holds \".\" or \"..\".");
    return whyNotAPresetFolder(juce::File(path));
}

juce::String SettingsClient::whyNotAPresetFolder(const juce::File& folder)
{
    // Compared where they lead: a link can lead to either.
    const auto leadsTo = [](const juce::File& file)
    {
        const auto resolved = resolvedPath(file);
        return resolved.isNotEmpty() ? juce::File(resolved) : file;
    };
    const auto where = leadsTo(folder);
    const auto home = leadsTo(juce::File::getSpecialLocation(juce::File::userHomeDirectory));
    if (where.getFullPathName().equalsIgnoreCase(home.getFullPathName()))
        return TRANS("Your home folder cannot be the preset folder: choose or make a folder "
                     "inside it.");
    if (where.isRoot())
        return TRANS("A top-level folder cannot be the preset folder: choose a folder of your "
                     "own.");
    if (!folder.isDirectory())
        return TRANS("\"FOLDER\" is not a folder.").replace("FOLDER", folder.getFullPathName());
    if (!folder.hasWriteAccess())
        return TRANS("You cannot write to \"FOLDER\": choose a folder you can write to.")
            .replace("FOLDER", folder.getFullPathName());
    return {};
}

} // namespace zv::xq
