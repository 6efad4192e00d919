// The preset browser on real files in a temporary preset folder: menu order, ids and ticks,
// previous and next, the save and folder dialogs (answered by a script), and what the disk can
// hold that a menu must survive.
#include "editor/shell/PresetMenu.h"
#include "tests/core/TestProcessor.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/ScriptedPresetDialogs.h"
#include "tests/support/GuardedState.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using zv::test::answer;
using zv::test::ScriptedPresetDialogs;
using zv::xq::PresetMenu;

// A menu as text: items "label#id", ticked ones with "*", sub-menus "label{...}", separators
// "-", all joined by "|".
juce::String describe(const juce::PopupMenu& menu)
{
    juce::StringArray parts;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            parts.add("-");
        else if (item.subMenu != nullptr)
            parts.add(item.text + (item.isTicked ? "*" : "") + "{" + describe(*item.subMenu) + "}");
        else
            parts.add(item.text + "#" + juce::String(item.itemID) + (item.isTicked ? "*" : ""));
    }
    return parts.joinIntoString("|");
}

juce::StringArray strings(std::initializer_list<juce::String> list)
{
    juce::StringArray array;
    for (const auto& text : list)
        array.add(text);
    return array;
}

juce::MemoryBlock contentOf(const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData(content);
    return content;
}

const juce::String optionsMenu =
    "Options{Set preset folder#1000001|Set as default#1000002|Restore factory presets#1000003}";

class PresetMenuTest : public zv::test::EditorFixture
{
protected:
    PresetMenuTest()
    {
        folder.createDirectory();
        processor.setPresetFolder(folder.getFullPathName());
        auto scripted = std::make_unique<ScriptedPresetDialogs>();
        dialogs = scripted->record;
        menu.setDialogs(std::move(scripted));
    }

    // Joined by hand: getChildFile reads a leading "~" as a home folder.
    juce::File inFolder(const juce::String& relativePath) const
    {
        return juce::File(folder.getFullPathName() + "/" + relativePath);
    }

