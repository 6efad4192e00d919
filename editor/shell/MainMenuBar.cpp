#include "editor/shell/MainMenuBar.h"

#include "editor/look/Palette.h"
#include "editor/shell/IMainComponent.h"
#include "editor/shell/MakerLinks.h"
#include "editor/shell/Shapes.h"

#include "BinaryData.h"

#include <cstdio>
#include <functional>
#include <utility>

namespace zv::xq
{
namespace
{
constexpr int buttonHeight = 16;
constexpr int itemMargin = 4;
const juce::String settingsFileName{"settings"};

void setPicture(juce::ImageButton& button, const void* data, int size)
{
    const auto image = juce::ImageCache::getFromMemory(data, size);
    const auto none = juce::Colours::transparentBlack;
    button.setImages(false, true, true, image, 1.0f, none, {}, 1.0f, none, {}, 1.0f, none, 0.0f);
}

// Inside the bar, so that the width follows the font the bar's buttons are drawn in.
void fitWidthToText(juce::TextButton& button)
{
    button.setSize(18, buttonHeight);
    button.changeWidthToFitText(buttonHeight);
}

// Calls back once the component has been on screen for a few looks in a row: in a window that is
// visible and not minimised. The window's own first steps (its size fitted to the display, its
// first paint) come first, and a window only flashed asks for nothing. It looks from a timer
// rather than listening to the component's parents: such a listener on the window of JUCE's LV2
// UI left it undrawn in JUCE's own LV2 host.
class FirstTimeOnScreen : public juce::Timer
{
public:
    static constexpr int lookEveryMs = 100;
    static constexpr int looksInARow = 3;

    FirstTimeOnScreen(juce::Component& component_, std::function<void()> callback_)
        : component(component_), callback(std::move(callback_))
    {
        startTimer(lookEveryMs);
    }

