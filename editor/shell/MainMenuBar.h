// The header bar: undo and redo, the A/B switch and its copy button, the preset browser
// (previous, the preset's name with its menu, next), the update button and the information
// button, kept in step with the plug-in. The look and feel recognises its buttons by this parent.
#pragma once

#include "core/IPlugin.h"
#include "core/UpdateCheckTask.h"
#include "editor/shell/InfoMenu.h"
#include "editor/shell/PresetMenu.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>

namespace zv::xq
{

class IMainComponent;

class MainMenuBar : public juce::Component,
                    public IPlugin::Listener,
                    public juce::ChangeListener,
                    public juce::AsyncUpdater,
                    private juce::Timer
{
public:
    // The start-up check fetches the update list again once the last good fetch is this old,
    // but tries at most once in the second interval, so a server that is down or slow is not
    // asked at every opening.
    static constexpr std::time_t updateCheckIntervalSeconds = 72000;
    static constexpr std::time_t updateRetryIntervalSeconds = 3600;
    // The plug-in's changes (a value written back, a flag, a restored state, the undo history)
    // refresh the buttons at most once in this interval, however many arrive: a host changing
    // the state without pause never keeps the message thread from returning to its loop.
    static constexpr int refreshIntervalMs = 50;

    // fetchUpdate, when given, stands in for the plug-in's update check at start-up (tests). The
    // start-up check runs once the bar has been on screen for a few tenths of a second.
    MainMenuBar(IPlugin& plugin, IMainComponent* mainComponent,
                UpdateCheck::Check fetchUpdate = {});
    ~MainMenuBar() override;

    // Inserts a control that the bar lays out but does not own; an index outside the list
    // appends.
    void addItem(int index, juce::Component* component, bool visible, bool relayout);
    // Every button from the plug-in's state, after listing the preset folder again where it
    // changed: for the window's opening and the user's preset actions only, never for a change
    // of the plug-in's state. The listing runs without the plug-in's lock.
    void refreshState();
    void buildInfoMenu(IMainComponent* mainComponent);

    // Whether the start-up check still waits for the bar to be on screen.
    bool startupCheckWaitsForTheScreen() const;
    // Whether a refresh has been asked for and not yet made (one put off to keep refreshes
    // apart, or one waiting for a host thread to release the state).
    bool isRefreshPending() const noexcept { return refreshRequested.load(); }

    // Whether the start-up check is due at `now`, from the stored "lastupdatecheck" and
    // "lastupdateattempt" (local times); a value that does not read as a date counts as long ago.
    static bool isUpdateCheckDue(const juce::String& lastUpdateCheck, std::time_t now);
    static bool isUpdateRetryDue(const juce::String& lastUpdateAttempt, std::time_t now);
    // The part of a preset name after its last "/".
    static juce::String captionOf(const juce::String& presetName);

    void pluginStateLoaded() override;
    void pluginStateFlagsChanged() override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void handleAsyncUpdate() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    IPlugin& plugin;
    InfoMenu infoMenu;
    juce::ImageButton updateButton{"button update"};
    juce::ImageButton undoButton{"button undo"};
    juce::ImageButton redoButton{"button redo"};
    juce::TextButton abButton{"button a b"};
    juce::TextButton abCopyButton{"button a b copy", "COPY"};
    juce::DrawableButton presetPrevButton{"button preset prev", juce::DrawableButton::ImageFitted};
    juce::TextButton presetButton{"button preset"};
    juce::DrawableButton presetNextButton{"button preset next", juce::DrawableButton::ImageFitted};
    juce::Array<juce::Component*> items;
    // The preset list, its menu and the dialogs behind it.
    PresetMenu presets;
    juce::CriticalSection lock;

private:
    // Any thread: asks for one refresh of the buttons.
    void requestRefresh();
    // The buttons from the plug-in's state and the preset list as it stands; unless told to
    // wait for the state, false and nothing changed while another thread holds it.
    bool refreshButtons(bool waitForState = true);
    void timerCallback() override;
    void startUpdateCheck(UpdateCheck::Check fetchUpdate);
    void runUpdateCheckOfParent();
    static std::optional<std::time_t> readLocalTime(const juce::String& text);

    // Abandoned, never waited for, when the bar goes.
    std::shared_ptr<UpdateCheckTask> updateCheckTask;
    // A refresh was asked for and has not run yet: until it does, further changes post nothing.
    std::atomic<bool> refreshRequested{false};
    juce::uint32 lastRefresh = 0;
    // Starts the start-up check once the bar is on screen.
    std::unique_ptr<juce::Timer> firstTimeOnScreen;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MainMenuBar)
};

} // namespace zv::xq
