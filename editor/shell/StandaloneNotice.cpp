/*
 * Recolours the bar that the Standalone wrapper puts beside the editor. restyleAround defers the
 * work to the message loop, and restyle then looks through the children of the editor's parent for
 * the one holding a Label named "notification", recolouring that child's labels and text buttons.
 */
#include "editor/shell/StandaloneNotice.h"

#include "editor/look/Palette.h"

#include <algorithm>

namespace zv::xq::StandaloneNotice
{

namespace
{
void restyle(juce::Component& windowContent)
{
    for (auto* area : windowContent.getChildren())
    {
        // The wrapper names its bar's label; the bar holds that label and the "Settings..." button.
        const bool isBar = std::any_of(area->getChildren().begin(), area->getChildren().end(),
                                       [](const juce::Component* c) {
                                           return dynamic_cast<const juce::Label*>(c) != nullptr &&
                                                  c->getName() == "notification";
                                       });
        // Only the bar's children change; every other child of the window content, the editor
        // included, keeps its colours.
        if (!isBar)
            continue;
        for (auto* child : area->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*>(child))
                label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
            else if (auto* button = dynamic_cast<juce::TextButton*>(child))
            {
                // Dark text in an outline of the bar's own rule colour.
                button->setColour(juce::TextButton::textColourOffId, juce::Colours::black);
                button->setColour(juce::TextButton::textColourOnId, juce::Colours::black);
                button->setColour(outlineColourId, juce::Colours::darkgoldenrod);
            }
        }
    }
}
} // namespace

void restyleAround(juce::Component& editor)
{
    // The lambda runs later on the message thread; the SafePointer reads null if the editor was
    // deleted before then, and nothing is done.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<juce::Component>(&editor)]
        {
            if (safe != nullptr)
                if (auto* content = safe->getParentComponent())
                    restyle(*content);
        });
}

} // namespace zv::xq::StandaloneNotice
