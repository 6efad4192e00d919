// The round information button of the header bar: a list of entries (plain text, actions and
// links) shown as a popup menu when the button is clicked. It knows nothing of what they mean.
#pragma once

#include "editor/shell/DocumentOpener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zv::xq
{

class InfoMenu : public juce::Component
{
public:
    struct Item
    {
        juce::String text;
        bool enabled = false;
        juce::URL url;
        int itemId = -1;
        std::function<void()> action;
    };

    // The menu is drawn inside menuParent, or inside the button's own parent when it is null.
    explicit InfoMenu(juce::Component* menuParent);
    ~InfoMenu() override;

    void setCaption(const juce::String& newCaption);
    void clearItems();
    void addText(const juce::String& text);
    void addAction(const juce::String& text, std::function<void()> action);
    void addLink(const juce::String& text, const juce::URL& address);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    // The menu as it is shown: ids renumbered from 1, a separator before every enabled entry.
    juce::PopupMenu buildMenu();
    // The button may be gone by the time an asynchronous menu answers.
    static void menuItemChosen(int result, InfoMenu* button);

    // The address text handed to the system's openers: JUCE runs a browser through a shell
    // inside double quotes, and xdg-open is a shell script itself; the characters a shell still
    // reads there are percent-encoded.
    static juce::String shellSafeAddress(const juce::String& address);

    // How documents and web pages are opened; tests replace them. Documents go to the desktop's
    // programs through documentOpener; when none takes one, the user is told where it is.
    std::function<void(const juce::String& document)> openDocument;
    std::function<void(const juce::URL& address)> openInBrowser;
    DocumentOpener documentOpener;

    // The box that tells where a document ("file:" address) is, with its path to select and copy.
    static std::unique_ptr<juce::AlertWindow> createLocationBox(const juce::String& document);
    void showLocationOf(const juce::String& document);
    // Open while it shows; closed with the button.
    juce::Component::SafePointer<juce::AlertWindow> locationBox;

    juce::String caption{"?"};
    juce::Array<Item> items;
    juce::Component* menuParent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InfoMenu)
};

} // namespace zv::xq