    juce::File save(const juce::String& relativePath)
    {
        const auto file = inFolder(relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE(processor.savePreset(file.getFullPathName(), false)) << relativePath;
        return file;
    }

    void makeCurrent(const juce::String& relativePath)
    {
        ASSERT_TRUE(processor.loadPreset(inFolder(relativePath).getFullPathName()));
    }

    juce::String current() { return zv::test::guarded(processor).presetCurrent.get(); }

    juce::StringArray listed()
    {
        juce::StringArray names;
        for (const auto& file : menu.presetFiles)
            names.add(file.getRelativePathFrom(folder));
        return names;
    }

    // A parameter moved the way the editor moves it, written into the state at once.
    void touchParameter()
    {
        auto* parameter = processor.getParameters().getFirst();
        parameter->setValueNotifyingHost(parameter->getValue() > 0.5f ? 0.1f : 0.9f);
        zv::test::guarded(processor).valueTreeState.copyState();
    }

    juce::File folder = home.getFolder().getChildFile("presets");
    juce::Component owner;
    int refreshes = 0;
    PresetMenu menu{processor, owner, [this] { ++refreshes; }};
    std::shared_ptr<ScriptedPresetDialogs::Record> dialogs;
};

TEST_F(PresetMenuTest, EmptyFolderShowsOnlySaveAsAndOptions)
{
    menu.rescanPresets();
    EXPECT_EQ(describe(menu.presetMenu), "Save as...#1000000|-|" + optionsMenu);
    EXPECT_TRUE(menu.presetFiles.isEmpty());
}

// A stored folder that is gone gives way to the default folder (the settings' own check), which
// is created when missing.
TEST_F(PresetMenuTest, MissingFolderIsCreatedAndUnusableFolderStillGivesTheFixedEntries)
{
    folder.deleteRecursively();
    const juce::File defaultFolder(processor.getDefaultPresetFolder());
    ASSERT_FALSE(defaultFolder.exists());
    menu.rescanPresets();
    EXPECT_TRUE(defaultFolder.isDirectory());
    EXPECT_FALSE(folder.exists());

    folder.deleteRecursively();
    folder.replaceWithText("not a folder");
    menu.rescanPresets();
    EXPECT_EQ(describe(menu.presetMenu), "Save as...#1000000|-|" + optionsMenu);
}

TEST_F(PresetMenuTest, SubFoldersComeFirstThenFilesIgnoringCaseWithIdsInListOrder)
{
    save("b.zvp");
    save("A.zvp");
    save("Sub/c.zvp");
    save("notes.txt");
    makeCurrent("Sub/c.zvp");

    menu.rescanPresets();
    EXPECT_EQ(listed(), strings({"Sub/c.zvp", "A.zvp", "b.zvp"}));
    EXPECT_EQ(describe(menu.presetMenu),
              "Sub*{c#1*|-}|-|A#2|-|b#3|-|Save as...#1000000|-|" + optionsMenu);

    touchParameter();
    ASSERT_TRUE(processor.presetModified);
    menu.rescanPresets();
    EXPECT_EQ(describe(menu.presetMenu),
              "Sub{c#1|-}|-|A#2|-|b#3|-|Save as...#1000000|-|" + optionsMenu);
}

TEST_F(PresetMenuTest, DeepCurrentPresetTicksOnlyItsOwnFolder)
{
    save("Outer/Inner/deep.zvp");
    makeCurrent("Outer/Inner/deep.zvp");
    menu.rescanPresets();
    EXPECT_EQ(describe(menu.presetMenu),
              "Outer{Inner*{deep#1*|-}|-}|-|Save as...#1000000|-|" + optionsMenu);
}

TEST_F(PresetMenuTest, ChoosingAnEntryLoadsItAndRefreshes)
{
    save("A.zvp");
    save("b.zvp");
    menu.showMenu(owner);
    ASSERT_EQ(dialogs->menusShown, 1);
    EXPECT_EQ(describe(dialogs->shownMenu), describe(menu.presetMenu));

    answer(dialogs->menuAnswer, 2);
    EXPECT_EQ(current(), "b");
    EXPECT_FALSE(processor.presetModified);
    EXPECT_EQ(refreshes, 1);

    menu.showMenu(owner);
    answer(dialogs->menuAnswer, 0); // dismissed
    EXPECT_EQ(current(), "b");
    EXPECT_EQ(refreshes, 1);
}

TEST_F(PresetMenuTest, ChoiceCountsInTheListTheMenuShowedEvenIfTheFolderChangedMeanwhile)
{
    save("b.zvp");
    menu.showMenu(owner);
    save("A.zvp"); // sorts first: id 1 would now name it
    menu.rescanPresetList(true);
    answer(dialogs->menuAnswer, 1);
    EXPECT_EQ(current(), "b");
}

TEST_F(PresetMenuTest, PreviousAndNextWalkTheListWithoutWrapping)
{
    save("b.zvp");
    save("A.zvp");
    save("Sub/c.zvp");

    struct Case
    {
        const char* from;
        int direction;
        const char* expected;
    };
    for (const auto& c : {Case{"A.zvp", -1, "Sub/c"}, Case{"A.zvp", 1, "b"},
                          Case{"Sub/c.zvp", -1, "Sub/c"}, Case{"b.zvp", 1, "b"}})
    {
        makeCurrent(c.from);
        touchParameter(); // the modified flag plays no part
        refreshes = 0;
        if (c.direction < 0)
            menu.selectPrevious();
        else
            menu.selectNext();
        EXPECT_EQ(current(), c.expected) << c.from << " " << c.direction;
        EXPECT_EQ(refreshes, juce::String(c.from) == juce::String(c.expected) + ".zvp" ? 0 : 1);
    }
}

TEST_F(PresetMenuTest, PreviousAndNextDoNothingWhenTheCurrentPresetIsNotListed)
{
    save("A.zvp");
    ASSERT_EQ(current(), "Default Setting");
    menu.selectNext();
    menu.selectPrevious();
    EXPECT_EQ(current(), "Default Setting");
    EXPECT_EQ(refreshes, 0);
}

// A dot in a name is no extension: whatever was typed, the preset ends in ".zvp", is listed and
// is current, so that the arrows reach it.
TEST_F(PresetMenuTest, SaveAsAlwaysWritesAListedPresetFile)
{
    struct Case
    {
        const char* typed;
        const char* written;
        const char* currentAfter;
    };
    for (const auto& c :
         {Case{"Warm", "Warm.zvp", "Warm"}, Case{"Kick v1.2", "Kick v1.2.zvp", "Kick v1.2"},
          Case{"a.b.c", "a.b.c.zvp", "a.b.c"}, Case{".hidden", ".hidden.zvp", ".hidden"},
          Case{"Warm.txt", "Warm.txt.zvp", "Warm.txt"}, Case{"Typed.zvp", "Typed.zvp", "Typed"},
          Case{".zvp", ".zvp.zvp", ".zvp"}, Case{"Sub/Bright", "Sub/Bright.zvp", "Sub/Bright"}})
    {
        SCOPED_TRACE(c.typed);
        folder.getChildFile("Sub").createDirectory();
        menu.menuItemChosen(PresetMenu::saveAsId);
        EXPECT_EQ(dialogs->chooserTitle, "Save preset as...");
        EXPECT_EQ(dialogs->chooserFlags, 134);
        EXPECT_EQ(dialogs->chooserPattern, "*.zvp");
        EXPECT_EQ(dialogs->chooserLocation, folder);
        answer(dialogs->chooserAnswer, inFolder(c.typed));
        EXPECT_TRUE(inFolder(c.written).existsAsFile());
        EXPECT_EQ(current(), c.currentAfter);
        menu.rescanPresetList();
        EXPECT_GE(menu.indexOfCurrent(), 0) << "listed";
    }
    EXPECT_EQ(listed(), strings({"Sub/Bright.zvp", ".hidden.zvp", ".zvp.zvp", "a.b.c.zvp",
                                 "Kick v1.2.zvp", "Typed.zvp", "Warm.txt.zvp", "Warm.zvp"}));
    EXPECT_TRUE(dialogs->replaceQuestions.isEmpty());
    EXPECT_EQ(refreshes, 8);

    // The replace question is about the file the name becomes.
    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, inFolder("Kick v1.2"));
    ASSERT_EQ(dialogs->replaceQuestions.size(), 1);
    EXPECT_EQ(dialogs->replaceQuestions[0], inFolder("Kick v1.2.zvp"));
}

