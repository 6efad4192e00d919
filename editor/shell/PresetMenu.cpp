/*
 * Lists the preset folder and its sub-folders through POSIX directory calls into one flat list of
 * preset files and, when the menu opens, into a popup menu with a sub-menu per folder. A preset's
 * menu id is its position in that flat list plus one. Listing stops at a folder depth, and it also
 * stops once an entry count or a deadline shared by the whole tree runs out. Links that would lead
 * back into a folder already being listed are skipped. The change times recorded during a listing
 * let a later refresh skip the work when nothing changed. Menu choices, Save as, the folder
 * chooser and the factory restore all answer through PresetDialogs callbacks; each callback
 * returns early once its captured owner reads as null, and otherwise ends by calling refresh.
 */
#include "editor/shell/PresetMenu.h"

#include "core/ErrorLog.h"
#include "core/ResolvedPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zv::xq
{
namespace
{
// The file chooser's filter for preset files.
const juce::String presetPattern = juce::String("*") + IPlugin::presetFileExtension;

// Joined by hand: getChildFile takes a name starting with "~" for a home folder.
juce::String joinPath(const juce::String& folderPath, const juce::String& relativePath)
{
    // Trailing slashes are trimmed first, so "/a/b/" and "x" give "/a/b/x", and the root "/" gives
    // "/x".
    return folderPath.trimCharactersAtEnd("/") + "/" + relativePath;
}

// The folder's change time in nanoseconds, or -1 when it cannot be read.
std::int64_t changeTimeOf(const juce::String& path)
{
    // stat follows links and reads st_mtim, the time the folder's own entries were last added,
    // removed or renamed. For example, 1 s and 5 ns becomes 1000000005.
    struct stat status = {};
    if (::stat(path.toRawUTF8(), &status) != 0)
        return -1;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Two seconds, in nanoseconds.
constexpr std::int64_t recentChangeNanoseconds = 2000000000;

struct SubFolder
{
    juce::File file;
    bool isLink;
};

struct FolderEntries
{
    std::vector<SubFolder> folders;
    juce::Array<juce::File> presets;
};

// The extension is compared without regard to case, against the end of the name. The length check
// keeps the pointer inside the name; a name that is only the extension also matches.
bool isPresetFileName(const char* name)
{
    const auto length = std::strlen(name);
    const auto extensionLength = std::strlen(IPlugin::presetFileExtension);
    // The pattern matches without regard to case, as the file system's own matching does here.
    return length >= extensionLength &&
           ::strcasecmp(name + length - extensionLength, IPlugin::presetFileExtension) == 0;
}

// Sorted by full path ignoring case: the entries of one folder share the folder's path, so their
// names decide, compared once upper-cased rather than case-folded at every comparison.
class SortedFiles
{
public:
    // The upper-cased key is built once per entry, so the sort compares prepared strings.
    void add(const juce::String& name, const juce::File& file, bool isLink = false)
    {
        entries.push_back({name.toUpperCase(), name, file, isLink});
    }

    juce::Array<juce::File> takeFiles()
    {
        sort();
        juce::Array<juce::File> files;
        files.ensureStorageAllocated(static_cast<int>(entries.size()));
        for (const auto& entry : entries)
            files.add(entry.file);
        return files;
    }

    std::vector<SubFolder> takeFolders()
    {
        sort();
        std::vector<SubFolder> folders;
        folders.reserve(entries.size());
        for (const auto& entry : entries)
            folders.push_back({entry.file, entry.isLink});
        return folders;
    }

private:
    struct Entry
    {
        juce::String key, name;
        juce::File file;
        bool isLink;
    };

    // Names that differ only in case share a key and are then ordered by the name itself: "Bass"
    // comes before "bass", as 'B' sorts before 'b'.
    void sort()
    {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b)
                  {
                      const auto order = a.key.compare(b.key);
                      return order != 0 ? order < 0 : a.name.compare(b.name) < 0;
                  });
    }
    std::vector<Entry> entries;
};

// One folder's direct sub-folders (links to folders marked) and preset files, each group
// sorted. Names only, no file is opened. Reading stops when spend() says the budget is gone.
template <typename Spend> FolderEntries listFolder(const juce::File& folder, Spend&& spend)
{
    FolderEntries entries;
    const auto folderPath = folder.getFullPathName();
    auto* dir = ::opendir(folderPath.toRawUTF8());
    // A folder that cannot be opened lists as empty.
    if (dir == nullptr)
        return entries;

    SortedFiles folders, presets;
    while (const auto* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        // "." and ".." are skipped before spend(), so they cost none of the budget.
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // A name is counted before its UTF-8 check, so a name that is skipped still uses up
        // budget.
        if (!spend())
            break;
        // A name that is not UTF-8 cannot be held by a juce::File or a preset name: it would
        // come back naming another file.
        const auto length = static_cast<int>(std::strlen(name));
        if (!juce::CharPointer_UTF8::isValidString(name, length))
            continue;

        const auto childName = juce::String::fromUTF8(name, length);
        const juce::File child(joinPath(folderPath, childName));
        auto type = entry->d_type;
        // Some file systems leave d_type unknown. lstat does not follow links, so a link stays a
        // link here and is resolved below.
        if (type == DT_UNKNOWN)
        {
            struct stat status = {};
            if (::lstat(child.getFullPathName().toRawUTF8(), &status) != 0)
                continue;
            type = S_ISDIR(status.st_mode)   ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                   : S_ISLNK(status.st_mode) ? DT_LNK
                                             : DT_UNKNOWN;
        }
        bool isLink = false;
        // stat follows the link. A broken link is dropped, a link to a folder is listed as a
        // folder and marked, and a link to a regular file with a preset's name is listed as a
        // preset. A link to anything else keeps DT_LNK and is ignored.
        if (type == DT_LNK)
        {
            struct stat status = {};
            if (::stat(child.getFullPathName().toRawUTF8(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
            {
                type = DT_DIR;
                isLink = true;
            }
            else if (S_ISREG(status.st_mode) && isPresetFileName(name))
            {
                type = DT_REG;
            }
        }

        if (type == DT_DIR)
            folders.add(childName, child, isLink);
        // Regular files only: a pipe with a preset's name would block the reader.
        else if (type == DT_REG && isPresetFileName(name))
            presets.add(childName, child);
    }
    ::closedir(dir);

    // Folders and presets are sorted apart; scanFolder puts every sub-folder in the menu before
    // the folder's own presets.
    entries.folders = folders.takeFolders();
    entries.presets = presets.takeFiles();
    return entries;
}

// Whether `outer` is `inner` or one of the folders that hold it (both resolved paths).
bool isSameOrHolds(const juce::String& outer, const juce::String& inner)
{
    // The "/" appended to outer keeps "/a" from holding "/ab", and the root "/" is used as it
    // stands so that it holds "/x".
    return inner == outer || inner.startsWith(outer == "/" ? outer : outer + "/");
}
} // namespace

PresetMenu::PresetMenu(IPlugin& plugin_, juce::Component& owner_, std::function<void()> refresh_)
    : plugin(plugin_), owner(&owner_), refresh(std::move(refresh_)),
      dialogs(std::make_unique<PresetDialogs>())
{
}

PresetMenu::~PresetMenu() = default;

// A null replacement is ignored, so dialogs is never null.
void PresetMenu::setDialogs(std::unique_ptr<PresetDialogs> newDialogs)
{
    if (newDialogs != nullptr)
        dialogs = std::move(newDialogs);
}

juce::File PresetMenu::getPresetFolder() const
{
    const auto path = plugin.getPresetFolder();
    // An empty or relative setting gives the default juce::File, which the callers treat as having
    // no preset folder.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

// Control characters become spaces. A label longer than maxLabelLength is cut to maxLabelLength -
// 1 characters, trailing spaces are trimmed, and an ellipsis is added, so the result never passes
// maxLabelLength.
juce::String PresetMenu::makeLabel(const juce::String& name)
{
    juce::String label;
    label.preallocateBytes(name.getNumBytesAsUTF8());
    for (auto character : name)
        label += (character < 0x20 || character == 0x7f) ? juce::juce_wchar(' ') : character;
    if (label.length() > maxLabelLength)
        label =
            label.substring(0, maxLabelLength - 1).trimEnd() + juce::String::charToString(0x2026);
    return label;
}

bool PresetMenu::scannedFoldersUnchanged() const
{
    // A time of -1 (unreadable, or too recent to trust) forces a new listing, and so does any
    // folder whose time has moved. A sub-folder that is added or removed changes its parent's
    // time, so it is noticed too.
    for (const auto& scanned : scannedFolders)
        if (scanned.modified < 0 || changeTimeOf(scanned.path) != scanned.modified)
            return false;
    return true;
}

// Rebuilds only the flat list, never the menu. The shortcut needs an earlier listing of the same
// root with every recorded time unchanged.
void PresetMenu::rescanPresetList(bool evenIfUnchanged)
{
    const auto folder = getPresetFolder();
    // The bar refreshes after each preset action, a preset chosen from the menu among them: a
    // large library is listed again only when it changed.
    if (!evenIfUnchanged && !scannedFolders.empty() && scannedRoot == folder.getFullPathName() &&
        scannedFoldersUnchanged())
        return;

    presetFiles.clearQuick();
    scannedFolders.clear();
    scannedRoot = folder.getFullPathName();
    // Resets the budget before any early return, so an empty folder setting leaves a complete,
    // empty list.
    budget = ListingBudget();
    if (folder == juce::File())
        return;
    // Listing creates no folder (the menu does when it opens): the header bar lists the presets
    // also in an editor that is never shown, JUCE's LV2 helper's at build time.
    if (folder.isDirectory())
        scanPresetFolder(folder, nullptr, plugin.getCurrentPresetName(), plugin.presetModified);
}

void PresetMenu::rescanPresets()
{
    const auto folder = getPresetFolder();
    const bool modified = plugin.presetModified;
    const auto current = plugin.getCurrentPresetName();

    // The menu is rebuilt from scratch each time it opens, and the flat list with it, so the ids
    // always match the list that is shown.
    presetMenu = juce::PopupMenu();
    subMenus.clear();
    presetFiles.clearQuick();
    scannedFolders.clear();
    scannedRoot = folder.getFullPathName();
    budget = ListingBudget();

    if (folder != juce::File())
    {
        // Unlike rescanPresetList, opening the menu creates a missing preset folder.
        if (!folder.exists())
            folder.createDirectory();
        if (folder.isDirectory())
            scanPresetFolder(folder, &presetMenu, current, modified);
    }

    // The notice is added disabled, so it cannot be chosen.
    if (isListIncomplete())
        presetMenu.addItem(incompleteListId, TRANS(incompleteListText), false, false);
    presetMenu.addSeparator();
    // menuItemChosen checks these fixed ids before it reads a result as a position in the list.
    presetMenu.addItem(saveAsId, "Save as...", true, false);
    presetMenu.addSeparator();

    auto* options = subMenus.add(new juce::PopupMenu());
    options->addItem(setPresetFolderId, "Set preset folder", true, false);
    options->addItem(setAsDefaultId, "Set as default", true, false);
    options->addItem(restoreFactoryPresetsId, "Restore factory presets", true, false);
    presetMenu.addSubMenu("Options", *options, true);
}

// Every call uses up one entry and checks the clock; once exhausted, the budget stays exhausted.
// With entriesLeft at 2, the calls return true, true, then false.
bool PresetMenu::ListingBudget::spend()
{
    if (!exhausted && (--entriesLeft < 0 || std::chrono::steady_clock::now() > deadline))
        exhausted = true;
    return !exhausted;
}

// The budget and the deadline cover the whole tree, not each folder. The current preset's path is
// built from the preset-folder setting: with folder "/p" and preset "Bass/Sub", it is
// "/p/Bass/Sub" plus the extension. foldersBeingListed holds the resolved chain from the root to
// the folder being read, and it is emptied again afterwards.
bool PresetMenu::scanPresetFolder(const juce::File& folder, juce::PopupMenu* menu,
                                  const juce::String& currentPreset, bool modified)
{
    budget = ListingBudget();
    budget.deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(maxListingMilliseconds);
    // Entries are built from the folder's own path text, so comparing whole paths is exact and
    // much cheaper than a relative path per file.
    currentPresetPath =
        joinPath(getPresetFolder().getFullPathName(), currentPreset + IPlugin::presetFileExtension);
    foldersBeingListed.clear();
    foldersBeingListed.add(resolvedPath(folder));
    const bool ticked = scanFolder(folder, menu, modified, 0);
    foldersBeingListed.clear();
    if (budget.exhausted)
        errorLog() << "Unable to list every preset, too many files in \""
                   << folder.getFullPathName().toStdString() << "\"" << std::endl;
    return ticked;
}

// A link whose target cannot be resolved is treated as leading back and skipped. A target equal
// to, or holding, any folder in the chain would loop: while "/p/a" is listed, a link to "/p" is
// skipped.
bool PresetMenu::leadsBackIntoListing(const juce::File& linkedFolder) const
{
    const auto target = resolvedPath(linkedFolder);
    if (target.isEmpty())
        return true;
    for (const auto& listing : foldersBeingListed)
        if (isSameOrHolds(target, listing))
            return true;
    return false;
}

bool PresetMenu::scanFolder(const juce::File& folder, juce::PopupMenu* menu, bool modified,
                            int depth)
{
    // Taken before the listing, so that a change during it shows at the next refresh. A time this
    // recent may not yet tell a later change in the same clock tick apart: such a folder is
    // listed again next time.
    auto changed = changeTimeOf(folder.getFullPathName());
    // Milliseconds turned into nanoseconds, to compare with the folder's time.
    const auto now = static_cast<std::int64_t>(juce::Time::currentTimeMillis()) * 1000000;
    // A folder changed one second ago gets -1, so the next refresh lists it again.
    if (changed > now - recentChangeNanoseconds)
        changed = -1;
    scannedFolders.push_back({folder.getFullPathName(), changed});
    const auto entries = listFolder(folder, [this] { return budget.spend(); });

    // Past maxFolderDepth, sub-folders are left out, but this folder's presets are still listed.
    if (depth < maxFolderDepth)
    {
        for (const auto& subFolder : entries.folders)
        {
            // What was read so far stays listed, this folder's own presets included.
            if (budget.exhausted)
                break;
            // Only links can lead back: a real sub-folder lies below every folder being listed.
            juce::String resolved;
            if (subFolder.isLink)
            {
                if (leadsBackIntoListing(subFolder.file))
                    continue;
                resolved = resolvedPath(subFolder.file);
            }
            else
            {
                // A real sub-folder's resolved path is its parent's resolved path plus its name,
                // which spares a resolve call per folder.
                resolved =
                    foldersBeingListed[foldersBeingListed.size() - 1].trimCharactersAtEnd("/") +
                    "/" + subFolder.file.getFileName();
            }

            // Sub-menus are made only when a menu is being built; rescanPresetList passes null.
            auto* subMenu = menu != nullptr ? subMenus.add(new juce::PopupMenu()) : nullptr;
            // The sub-folder joins the chain only while it is being listed, so siblings never
            // count as ancestors of each other.
            foldersBeingListed.add(resolved);
            const bool ticked = scanFolder(subFolder.file, subMenu, modified, depth + 1);
            foldersBeingListed.remove(foldersBeingListed.size() - 1);
            if (menu != nullptr)
            {
                // The sub-menu is ticked when a preset directly inside it is ticked.
                menu->addSubMenu(makeLabel(subFolder.file.getFileNameWithoutExtension()), *subMenu,
                                 true, nullptr, ticked, 0);
                menu->addSeparator();
            }
        }
    }

    bool anyTicked = false;
    for (const auto& file : entries.presets)
    {
        // Nothing is ticked while the current preset has unsaved changes.
        const bool ticked = !modified && file.getFullPathName() == currentPresetPath;
        presetFiles.add(file);
        if (menu != nullptr)
        {
            // presetFiles.size() after the add is this file's index plus one, counted across all
            // folders: this is the id that menuItemChosen reads back.
            menu->addItem(presetFiles.size(), makeLabel(file.getFileNameWithoutExtension()), true,
                          ticked);
            menu->addSeparator();
        }
        anyTicked = anyTicked || ticked;
    }
    // Only this folder's own presets count here: a deeper tick marks its own sub-menu, not the
    // menus above it.
    return anyTicked;
}

void PresetMenu::showMenu(juce::Component& target)
{
    rescanPresets();
    // A copy of the list is captured, so the chosen id still names the file that was shown, even
    // if refresh lists the folder again before the answer arrives.
    dialogs->showMenu(presetMenu, target,
                      [this, guard = owner, shownFiles = presetFiles](int result)
                      {
                          if (guard != nullptr)
                              menuItemChosen(result, shownFiles);
                      });
}

void PresetMenu::menuItemChosen(int result, const juce::Array<juce::File>& shownFiles)
{
    switch (result)
    {
    case saveAsId:
        saveAs();
        return;
    case setPresetFolderId:
        setPresetFolderFromChooser();
        return;
    case setAsDefaultId:
        plugin.savePreset(plugin.getPresetFolder() + "/" + IPlugin::defaultPresetName +
                              IPlugin::presetFileExtension,
                          false);
        refresh();
        return;
    case restoreFactoryPresetsId:
        restoreFactoryPresets();
        return;
    default:
        break;
    }

    // 0, a dismissed menu, is below 1 and does nothing.
    if (result >= 1 && result <= shownFiles.size())
    {
        plugin.loadPreset(shownFiles.getReference(result - 1).getFullPathName());
        refresh();
    }
}

void PresetMenu::saveAs()
{
    dialogs->chooseFile("Save preset as...", getPresetFolder(), presetPattern, saveDialogFlags,
                        [this, guard = owner](const juce::File& chosen)
                        {
                            if (guard == nullptr)
                                return;
                            // A cancelled chooser still refreshes the bar.
                            if (chosen == juce::File())
                                refresh();
                            else
                                saveChosenFile(chosen);
                        });
}

juce::File PresetMenu::withPresetExtension(const juce::File& chosen)
{
    // A dot in a name ("Kick v1.2") is no extension: only a preset's own keeps the file listed.
    const auto name = chosen.getFileName();
    const juce::String extension{IPlugin::presetFileExtension};
    // Only a name longer than the extension and ending in it is kept as it is. "Kick v1.2" becomes
    // "Kick v1.2" plus the extension, and a name that is only the extension gets a second one.
    if (name.length() > extension.length() && name.endsWith(extension))
        return chosen;
    return chosen.getSiblingFile(name + extension);
}

void PresetMenu::saveChosenFile(const juce::File& chosen)
{
    const auto target = withPresetExtension(chosen);

    auto write = [this](const juce::File& file)
    {
        // Without write access nothing is saved, but the bar still refreshes. The second argument
        // tells whether the file lies inside the preset folder.
        if (file.hasWriteAccess())
            plugin.savePreset(file.getFullPathName(), file.isAChildOf(getPresetFolder()));
        refresh();
    };

    // The chooser warned about the name as typed; the extension made it another one.
    if (target != chosen && target.exists())
    {
        dialogs->confirmReplace(target,
                                [this, write, target, guard = owner](bool replace)
                                {
                                    if (guard == nullptr)
                                        return;
                                    if (replace)
                                        write(target);
                                    else
                                        refresh();
                                });
        return;
    }
    write(target);
}

void PresetMenu::restoreFactoryPresets()
{
    const int changed = plugin.countFactoryPresetsReplacingChanges();
    // With no changed presets at stake, the restore runs without asking.
    if (changed == 0)
    {
        plugin.restoreFactoryPresets();
        refresh();
        return;
    }
    dialogs->confirmFactoryRestore(
        changed,
        [this, guard = owner](PresetDialogs::FactoryRestore answer)
        {
            if (guard == nullptr || answer == PresetDialogs::FactoryRestore::cancel)
                return;
            // true replaces the changed presets; false keeps them and restores the others.
            plugin.restoreFactoryPresets(answer == PresetDialogs::FactoryRestore::replaceChanged);
            refresh();
        });
}

void PresetMenu::setPresetFolderFromChooser()
{
    dialogs->chooseFile("Set preset folder", getPresetFolder(), {}, folderDialogFlags,
                        [this, guard = owner](const juce::File& chosen)
                        {
                            if (guard == nullptr)
                                return;
                            if (chosen != juce::File())
                            {
                                // An empty refusal text means the folder is accepted; any other
                                // text is shown, and the setting stays as it was.
                                const auto refusal = SettingsClient::whyNotAPresetFolder(chosen);
                                if (refusal.isEmpty())
                                    plugin.setPresetFolder(chosen.getFullPathName());
                                else
                                    dialogs->explainRefusal(TRANS("Preset folder not changed"),
                                                            refusal);
                            }
                            // Runs after a cancel and after a refusal too.
                            refresh();
                        });
}

void PresetMenu::selectPrevious()
{
    step(-1);
}

void PresetMenu::selectNext()
{
    step(1);
}

int PresetMenu::indexOf(const juce::String& presetName) const
{
    // Compares whole paths built the same way as the listing's own, with case counting. A preset
    // outside the folder, or one left out by the budget, gives -1.
    const auto target =
        joinPath(getPresetFolder().getFullPathName(), presetName + IPlugin::presetFileExtension);
    for (int i = 0; i < presetFiles.size(); ++i)
        if (presetFiles.getReference(i).getFullPathName() == target)
            return i;
    return -1;
}

int PresetMenu::indexOfCurrent() const
{
    return indexOf(plugin.getCurrentPresetName());
}

bool PresetMenu::canStep(int direction) const
{
    return canStep(direction, plugin.getCurrentPresetName());
}

bool PresetMenu::canStep(int direction, const juce::String& fromPreset) const
{
    const auto from = indexOf(fromPreset);
    // There is no wrapping: with 3 presets and the current one at index 2, stepping by +1 reaches
    // 3, which is not below 3, so the step is refused.
    return from >= 0 && from + direction >= 0 && from + direction < presetFiles.size();
}

void PresetMenu::step(int direction)
{
    // The list is always read again, so a step follows the folder as it is now, even when its
    // change time did not move.
    rescanPresetList(true);
    if (!canStep(direction))
        return;
    // indexOfCurrent finds the same index that canStep has just checked, so the sum stays inside
    // the list.
    plugin.loadPreset(presetFiles.getReference(indexOfCurrent() + direction).getFullPathName());
    refresh();
}

} // namespace zv::xq
