// The header bar's preset browser: the flat list of preset files in menu order, the popup menu
// of the preset folder's tree with "Save as..." and "Options", its choices, and previous and
// next. Files are read and written only through the plug-in's preset operations.
#pragma once

#include "core/IPlugin.h"
#include "editor/shell/PresetDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zv::xq
{

class PresetMenu
{
public:
    static constexpr int saveAsId = 1000000;
    static constexpr int setPresetFolderId = 1000001;
    static constexpr int setAsDefaultId = 1000002;
    static constexpr int restoreFactoryPresetsId = 1000003;
    // A greyed entry after the presets when the listing stopped at its budget.
    static constexpr int incompleteListId = 1000004;
    static constexpr const char* incompleteListText = "Too many files: not all are listed";

    // FileBrowserComponent flags: save, files, warn about overwriting; open, folders.
    static constexpr int saveDialogFlags = 134;
    static constexpr int folderDialogFlags = 9;

    // Folders deeper than this are not listed: a bound even where links are not the cause.
    static constexpr int maxFolderDepth = 16;
    // A listing stops once it has read this many names, or run this long, and keeps what it
    // read: a folder may hold a whole file system (a link to /usr, /proc), which would otherwise
    // hold the window for seconds.
    static constexpr int maxListedEntries = 50000;
    static constexpr int maxListingMilliseconds = 500;
    // Longer names are cut in the menu, which would otherwise grow wider than a screen.
    static constexpr int maxLabelLength = 64;

    // owner guards the asynchronous answers: one that arrives after it was deleted is dropped.
    // refresh is what the owner does after a preset operation changed something.
    PresetMenu(IPlugin& plugin, juce::Component& owner, std::function<void()> refresh);
    ~PresetMenu();

    void setDialogs(std::unique_ptr<PresetDialogs> newDialogs);
    PresetDialogs& getDialogs() { return *dialogs; }

    // Lists the preset files only: what previous and next and their buttons need. Unless asked
    // for a fresh scan, the last list is kept while no folder of it changed on disk.
    void rescanPresetList(bool evenIfUnchanged = false);
    // Lists the preset files and builds the menu from them.
    void rescanPresets();
    // Adds one folder's sub-folders (recursively) and presets to the list and, unless menu is
    // null, to menu. True when the current, unmodified preset lies directly in that folder.
    // Linked folders are followed, except those that lead back into a folder being listed.
    bool scanPresetFolder(const juce::File& folder, juce::PopupMenu* menu,
                          const juce::String& currentPreset, bool modified);

    // The preset button: rescan, show the menu and act on the choice.
    void showMenu(juce::Component& target);
    // A preset id counts in `shownFiles`, the list the menu was built from: refreshes may list
    // the folder again while the menu is open.
    void menuItemChosen(int result, const juce::Array<juce::File>& shownFiles);
    void menuItemChosen(int result) { menuItemChosen(result, presetFiles); }
    void selectPrevious();
    void selectNext();
    // The position of a preset's file in the list, or -1 when it is not listed.
    int indexOf(const juce::String& presetName) const;
    int indexOfCurrent() const;
    // Whether previous (-1) or next (+1) would load a preset from the list as it stands, from
    // the current preset or from the one named.
    bool canStep(int direction) const;
    bool canStep(int direction, const juce::String& fromPreset) const;

    juce::File getPresetFolder() const;
    // Whether the last listing stopped at its budget.
    bool isListIncomplete() const { return budget.exhausted; }
    // The file a preset is saved to: the chosen one with ".zvp" added unless its name ends so.
    static juce::File withPresetExtension(const juce::File& chosen);
    // A name from the disk as a menu or button shows it: control characters become spaces and
    // long names are cut with an ellipsis.
    static juce::String makeLabel(const juce::String& name);

    // In menu order; an item's id is its position plus 1.
    juce::Array<juce::File> presetFiles;
    juce::PopupMenu presetMenu;
    // The menus built for sub-folders and "Options"; presetMenu holds copies of them.
    juce::OwnedArray<juce::PopupMenu> subMenus;

private:
    struct ScannedFolder
    {
        juce::String path;
        std::int64_t modified;
    };
    struct ListingBudget
    {
        int entriesLeft = maxListedEntries;
        std::chrono::steady_clock::time_point deadline;
        bool exhausted = false;
        // Counts one name read; false once the budget is spent.
        bool spend();
    };
    bool scannedFoldersUnchanged() const;
    bool scanFolder(const juce::File& folder, juce::PopupMenu* menu, bool modified, int depth);
    // A link to a folder being listed, or to one that holds it, would list it again and again.
    bool leadsBackIntoListing(const juce::File& linkedFolder) const;

    void saveAs();
    void saveChosenFile(const juce::File& chosen);
    void setPresetFolderFromChooser();
    void restoreFactoryPresets();
    void step(int direction);

    IPlugin& plugin;
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> refresh;
    std::unique_ptr<PresetDialogs> dialogs;
    // Every folder the last scan listed, with its change time: adding, removing or renaming an
    // entry changes its folder's time.
    std::vector<ScannedFolder> scannedFolders;
    juce::String scannedRoot;
    // The folders the scan is inside of, root first, with every link resolved.
    juce::StringArray foldersBeingListed;
    // The current preset's file as the listing spells its entries.
    juce::String currentPresetPath;
    ListingBudget budget;

    JUCE_DECLARE_NON_COPYABLE(PresetMenu)
};

} // namespace zv::xq