TEST_F(PresetMenuTest, SaveOutsideThePresetFolderKeepsTheCurrentPreset)
{
    const auto elsewhere = home.getFolder().getChildFile("elsewhere");
    elsewhere.createDirectory();
    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, elsewhere.getChildFile("Loose"));
    EXPECT_TRUE(elsewhere.getChildFile("Loose.zvp").existsAsFile());
    EXPECT_EQ(current(), "Default Setting");

    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, juce::File()); // cancelled
    EXPECT_EQ(refreshes, 2);
}

TEST_F(PresetMenuTest, ExtensionAddedToAnExistingPresetAsksAgainForTheFinalName)
{
    const auto warm = save("Warm.zvp");
    const auto before = contentOf(warm);
    touchParameter();

    // Declined: the preset stays as it was.
    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, folder.getChildFile("Warm"));
    ASSERT_EQ(dialogs->replaceQuestions.size(), 1);
    EXPECT_EQ(dialogs->replaceQuestions[0], warm);
    answer(dialogs->replaceAnswer, false);
    EXPECT_EQ(contentOf(warm), before);
    EXPECT_EQ(current(), "Default Setting");
    EXPECT_EQ(refreshes, 1);

    // Confirmed: replaced and current.
    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, folder.getChildFile("Warm"));
    answer(dialogs->replaceAnswer, true);
    EXPECT_NE(contentOf(warm), before);
    EXPECT_EQ(current(), "Warm");

    // Typed with its extension: the chooser has already asked, so no second question.
    menu.menuItemChosen(PresetMenu::saveAsId);
    answer(dialogs->chooserAnswer, warm);
    EXPECT_EQ(dialogs->replaceQuestions.size(), 2);
}

// A refused folder is answered with the reason; a cancelled chooser says nothing.
TEST_F(PresetMenuTest, PresetFolderChoiceRefusesHomeAndRootSayingWhy)
{
    const auto chosen = home.getFolder().getChildFile("My Presets");
    chosen.createDirectory();
    struct Case
    {
        juce::File answer;
        juce::File expectedFolder;
        const char* reason; // a part of the message, or none
    };
    const auto fresh = folder;
    for (const auto& c :
         {Case{juce::File(), fresh, nullptr}, Case{home.getFolder(), fresh, "home folder"},
          Case{juce::File("/"), fresh, "top-level folder"}, Case{chosen, chosen, nullptr}})
    {
        dialogs->refusals.clear();
        menu.menuItemChosen(PresetMenu::setPresetFolderId);
        EXPECT_EQ(dialogs->chooserTitle, "Set preset folder");
        EXPECT_EQ(dialogs->chooserFlags, 9);
        EXPECT_EQ(dialogs->chooserPattern, "");
        answer(dialogs->chooserAnswer, c.answer);
        EXPECT_EQ(juce::File(processor.getPresetFolder()), c.expectedFolder)
            << c.answer.getFullPathName();
        if (c.reason == nullptr)
        {
            EXPECT_TRUE(dialogs->refusals.isEmpty()) << c.answer.getFullPathName();
        }
        else
        {
            ASSERT_EQ(dialogs->refusals.size(), 1) << c.answer.getFullPathName();
            EXPECT_TRUE(dialogs->refusals[0].contains(c.reason)) << dialogs->refusals[0];
        }
    }
    EXPECT_EQ(refreshes, 4);
}

