/*
 * Provides the base editor behaviour shared by the plug-in's main components. The constructor sets
 * up the menu bar, the soft-bypass button and two overlays that start hidden, then starts a timer
 * that runs every tick in a fixed order: open a new undo transaction unless a mouse button is
 * held, run the subclass's timerTick, then copy the plug-in's soft-bypass flag onto the button and
 * the dimming overlay. runUpdateCheck starts at most one UpdateCheckTask at a time, and
 * showUpdateAnswer receives its result. The layout puts the header bar against the right edge at
 * the logo's height, with the bypass button just to its left.
 */
#include "editor/shell/IMainComponent.h"

#include "BinaryData.h"
#include "core/SettingsClient.h"
#include "editor/look/Palette.h"
#include "editor/shell/MakerLinks.h"

namespace zv::xq
{
namespace
{
constexpr const char* settingsFileName = "settings";
constexpr const char* updateButtonName = "button update";
constexpr int softBypassButtonSize = 22;
constexpr int softBypassGap = 8;
constexpr float logoHeight = 32.0f;

// Wraps an embedded image in a drawable so it can be given to a DrawableButton.
std::unique_ptr<juce::Drawable> imageDrawable(const void* data, int size)
{
    auto drawable = std::make_unique<juce::DrawableImage>();
    drawable->setImage(juce::ImageCache::getFromMemory(data, size));
    return drawable;
}

// Checks every mouse source (mouse, touch or pen) and returns true if any of them has a button
// held.
bool anyMouseSourceButtonDown()
{
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getCurrentModifiers().isAnyMouseButtonDown())
            return true;
    return false;
}
} // namespace

