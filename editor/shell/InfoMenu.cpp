/*
 * Implements a round header button that holds a list of entries and rebuilds them into a popup
 * menu on every click, numbering the ids 1..n. The static menuItemChosen maps the chosen id back
 * to its entry. It opens "file:" links through openDocument, which by default calls documentOpener
 * and falls back to a modal box showing the path. Other links go through openInBrowser, and plain
 * actions are run directly. shellSafeAddress percent-encodes the characters a shell reads. paint
 * draws the circle with either a drawn "i" or the caption text.
 */
#include "editor/shell/InfoMenu.h"

namespace zv::xq
{

InfoMenu::InfoMenu(juce::Component* menuParent_) : menuParent(menuParent_)
{
    // The fallback holds a SafePointer, so it does nothing if the button is gone by the time no
    // opener took the document.
    openDocument = [this](const juce::String& document)
    {
        documentOpener.open(document,
                            [document, button = SafePointer<InfoMenu>(this)]
                            {
                                if (button != nullptr)
                                    button->showLocationOf(document);
                            });
    };
    openInBrowser = [](const juce::URL& address)
    { juce::URL(shellSafeAddress(address.toString(true))).launchInDefaultBrowser(); };
}

InfoMenu::~InfoMenu()
{
    // The box is the editor's: it must not outlive the plug-in's code.
    delete locationBox.getComponent();
}

namespace
{
// JUCE gives a text box four fifths of the box's width, and widens the box to five fourths of a
// custom component's width: an empty one as wide as the path shows the path whole, as far as the
// screen allows.
class LocationBox : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;
    juce::Component pathWidth;
};
} // namespace

std::unique_ptr<juce::AlertWindow> InfoMenu::createLocationBox(const juce::String& document)
{
    // Whether the file exists selects the message: found elsewhere or not installed.
    const auto file = juce::URL(document).getLocalFile();
    const bool exists = file.existsAsFile();
    auto box = std::make_unique<LocationBox>(
        TRANS("Cannot open \"NAME\"").replace("NAME", file.getFileName()),
        exists ? TRANS("No program on this computer opened it. You find it here:")
               : TRANS("It is not installed. It belongs here:"),
        juce::MessageBoxIconType::WarningIcon);
    box->addTextEditor("path", file.getFullPathName());
    // If the editor cannot be found, the box is not widened.
    if (auto* path = box->getTextEditor("path"))
    {
        path->setReadOnly(true);
        path->setCaretVisible(true);
        path->selectAll();
        // Width is the text width plus 16 px: a path 300 px wide gives 316.
        box->pathWidth.setSize(path->getFont().getStringWidth(path->getText()) + 16, 0);
        box->addCustomComponent(&box->pathWidth);
    }
    // The OK button returns 1, and both Return and Escape close the box.
    box->addButton(TRANS("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey),
                   juce::KeyPress(juce::KeyPress::escapeKey));
    return box;
}

void InfoMenu::showLocationOf(const juce::String& document)
{
    // Any earlier box is deleted first, so at most one is open; deleting null does nothing.
    delete locationBox.getComponent();
    // enterModalState deletes the box when dismissed, and the SafePointer then reads null, so the
    // later deletes do nothing.
    auto* box = createLocationBox(document).release();
    locationBox = box;
    box->enterModalState(true, nullptr, true);
    if (auto* path = box->getTextEditor("path"))
    {
        // Focus and selection come after the box is shown, so the user can copy the path straight
        // away.
        path->grabKeyboardFocus();
        path->selectAll();
    }
}

void InfoMenu::setCaption(const juce::String& newCaption)
{
    // Skips the repaint when the caption is unchanged.
    if (caption == newCaption)
        return;
    caption = newCaption;
    repaint();
}

void InfoMenu::clearItems()
{
    items.clear();
}

void InfoMenu::addText(const juce::String& text)
{
    // Text entries are disabled, with no address and no action.
    items.add({text, false, {}, -1, {}});
}

void InfoMenu::addAction(const juce::String& text, std::function<void()> action)
{
    items.add({text, true, {}, -1, std::move(action)});
}

void InfoMenu::addLink(const juce::String& text, const juce::URL& address)
{
    items.add({text, true, address, -1, {}});
}

juce::PopupMenu InfoMenu::buildMenu()
{
    juce::PopupMenu menu;
    for (int i = 0; i < items.size(); ++i)
    {
        auto& item = items.getReference(i);
        // Ids are set to the index plus 1 because PopupMenu reports 0 for a dismissed menu, and 0
        // then matches no entry.
        item.itemId = i + 1;
        // JUCE adds no separator at the top of a menu or after another one.
        if (item.enabled)
            menu.addSeparator();
        menu.addItem(item.itemId, item.text, item.enabled, false);
    }
    return menu;
}

void InfoMenu::mouseDown(const juce::MouseEvent&)
{
    auto* parent = menuParent != nullptr ? menuParent : getParentComponent();
    const auto screen = getScreenPosition();
    const auto options =
        juce::PopupMenu::Options().withParentComponent(parent).withTargetScreenArea(
            {screen.x, screen.y + getHeight(), 0, 0});
    // forComponent passes null instead of the button if the button was deleted before the answer.
    buildMenu().showMenuAsync(options,
                              juce::ModalCallbackFunction::forComponent(menuItemChosen, this));
}

void InfoMenu::menuItemChosen(int result, InfoMenu* button)
{
    if (button == nullptr)
        return;

    for (const auto& item : button->items)
    {
        if (item.itemId != result)
            continue;

        const auto address = item.url.toString(true);
        // A non-empty address takes precedence over the action.
        if (address.isNotEmpty())
        {
            // Always the "file:" form: the desktop's openers take it as a document, never as a
            // program to run.
            if (address.startsWithIgnoreCase("file:"))
            {
                if (button->openDocument)
                    button->openDocument(shellSafeAddress(address));
            }
            else if (button->openInBrowser)
            {
                button->openInBrowser(item.url);
            }
        }
        else if (item.action)
        {
            item.action();
        }
        // Only the first entry with a matching id is used.
        return;
    }
}

juce::String InfoMenu::shellSafeAddress(const juce::String& address)
{
    juce::String safe;
    // Steps through code points; anything other than the four listed characters is copied
    // unchanged.
    for (auto c = address.getCharPointer(); !c.isEmpty(); ++c)
    {
        const auto character = *c;
        // For example, '$' (code 0x24) becomes "%24", and a backslash becomes "%5C" after the hex
        // is upper-cased.
        if (character == '$' || character == '`' || character == '"' || character == '\\')
            safe << '%' << juce::String::toHexString(static_cast<int>(character)).toUpperCase();
        else
            safe << juce::String::charToString(character);
    }
    return safe;
}

void InfoMenu::paint(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(juce::Colours::white);
    g.drawEllipse(0.5f, 0.5f, w - 1.0f, h - 1.0f, 1.5f);

    // The "i" is drawn as two strokes: the dot from 23% to 33% of the height and the stem from 40%
    // to 75%.
    if (caption == "i")
    {
        g.drawLine(w / 2.0f, 0.23f * h, w / 2.0f, 0.33f * h, 1.5f);
        g.drawLine(w / 2.0f, 0.40f * h, w / 2.0f, 0.75f * h, 1.5f);
        return;
    }

    // Any other caption is drawn at 80% of the height, fitted on one line inside a 3 px inset.
    g.setFont(0.8f * h);
    g.drawFittedText(caption, 3, 3, getWidth() - 6, getHeight() - 6, juce::Justification::centred,
                     1);
}

} // namespace zv::xq