TEST_F(PresetMenuTest, SetAsDefaultWritesTheDefaultPresetWithoutMakingItCurrent)
{
    save("A.zvp");
    makeCurrent("A.zvp");
    menu.menuItemChosen(PresetMenu::setAsDefaultId);
    EXPECT_TRUE(folder.getChildFile("Default Setting.zvp").existsAsFile());
    EXPECT_EQ(current(), "A");
    // The bar lists the folder again: a new file may change where previous and next lead.
    EXPECT_EQ(refreshes, 1);
    menu.rescanPresetList();
    EXPECT_EQ(listed(), strings({"A.zvp", "Default Setting.zvp"}));
}

// Files that already hold the factory content need no question; the user's own changes are
// replaced only when the one question for all of them says so.
TEST_F(PresetMenuTest, FactoryRestoreAsksOnceBeforeReplacingTheUsersChanges)
{
    using Answer = zv::xq::PresetDialogs::FactoryRestore;
    zv::test::TestProcessor plugin;
    plugin.setPresetFolder(folder.getFullPathName());
    plugin.factoryPresetFolder = home.getFolder().getChildFile("Factory");
    PresetMenu factoryMenu{plugin, owner, [this] { ++refreshes; }};
    auto scripted = std::make_unique<ScriptedPresetDialogs>();
    const auto asked = scripted->record;
    factoryMenu.setDialogs(std::move(scripted));

    plugin.setPlain(zv::xq::corvane::v1::satDrive, 50.0f);
    for (const char* name : {"Same.zvp", "Changed.zvp", "Also changed.zvp", "Missing.zvp"})
        ASSERT_TRUE(plugin.savePreset(
            plugin.factoryPresetFolder.getChildFile(name).getFullPathName(), false));
    ASSERT_TRUE(
        plugin.factoryPresetFolder.getChildFile("Same.zvp").copyFileTo(inFolder("Same.zvp")));
    plugin.setPlain(zv::xq::corvane::v1::satDrive, 20.0f);
    ASSERT_TRUE(plugin.savePreset(inFolder("Changed.zvp").getFullPathName(), false));
    ASSERT_TRUE(plugin.savePreset(inFolder("Also changed.zvp").getFullPathName(), false));
    const auto mine = contentOf(inFolder("Changed.zvp"));
    const auto factory = contentOf(plugin.factoryPresetFolder.getChildFile("Changed.zvp"));

    struct Step
    {
        Answer answer;
        bool missingRestored, changedReplaced;
        int refreshesAfter;
    };
    for (const auto& step :
         {Step{Answer::cancel, false, false, 0}, Step{Answer::keepChanged, true, false, 1},
          Step{Answer::replaceChanged, true, true, 2}})
    {
        SCOPED_TRACE(static_cast<int>(step.answer));
        factoryMenu.menuItemChosen(PresetMenu::restoreFactoryPresetsId);
        ASSERT_EQ(asked->factoryQuestions.size(), 1);
        EXPECT_EQ(asked->factoryQuestions[0], 2);
        EXPECT_EQ(contentOf(inFolder("Changed.zvp")), mine) << "nothing before the answer";
        answer(asked->factoryAnswer, step.answer);
        asked->factoryQuestions.clear();
        EXPECT_EQ(inFolder("Missing.zvp").existsAsFile(), step.missingRestored);
        EXPECT_EQ(contentOf(inFolder("Changed.zvp")), step.changedReplaced ? factory : mine);
        EXPECT_EQ(contentOf(inFolder("Also changed.zvp")), step.changedReplaced ? factory : mine);
        EXPECT_EQ(refreshes, step.refreshesAfter);
    }

    // Nothing of the user's left to replace: restored without a question.
    ASSERT_TRUE(inFolder("Missing.zvp").deleteFile());
    factoryMenu.menuItemChosen(PresetMenu::restoreFactoryPresetsId);
    EXPECT_TRUE(asked->factoryQuestions.isEmpty());
    EXPECT_TRUE(inFolder("Missing.zvp").existsAsFile());
    EXPECT_EQ(refreshes, 3);
}

