#include "editor/shell/PluginEditor.h"

#include "core/SettingsClient.h"
#include "editor/look/LookAndFeel_Global.h"

#include <algorithm>
#include <cmath>

namespace zv::xq
{

PluginEditor::PluginEditor(IPlugin& plugin_) : juce::AudioProcessorEditor(plugin_), plugin(plugin_)
{
    // Every opening gets a look and feel of its own; it stays alive until JUCE shuts down, as
    // components elsewhere may still refer to the desktop's default.
    auto* lookAndFeel = new LookAndFeel_Global();
    juce::Desktop::getInstance().setDefaultLookAndFeel(lookAndFeel);
    setLookAndFeel(lookAndFeel);
}

PluginEditor::~PluginEditor()
{
    // Only a width the window was given after it opened is the user's: an editor made and never
    // shown (JUCE's LV2 helper at build time) leaves the settings as they are.
    if (mainComponent != nullptr && getWidth() != openingWidth)
        plugin.setValue(widthKey, getWidth(), settingsFileName, SettingsClient::allUsers);
    mainComponent.reset();
}

void PluginEditor::paint(juce::Graphics&)
{
}

void PluginEditor::setMainComponent(IMainComponent* component)
{
    mainComponent.reset(component);
    if (component == nullptr)
    {
        resized();
        return;
    }

    addAndMakeVisible(*component);
    designWidth = static_cast<float>(component->getWidth());
    designHeight = static_cast<float>(component->getHeight());
    constrainer.setDesignSize(designWidth, designHeight);
    setConstrainer(&constrainer);
    setResizable(true, true);

    float width = designWidth;
    auto& settings = plugin.getPropertiesFile(settingsFileName, SettingsClient::allUsers);
    if (settings.containsKey(widthKey))
        width = readStoredWidth(settings.getValue(widthKey), constrainer.getMinimumWidth(),
                                constrainer.getMaximumWidth())
                    .value_or(designWidth);

    // A stored width the display cannot hold opens at the largest that it can.
    constrainer.limitToDisplay(false);
    const int opening = std::min(static_cast<int>(width), constrainer.getMaximumWidth());
    setSize(opening, constrainer.heightFor(opening));
    openingWidth = getWidth();
    resized();
    ticksUntilShown = 100;
    startTimer(100);
}

void PluginEditor::timerCallback()
{
    if (isShowing() && getPeer() != nullptr)
    {
        stopTimer();
        fitToDisplay();
    }
    else if (--ticksUntilShown <= 0)
    {
        stopTimer();
    }
}

void PluginEditor::fitToDisplay()
{
    constrainer.limitToDisplay(false);
    if (getWidth() > constrainer.getMaximumWidth())
        setSize(constrainer.getMaximumWidth(),
                constrainer.heightFor(constrainer.getMaximumWidth()));

    // Only the Standalone's window is ours to move; a host places its own.
    auto* window = getTopLevelComponent();
    const auto outer = constrainer.windowOnScreen();
    if (plugin.wrapperType != juce::AudioProcessor::wrapperType_Standalone || window == this ||
        !outer)
        return;
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(*outer))
    {
        const auto inside = outer->constrainedWithin(display->userArea);
        window->setTopLeftPosition(window->getX() + inside.getX() - outer->getX(),
                                   window->getY() + inside.getY() - outer->getY());
    }
}

std::optional<float> PluginEditor::readStoredWidth(const juce::String& stored, int minWidth,
                                                   int maxWidth)
{
    // Digits with at most one decimal point: the widths we write are plain integers.
    const auto text = stored.trim();
    if (!text.containsOnly("0123456789.") || !text.containsAnyOf("0123456789") ||
        text.indexOfChar('.') != text.lastIndexOfChar('.'))
        return std::nullopt;

    const double value = text.getDoubleValue();
    if (!std::isfinite(value) || value <= 0.0 || value < minWidth || value > maxWidth)
        return std::nullopt;
    return static_cast<float>(value);
}

void PluginEditor::resized()
{
    if (mainComponent == nullptr)
        return;

    float scaleX = 1.0f;
    float scaleY = 1.0f;
    if (getWidth() > 0)
    {
        scaleX = static_cast<float>(getWidth()) / designWidth;
        scaleY = static_cast<float>(getHeight()) / designHeight;
    }
    mainComponent->setTransform(juce::AffineTransform::scale(scaleX, scaleY));
    mainComponent->setBounds(0, 0, mainComponent->getWidth(), mainComponent->getHeight());
}

void PluginEditor::childBoundsChanged(juce::Component*)
{
    if (mainComponent == nullptr || mainComponent->getWidth() == 0 ||
        mainComponent->getHeight() == 0)
        return;

    designWidth = static_cast<float>(mainComponent->getWidth());
    designHeight = static_cast<float>(mainComponent->getHeight());
    setResizable(true, true);
    constrainer.setDesignSize(designWidth, designHeight);
    const float ratio = juce::jmax(0.0f, designWidth / designHeight);
    setBounds(getX(), getY(), getWidth(), static_cast<int>(static_cast<float>(getWidth()) / ratio));
    resized();
}

int PluginEditor::getControlParameterIndex(juce::Component& component)
{
    if (mainComponent == nullptr)
        return -1;
    return juce::jmax(-1, mainComponent->getControlParameterIndex(component));
}

} // namespace zv::xq
