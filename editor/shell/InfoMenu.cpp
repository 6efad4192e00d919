#include "editor/shell/InfoMenu.h"

namespace zv::xq
{

InfoMenu::InfoMenu(juce::Component* menuParent_) : menuParent(menuParent_)
{
    openDocument = [](const juce::String& document) { juce::Process::openDocument(document, {}); };
    openInBrowser = [](const juce::URL& address)
    { juce::URL(shellSafeAddress(address.toString(true))).launchInDefaultBrowser(); };
}

void InfoMenu::setCaption(const juce::String& newCaption)
{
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
        if (address.isNotEmpty())
        {
            // The "file:" form makes JUCE hand the path to the desktop's opener as a document:
            // a bare path to an executable file would be run instead.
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
        return;
    }
}

juce::String InfoMenu::shellSafeAddress(const juce::String& address)
{
    juce::String safe;
    for (auto c = address.getCharPointer(); !c.isEmpty(); ++c)
    {
        const auto character = *c;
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

    if (caption == "i")
    {
        g.drawLine(w / 2.0f, 0.23f * h, w / 2.0f, 0.33f * h, 1.5f);
        g.drawLine(w / 2.0f, 0.40f * h, w / 2.0f, 0.75f * h, 1.5f);
        return;
    }

    g.setFont(0.8f * h);
    g.drawFittedText(caption, 3, 3, getWidth() - 6, getHeight() - 6, juce::Justification::centred,
                     1);
}

} // namespace zv::xq