    void timerCallback() override
    {
        looksOnScreen = component.isShowing() ? looksOnScreen + 1 : 0;
        if (looksOnScreen < looksInARow)
            return;
        stopTimer();
        callback();
    }

private:
    juce::Component& component;
    std::function<void()> callback;
    int looksOnScreen = 0;
};
} // namespace

MainMenuBar::MainMenuBar(IPlugin& plugin_, IMainComponent* mainComponent,
                         UpdateCheck::Check fetchUpdate)
    : plugin(plugin_), infoMenu(mainComponent), presets(plugin_, *this, [this] { refreshState(); })
{
    infoMenu.setMouseCursor(juce::MouseCursor::PointingHandCursor);

    const juce::Colour white(colours::white);

    setPicture(undoButton, BinaryData::undo_png, BinaryData::undo_pngSize);
    undoButton.setSize(buttonHeight, buttonHeight);
    undoButton.setWantsKeyboardFocus(false);
    undoButton.onClick = [this] { plugin.undo(); };
    addAndMakeVisible(undoButton);

    setPicture(redoButton, BinaryData::redo_png, BinaryData::redo_pngSize);
    redoButton.setSize(buttonHeight, buttonHeight);
    redoButton.setWantsKeyboardFocus(false);
    redoButton.onClick = [this] { plugin.redo(); };
    addAndMakeVisible(redoButton);

    abButton.setButtonText("A | B");
    abButton.setWantsKeyboardFocus(false);
    abButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    abButton.setColour(juce::TextButton::textColourOffId, white);
    addAndMakeVisible(abButton);
    fitWidthToText(abButton);
    abButton.onClick = [this] { plugin.swapABState(); };

    abCopyButton.setButtonText("Copy");
    abCopyButton.setWantsKeyboardFocus(false);
    abCopyButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    abCopyButton.setColour(juce::TextButton::textColourOffId, white);
    addAndMakeVisible(abCopyButton);
    fitWidthToText(abCopyButton);
    abCopyButton.onClick = [this] { plugin.copyStateToOther(); };

    const Shapes::LeftArrow leftArrow;
    presetPrevButton.setImages(&leftArrow);
    presetPrevButton.setSize(26, buttonHeight);
    presetPrevButton.setWantsKeyboardFocus(false);
    presetPrevButton.onClick = [this] { presets.selectPrevious(); };
    addAndMakeVisible(presetPrevButton);

    presetButton.setButtonText("PRESET 1");
    presetButton.setSize(128, buttonHeight);
    presetButton.setWantsKeyboardFocus(false);
    presetButton.onClick = [this] { presets.showMenu(presetButton); };
    addAndMakeVisible(presetButton);

    const Shapes::RightArrow rightArrow;
    presetNextButton.setImages(&rightArrow);
    presetNextButton.setSize(26, buttonHeight);
    presetNextButton.setWantsKeyboardFocus(false);
    presetNextButton.onClick = [this] { presets.selectNext(); };
    addAndMakeVisible(presetNextButton);

    infoMenu.setName("info menu");
    infoMenu.setSize(buttonHeight, buttonHeight);
    infoMenu.setCaption("i");
    buildInfoMenu(mainComponent);
    addAndMakeVisible(infoMenu);

    updateButton.setSize(buttonHeight, buttonHeight);
    updateButton.setButtonText(juce::translate("Update available"));
    updateButton.onClick = [this] { runUpdateCheckOfParent(); };
    setPicture(updateButton, BinaryData::update_png, BinaryData::update_pngSize);
    addChildComponent(updateButton);

    // The check starts once the window is on screen: an editor that is made and never shown
    // (JUCE's LV2 helper writing the plug-in's description at build time, a host measuring the
    // window) asks no server and stores nothing. Until then the last answer stands.
    updateButton.setVisible(plugin.isUpdateAvailable());
    firstTimeOnScreen =
        std::make_unique<FirstTimeOnScreen>(*this, [this, fetch = std::move(fetchUpdate)]() mutable
                                            { startUpdateCheck(std::move(fetch)); });

    plugin.addPluginListener(this);
    plugin.addChangeListener(this);
    plugin.getUndoHistoryBroadcaster().addChangeListener(this);

    refreshState();

    for (auto* item : std::initializer_list<juce::Component*>{
             &undoButton, &redoButton, &abButton, &abCopyButton, &presetPrevButton, &presetButton,
             &presetNextButton, &updateButton, &infoMenu})
        addItem(-1, item, item == &updateButton ? updateButton.isVisible() : true, false);

    setSize(128, 32);
}

MainMenuBar::~MainMenuBar()
{
    plugin.removePluginListener(this);
    plugin.removeChangeListener(this);
    plugin.getUndoHistoryBroadcaster().removeChangeListener(this);
    // A change message still queued would be delivered into the plug-in's broadcasters, which
    // the host may delete on another thread once the window is gone: delivered now instead, to
    // no one, it leaves nothing to deliver.
    plugin.dispatchPendingMessages();
    plugin.getUndoHistoryBroadcaster().dispatchPendingMessages();
    juce::PopupMenu::dismissAllActiveMenus();
    if (updateCheckTask != nullptr)
        updateCheckTask->abandon();
}

std::optional<std::time_t> MainMenuBar::readLocalTime(const juce::String& text)
{
    std::tm local = {};
    if (std::sscanf(text.toRawUTF8(), "%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) != 6)
        return std::nullopt;
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    local.tm_isdst = -1;
    const auto time = std::mktime(&local);
    if (time == static_cast<std::time_t>(-1))
        return std::nullopt;
    return time;
}

bool MainMenuBar::isUpdateCheckDue(const juce::String& lastUpdateCheck, std::time_t now)
{
    const auto last = readLocalTime(lastUpdateCheck);
    return !last.has_value() || *last + updateCheckIntervalSeconds <= now;
}

bool MainMenuBar::isUpdateRetryDue(const juce::String& lastUpdateAttempt, std::time_t now)
{
    const auto last = readLocalTime(lastUpdateAttempt);
    return !last.has_value() || *last + updateRetryIntervalSeconds <= now;
}

void MainMenuBar::startUpdateCheck(UpdateCheck::Check fetchUpdate)
{
    auto& settings = plugin.getPropertiesFile(settingsFileName, SettingsClient::allUsers);
    const auto now = std::time(nullptr);
    if (!isUpdateCheckDue(settings.getValue("lastupdatecheck", "2000-01-01 00:00:00"), now) ||
        !isUpdateRetryDue(settings.getValue("lastupdateattempt"), now))
    {
        updateButton.setVisible(plugin.isUpdateAvailable());
        return;
    }

    // An attempt counts when it starts: a window closed before the answer, or a failed fetch,
    // does not make the next opening ask again.
    plugin.setValue("lastupdateattempt",
                    UpdateCheck::timeText(juce::Time(static_cast<juce::int64>(now) * 1000)),
                    settingsFileName, SettingsClient::allUsers);

    if (!fetchUpdate)
        fetchUpdate = plugin.makeDetachedCheck();
    // The fetch can take the whole time limit: never on the message thread, and never waited
    // for. The button shows once the answer is back, unless the bar is gone by then.
    updateCheckTask =
        UpdateCheckTask::start(std::move(fetchUpdate), [this](UpdateCheck::Answer answer)
                               { updateButton.setVisible(answer.available); });
}

bool MainMenuBar::startupCheckWaitsForTheScreen() const
{
    return firstTimeOnScreen->isTimerRunning();
}

void MainMenuBar::runUpdateCheckOfParent()
{
    if (auto* mainComponent = dynamic_cast<IMainComponent*>(getParentComponent()))
        mainComponent->runUpdateCheck();
}

void MainMenuBar::addItem(int index, juce::Component* component, bool visible, bool relayout)
{
    if (component == nullptr)
        return;
    if (index < 0 || index >= items.size())
        items.add(component);
    else
        items.insert(index, component);
    addChildComponent(component);
    component->setVisible(visible);
    if (relayout)
        resized();
}

juce::String MainMenuBar::captionOf(const juce::String& presetName)
{
    return presetName.fromLastOccurrenceOf("/", false, false);
}

void MainMenuBar::refreshState()
{
    // Never with the plug-in's lock held: every host state call would wait for the disk.
    if (!plugin.stateLock.isHeldByCurrentThread())
        presets.rescanPresetList();
    refreshButtons();
}

bool MainMenuBar::refreshButtons(bool waitForState)
{
    bool modified = false, canUndo = false, canRedo = false;
    int ab = 0;
    juce::String current;
    {
        // One short hold, for one consistent picture of the state.
        std::unique_lock<StateLock> hold(plugin.stateLock, std::defer_lock);
        if (waitForState)
            hold.lock();
        else if (!hold.try_lock())
            return false;
        modified = plugin.presetModified;
        current = plugin.getCurrentPresetName();
        canUndo = plugin.canUndo();
        canRedo = plugin.canRedo();
        ab = plugin.abState;
    }

    const juce::ScopedLock scopedLock(lock);
    lastRefresh = juce::Time::getMillisecondCounter();

    const auto caption = captionOf(current);
    presetButton.setButtonText(PresetMenu::makeLabel(caption));
    presetButton.setColour(juce::TextButton::textColourOffId,
                           juce::Colour(modified ? colours::dimmedWhite : colours::white));

    // Lit only when a click would load something: by the current file's place in the list, as
    // the same name may sit in several folders.
    presetPrevButton.setEnabled(presets.canStep(-1, current));
    presetNextButton.setEnabled(presets.canStep(1, current));

    undoButton.setEnabled(canUndo);
    redoButton.setEnabled(canRedo);

    abCopyButton.setEnabled(ab != 0);
    abButton.setName(juce::String("button a b") + (ab == 1 ? ";A" : ab == 2 ? ";B" : ""));
    abButton.repaint();
    return true;
}

void MainMenuBar::buildInfoMenu(IMainComponent* mainComponent)
{
    infoMenu.clearItems();
    infoMenu.addText("v" + plugin.currentVersion);
    juce::Component::SafePointer<IMainComponent> target(mainComponent);
    infoMenu.addAction(juce::String::fromUTF8("Check for Updates\xe2\x80\xa6"),
                       [target]
                       {
                           if (auto* component = target.getComponent())
                               component->runUpdateCheck();
                       });
    infoMenu.addLink("Website", MakerLinks::getWebsite());
    infoMenu.addLink("Manual",
                     MakerLinks::getManual(plugin.getMakerDataFolder(), plugin.getName()));
}

void MainMenuBar::pluginStateLoaded()
{
    requestRefresh();
}

void MainMenuBar::pluginStateFlagsChanged()
{
    requestRefresh();
}

void MainMenuBar::requestRefresh()
{
    if (!refreshRequested.exchange(true))
        triggerAsyncUpdate();
}

void MainMenuBar::handleAsyncUpdate()
{
    cancelPendingUpdate();
    const auto sinceLast = juce::Time::getMillisecondCounter() - lastRefresh;
    if (sinceLast < static_cast<juce::uint32>(refreshIntervalMs))
        startTimer(refreshIntervalMs - static_cast<int>(sinceLast));
    else
        timerCallback();
}

void MainMenuBar::timerCallback()
{
    // Cleared first: a change during the refresh asks for the next one.
    refreshRequested = false;
    // A host thread that holds the state (restoring it) is not waited for: the refresh comes
    // again one interval later.
    if (refreshButtons(false))
    {
        stopTimer();
    }
    else
    {
        refreshRequested = true;
        startTimer(refreshIntervalMs);
    }
}

void MainMenuBar::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &plugin)
    {
        buildInfoMenu(dynamic_cast<IMainComponent*>(getParentComponent()));
        if (auto* top = getTopLevelComponent())
            top->repaint();
    }
    else if (source == &plugin.getUndoHistoryBroadcaster())
    {
        requestRefresh();
    }
}

void MainMenuBar::paint(juce::Graphics& g)
{
    g.setColour(juce::Colour(colours::transparentBlack).withAlpha(static_cast<juce::uint8>(0x4c)));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(getWidth() + 2),
                           static_cast<float>(getHeight()), 2.0f);
}

void MainMenuBar::resized()
{
    juce::FlexBox flex;
    flex.flexDirection = juce::FlexBox::Direction::row;
    flex.flexWrap = juce::FlexBox::Wrap::noWrap;
    flex.alignContent = juce::FlexBox::AlignContent::center;
    flex.alignItems = juce::FlexBox::AlignItems::center;
    flex.justifyContent = juce::FlexBox::JustifyContent::flexEnd;

    for (auto* item : items)
        flex.items.add(juce::FlexItem(*item)
                           .withFlex(0.0f, 0.0f, static_cast<float>(item->getWidth()))
                           .withHeight(static_cast<float>(item->getHeight()))
                           .withMargin(juce::FlexItem::Margin(static_cast<float>(itemMargin))));

    flex.performLayout(
        juce::Rectangle<float>(static_cast<float>(itemMargin), 0.0f,
                               static_cast<float>(juce::jmax(0, getWidth() - 2 * itemMargin)),
                               static_cast<float>(juce::jmax(0, getHeight()))));
}

} // namespace zv::xq
