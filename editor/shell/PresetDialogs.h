// The preset menu's popup menu, file choosers and question box. All of them are asynchronous:
// a modal loop inside a host is fragile, and the editor may be closed while one is open, so
// every answer arrives through a callback that its caller guards. Tests replace this class
// to answer without a window.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zv::xq
{

class PresetDialogs
{
public:
    PresetDialogs();
    virtual ~PresetDialogs();

    // Shows the menu attached to target; done gets the chosen id, 0 when dismissed.
    virtual void showMenu(const juce::PopupMenu& menu, juce::Component& target,
                          std::function<void(int)> done);
    // A native file chooser with JUCE's FileBrowserComponent flags; done gets the chosen file
    // or folder, or a default juce::File when cancelled.
    virtual void chooseFile(const juce::String& title, const juce::File& initialLocation,
                            const juce::String& pattern, int flags,
                            std::function<void(const juce::File&)> done);
    // Asks whether an existing file may be replaced; done gets the answer.
    virtual void confirmReplace(const juce::File& file, std::function<void(bool)> done);
    enum class FactoryRestore
    {
        replaceChanged,
        keepChanged,
        cancel
    };
    // Asks once, before the factory presets are restored, what becomes of the changedFiles
    // presets that differ from the factory versions that would replace them.
    virtual void confirmFactoryRestore(int changedFiles, std::function<void(FactoryRestore)> done);
    // Tells why a choice was not taken.
    virtual void explainRefusal(const juce::String& title, const juce::String& message);

private:
    // Kept alive while it is open; deleting it closes it without calling back.
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE(PresetDialogs)
};

} // namespace zv::xq