IMainComponent::IMainComponent(IPlugin& plugin_)
    : plugin(plugin_), menuBar(plugin_, this),
      softBypassButton("button soft bypass", juce::DrawableButton::ImageFitted),
      overlay(palette::colour(9).withAlpha(static_cast<juce::uint8>(0xb2))),
      updateOverlay(MakerLinks::getAccountPage())
{
    // These are the default hooks, and tests may replace them after construction.
    fetchUpdate = plugin.makeDetachedCheck();
    showMessageBox =
        [](juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
    { juce::NativeMessageBox::showMessageBoxAsync(icon, title, message, nullptr, nullptr); };
    isAnyMouseButtonDown = anyMouseSourceButtonDown;

    addAndMakeVisible(menuBar);

    addAndMakeVisible(softBypassButton);
    const auto off =
        imageDrawable(BinaryData::soft_bypass_off_png, BinaryData::soft_bypass_off_pngSize);
    const auto on =
        imageDrawable(BinaryData::soft_bypass_on_png, BinaryData::soft_bypass_on_pngSize);
    // Off is the normal image and on is both the pressed and the toggled-on image, so a toggled
    // button keeps showing on.
    softBypassButton.setImages(off.get(), nullptr, on.get(), nullptr, on.get());
    softBypassButton.setColour(juce::DrawableButton::backgroundOnColourId,
                               juce::Colours::transparentBlack);
    softBypassButton.setSize(softBypassButtonSize, softBypassButtonSize);
    // The state flips before onClick runs, so softBypassClicked reads the new value.
    softBypassButton.setClickingTogglesState(true);
    softBypassButton.setWantsKeyboardFocus(false);
    softBypassButton.onClick = [this] { softBypassClicked(); };

    // Both overlays start hidden: the timer shows overlay, and showUpdateAnswer shows
    // updateOverlay.
    addChildComponent(overlay);
    addChildComponent(updateOverlay);

    startTimer(baseTimerIntervalMs);
}

IMainComponent::~IMainComponent()
{
    // Abandons a running check without waiting for it, so the answer callback, which captures
    // this, is not run on a destroyed editor.
    if (updateTask != nullptr)
        updateTask->abandon();
}

// Returns -1 by default, meaning no control maps to a parameter, until a subclass overrides it.
int IMainComponent::getControlParameterIndex(juce::Component&)
{
    return -1;
}

// This is an empty hook for subclasses; it runs after the transaction step and before the bypass
// sync.
void IMainComponent::timerTick()
{
}

void IMainComponent::timerCallback()
{
    // Held buttons mean a drag: its changes stay in the transaction already open.
    if (!isAnyMouseButtonDown || !isAnyMouseButtonDown())
        plugin.beginNewTransaction();

    timerTick();

    // The flag may change without a click (a host restoring its state).
    const bool bypassed = plugin.isSoftBypassed();
    softBypassButton.setToggleState(bypassed, juce::dontSendNotification);
    // The overlay is raised first and then the button above it, so the button stays clickable
    // while the overlay covers the editor.
    overlay.toFront(false);
    overlay.setVisible(bypassed);
    softBypassButton.toFront(false);
}

void IMainComponent::softBypassClicked()
{
    // The button has already flipped; the next tick puts it back from the plug-in.
    if (juce::ModifierKeys::getCurrentModifiers().isAnyModifierKeyDown())
        return;
    plugin.setSoftBypass(softBypassButton.getToggleState());
}

void IMainComponent::paint(juce::Graphics& g)
{
    // Fills the whole editor with the background colour before the children draw.
    g.setColour(palette::colour(5));
    g.fillRect(getLocalBounds());
}

void IMainComponent::paintOverChildren(juce::Graphics& g)
{
    // ImageCache decodes the logo once and serves later paints from its cache.
    const auto logo =
        juce::ImageCache::getFromMemory(BinaryData::logo_png, BinaryData::logo_pngSize);
    if (!logo.isValid())
        return;
    // The width keeps the logo's aspect ratio at a fixed height of 32: a 256×64 image is drawn 128
    // wide.
    const float width = juce::jmax(0.0f, static_cast<float>(logo.getWidth()) * logoHeight /
                                             static_cast<float>(logo.getHeight()));
    // It is drawn after the children so the logo stays above them.
    g.drawImage(logo,
                juce::Rectangle<float>(static_cast<float>(logoPosition.x),
                                       static_cast<float>(logoPosition.y), width, logoHeight),
                juce::RectanglePlacement::fillDestination);
}

juce::Rectangle<int> IMainComponent::getHeaderBarArea() const
{
    // With a width of 800 and menuBarWidth 420, this gives x 380, y 16, size 420×36.
    return {getWidth() - menuBarWidth, logoPosition.y, menuBarWidth, headerHeight};
}

void IMainComponent::resized()
{
    const auto headerBar = getHeaderBarArea();
    menuBar.setBounds(headerBar);

    // The button's right edge sits 8 px left of the bar and is centred vertically: (36 − 22) / 2 =
    // 7, so y is 16 + 7 = 23.
    softBypassButton.setTopLeftPosition(
        headerBar.getX() - softBypassButton.getWidth() - softBypassGap,
        headerBar.getY() + (headerHeight - softBypassButton.getHeight()) / 2);
    softBypassButton.toFront(false);

    overlay.setBounds(getLocalBounds());
    // It is trimmed from the top so the header row stays visible and usable above the notice.
    updateOverlay.setBounds(getLocalBounds().withTrimmedTop(updateOverlayTop));
}

void IMainComponent::runUpdateCheck()
{
    // exchange sets the flag and returns its previous value in one step, so a second request made
    // while a check runs returns here.
    if (updateCheckRunning.exchange(true))
        return;
    updateTask = UpdateCheckTask::start(fetchUpdate,
                                        [this](UpdateAnswer answer)
                                        {
                                            // The flag is cleared before the answer is shown, so a
                                            // check asked for from the shown answer can start.
                                            updateCheckRunning = false;
                                            showUpdateAnswer(answer);
                                        });
}

void IMainComponent::showUpdateAnswer(UpdateAnswer answer)
{
    // The notice is filled from the all-users settings file with the current version, the stored
    // latest version and the release notes.
    if (answer.available)
    {
        updateOverlay.toFront(true);
        auto& settings = plugin.getPropertiesFile(settingsFileName, SettingsClient::allUsers);
        updateOverlay.setUpdate(plugin.currentVersion, settings.getValue("lastversion"),
                                settings.getValue("releasenotes"));
        updateOverlay.setVisible(true);
    }
    else if (showMessageBox)
    {
        // Only runs when the box hook is set: a failed fetch gets a warning, otherwise the user is
        // told they are up to date.
        if (answer.failed)
            showMessageBox(juce::MessageBoxIconType::WarningIcon, "Network issue",
                           "Could not connect to Vandrell's server.");
        else
            showMessageBox(juce::MessageBoxIconType::NoIcon, "No available update",
                           "You are running the latest version of " + plugin.getName() + ".");
    }

    // Finds the menu bar's update button by its name and shows it only when an update is
    // available.
    for (auto* child : menuBar.getChildren())
        if (child->getName() == updateButtonName)
            child->setVisible(answer.available);
}

} // namespace zv::xq