TEST_F(PresetMenuTest, AnswersArrivingAfterTheOwnerIsGoneAreDropped)
{
    auto closing = std::make_unique<juce::Component>();
    PresetMenu closingMenu(processor, *closing, [this] { ++refreshes; });
    auto scripted = std::make_unique<ScriptedPresetDialogs>();
    auto record = scripted->record;
    closingMenu.setDialogs(std::move(scripted));

    closingMenu.showMenu(*closing);
    closingMenu.menuItemChosen(PresetMenu::saveAsId);
    closing.reset();
    answer(record->menuAnswer, PresetMenu::setAsDefaultId);
    answer(record->chooserAnswer, folder.getChildFile("Late"));
    EXPECT_FALSE(folder.getChildFile("Late.zvp").exists());
    EXPECT_FALSE(folder.getChildFile("Default Setting.zvp").exists());
    EXPECT_EQ(refreshes, 0);
}

TEST_F(PresetMenuTest, ListIsKeptWhileNoFolderChangedAndReadAgainWhenOneDid)
{
    save("Sub/c.zvp");
    save("A.zvp");
    const auto sub = folder.getChildFile("Sub");
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    auto age = [&]
    {
        ASSERT_TRUE(folder.setLastModificationTime(anHourAgo));
        ASSERT_TRUE(sub.setLastModificationTime(anHourAgo));
    };
    age();
    menu.rescanPresetList();
    ASSERT_EQ(listed(), strings({"Sub/c.zvp", "A.zvp"}));

    // A file slipped in with the folder's time put back: the kept list is what a refresh sees...
    save("B.zvp");
    age();
    menu.rescanPresetList();
    EXPECT_EQ(listed(), strings({"Sub/c.zvp", "A.zvp"}));
    // ...while a click reads the folder afresh,
    menu.rescanPresetList(true);
    EXPECT_EQ(listed(), strings({"Sub/c.zvp", "A.zvp", "B.zvp"}));

    // and a change in any listed folder is seen by the next refresh.
    age();
    menu.rescanPresetList();
    save("Sub/d.zvp");
    menu.rescanPresetList();
    EXPECT_EQ(listed(), strings({"Sub/c.zvp", "Sub/d.zvp", "A.zvp", "B.zvp"}));
    ASSERT_TRUE(folder.getChildFile("A.zvp").moveFileTo(folder.getChildFile("Z.zvp")));
    menu.rescanPresetList();
    EXPECT_EQ(listed(), strings({"Sub/c.zvp", "Sub/d.zvp", "B.zvp", "Z.zvp"}));
}

// A user's library kept elsewhere and linked in is listed like any folder; only a link that
// leads back into a folder being listed (a loop) is skipped.
TEST_F(PresetMenuTest, LinkedFoldersAreListedAndOnlyLoopsAreSkipped)
{
    save("Sub/c.zvp");
    save("A.zvp");
    const auto library = home.getFolder().getChildFile("elsewhere/Library");
    ASSERT_TRUE(library.getChildFile("Deep").createDirectory());
    ASSERT_TRUE(processor.savePreset(library.getChildFile("x.zvp").getFullPathName(), false));
    ASSERT_TRUE(processor.savePreset(library.getChildFile("Deep/y.zvp").getFullPathName(), false));

    const auto link = [&](const juce::String& target, const juce::String& name)
    { ASSERT_EQ(::symlink(target.toRawUTF8(), inFolder(name).getFullPathName().toRawUTF8()), 0); };
    link(library.getFullPathName(), "Linked");
    link("..", "Sub/up");                           // back to the preset folder
    link(".", "self");                              // to itself
    link(folder.getFullPathName(), "Sub/absolute"); // back, by another spelling
    link("../..", "Sub/outside");                   // a folder holding the preset folder
    link("/", "Everything");                        // the same, from the top
    // Back into the preset folder from inside the linked library: a loop through two links.
    ASSERT_EQ(::symlink(folder.getFullPathName().toRawUTF8(),
                        library.getChildFile("Deep/home").getFullPathName().toRawUTF8()),
              0);
    // A link to a preset file is a preset like any other.
    link("A.zvp", "Alias.zvp");

    menu.rescanPresets();
    EXPECT_EQ(listed(),
              strings({"Linked/Deep/y.zvp", "Linked/x.zvp", "Sub/c.zvp", "A.zvp", "Alias.zvp"}));
    EXPECT_EQ(describe(menu.presetMenu), "Linked{Deep{y#1|-}|-|x#2|-}|-|Sub{c#3|-}|-|A#4|-|"
                                         "Alias#5|-|Save as...#1000000|-|" +
                                             optionsMenu);

    // A preset from the linked folder loads and steps like any other.
    menu.menuItemChosen(2);
    EXPECT_EQ(current(), "Linked/x");
    menu.selectPrevious();
    EXPECT_EQ(current(), "Linked/Deep/y");
}

