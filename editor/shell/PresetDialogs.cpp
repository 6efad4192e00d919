/*
 * Implements the preset menu's dialogs with JUCE's asynchronous popup menu, file chooser and alert
 * boxes. Each method turns the native result into the plain value its caller's callback expects: a
 * menu id, a file, a yes or no, or a FactoryRestore choice.
 */
#include "editor/shell/PresetDialogs.h"

namespace zv::xq
{

PresetDialogs::PresetDialogs() = default;
PresetDialogs::~PresetDialogs() = default;

void PresetDialogs::showMenu(const juce::PopupMenu& menu, juce::Component& target,
                             std::function<void(int)> done)
{
    // The menu window takes its own copy of the items.
    auto shown = menu;
    shown.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&target), std::move(done));
}

void PresetDialogs::chooseFile(const juce::String& title, const juce::File& initialLocation,
                               const juce::String& pattern, int flags,
                               std::function<void(const juce::File&)> done)
{
    // Making a new chooser deletes the previous one, so a chooser still open from an earlier
    // request closes and its callback never runs. The two true arguments ask for the native dialog
    // box and treat file packages as folders.
    chooser =
        std::make_unique<juce::FileChooser>(title, initialLocation, pattern, true, true, nullptr);
    // done is moved into the callback; getResult() is a default juce::File when the user cancels.
    chooser->launchAsync(flags, [done = std::move(done)](const juce::FileChooser& finished)
                         { done(finished.getResult()); });
}

void PresetDialogs::confirmReplace(const juce::File& file, std::function<void(bool)> done)
{
    // Answers 1 for the first button on every platform, native box or not.
    juce::AlertWindow::showOkCancelBox(
        juce::MessageBoxIconType::WarningIcon, TRANS("Replace preset?"),
        TRANS("\"FILE\" already exists. Do you want to replace it?")
            .replace("FILE", file.getFileName()),
        TRANS("Replace"), TRANS("Cancel"), nullptr,
        juce::ModalCallbackFunction::create([done = std::move(done)](int result)
                                            { done(result == 1); }));
}

void PresetDialogs::confirmFactoryRestore(int changedFiles,
                                          std::function<void(FactoryRestore)> done)
{
    // Only the plural text carries COUNT, so only that branch is replaced: 3 gives "3 presets in
    // your preset folder differ...".
    const auto message =
        changedFiles == 1
            ? TRANS("1 preset in your preset folder differs from its factory version. Replace it "
                    "with the factory version, or keep yours and restore only the others?")
            : TRANS("COUNT presets in your preset folder differ from their factory versions. "
                    "Replace them with the factory versions, or keep yours and restore only the "
                    "others?")
                  .replace("COUNT", juce::String(changedFiles));
    // Answers 1 and 2 for the first two buttons, 0 for the third and for Escape.
    juce::AlertWindow::showYesNoCancelBox(
        juce::MessageBoxIconType::WarningIcon, TRANS("Restore factory presets"), message,
        changedFiles == 1 ? TRANS("Replace it") : TRANS("Replace them"), TRANS("Keep mine"),
        TRANS("Cancel"), nullptr,
        juce::ModalCallbackFunction::create(
            [done = std::move(done)](int result)
            {
                // Escape and the Cancel button both arrive as 0 and map to cancel.
                done(result == 1   ? FactoryRestore::replaceChanged
                     : result == 2 ? FactoryRestore::keepChanged
                                   : FactoryRestore::cancel);
            }));
}

void PresetDialogs::explainRefusal(const juce::String& title, const juce::String& message)
{
    // Nothing waits for this box: it has no callback, and the call returns at once.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

} // namespace zv::xq