TEST_F(PresetMenuTest, FolderDepthIsBounded)
{
    juce::String path;
    for (int depth = 0; depth <= PresetMenu::maxFolderDepth; ++depth)
        path += "d" + juce::String(depth) + "/";
    save(path + "deepest.zvp");
    save("d0/shallow.zvp");
    menu.rescanPresets();
    EXPECT_EQ(listed(), strings({"d0/shallow.zvp"}));
}

// A link to a whole file system's worth of folders is listed only as far as the scan's budget
// goes, so that the window never waits long for it; what was read before stays listed, and the
// menu says that the list is not complete.
TEST_F(PresetMenuTest, ListingOfAHugeTreeStopsAtItsBudgetAndSaysSo)
{
    save("A.zvp");
    save("Sub/c.zvp");
    ASSERT_EQ(::symlink("/usr", inFolder("Everything").getFullPathName().toRawUTF8()), 0);

    menu.rescanPresets();
    EXPECT_TRUE(menu.presetFiles.contains(inFolder("A.zvp")));
    EXPECT_TRUE(describe(menu.presetMenu)
                    .endsWith("|A#" + juce::String(menu.presetFiles.size()) + "|-|" +
                              PresetMenu::incompleteListText + "#" +
                              juce::String(PresetMenu::incompleteListId) +
                              "|-|Save as...#1000000|-|" + optionsMenu))
        << describe(menu.presetMenu);
}

TEST_F(PresetMenuTest, NamesFromTheDiskAreShownSafely)
{
    const juce::String longName = juce::String::repeatedString("Long", 60);
    for (const auto& name : {juce::String("&Bass"), juce::String("-Lead"), juce::String("~Home"),
                             juce::String("Two\nLines"), longName})
        save(name + ".zvp");
    save("&Folder/x.zvp");
    // Not UTF-8: no juce::File or preset name can hold it, so it is not offered.
    {
        const std::string raw = folder.getFullPathName().toStdString() + "/bad\xff.zvp";
        std::FILE* f = std::fopen(raw.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // A pipe would block whoever reads it.
    ASSERT_EQ(::mkfifo(folder.getChildFile("pipe.zvp").getFullPathName().toRawUTF8(), 0600), 0);

    menu.rescanPresets();
    EXPECT_EQ(listed(), strings({"&Folder/x.zvp", "&Bass.zvp", "-Lead.zvp", longName + ".zvp",
                                 "Two\nLines.zvp", "~Home.zvp"}));
    for (const auto& file : menu.presetFiles)
        EXPECT_TRUE(file.existsAsFile() && file.isAChildOf(folder)) << file.getFullPathName();

    const auto cut =
        longName.substring(0, PresetMenu::maxLabelLength - 1) + juce::String::charToString(0x2026);
    EXPECT_EQ(describe(menu.presetMenu), "&Folder{x#1|-}|-|&Bass#2|-|-Lead#3|-|" + cut +
                                             "#4|-|Two Lines#5|-|~Home#6|-|"
                                             "Save as...#1000000|-|" +
                                             optionsMenu);

    // Each of them loads from where it lies.
    for (int id = 1; id <= menu.presetFiles.size(); ++id)
    {
        menu.menuItemChosen(id);
        EXPECT_EQ(current() + ".zvp", menu.presetFiles[id - 1].getRelativePathFrom(folder));
    }
}

TEST_F(PresetMenuTest, LabelsKeepShortTextAndCutLongText)
{
    EXPECT_EQ(PresetMenu::makeLabel("A & B"), "A & B");
    EXPECT_EQ(PresetMenu::makeLabel("tab\there"), "tab here");
    const auto label = PresetMenu::makeLabel(juce::String::repeatedString("x", 500));
    EXPECT_EQ(label.length(), PresetMenu::maxLabelLength);
    EXPECT_TRUE(label.endsWith(juce::String::charToString(0x2026)));
}

} // namespace
