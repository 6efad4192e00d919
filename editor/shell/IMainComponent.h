// The base of every product's main editor component: the header row (logo, header bar, soft-bypass
// button), the soft-bypass layer, the update notice and a timer that groups undoable changes so
// that one drag is one undo step.
#pragma once

#include "core/IPlugin.h"
#include "editor/shell/MainMenuBar.h"
#include "editor/shell/Overlay.h"
#include "editor/shell/UpdateOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <thread>

namespace zv::xq
{

class IMainComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int headerHeight = 36;
    static constexpr int updateOverlayTop = 56;
    static constexpr int baseTimerIntervalMs = 20;

    // What an update check learned: whether a newer version is known and whether the fetch failed.
    struct UpdateAnswer
    {
        bool available = false;
        bool failed = false;
    };

    explicit IMainComponent(IPlugin& plugin);
    ~IMainComponent() override = 0;

    void timerCallback() override;
    virtual int getControlParameterIndex(juce::Component& component);
    virtual void timerTick();

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<int> getHeaderBarArea() const;

    // Fetches the update list away from the message thread (the fetch may take the connection
    // time-out and the transfer) and shows the answer back on it: the notice, or a message box.
    // A check asked for while one runs is dropped.
    void runUpdateCheck();
    // The message-thread half of the check.
    void showUpdateAnswer(UpdateAnswer answer);
    bool isUpdateCheckRunning() const noexcept { return updateCheckRunning.load(); }

    // Replaceable for tests: the fetch (called on a worker thread), the message box, and whether
    // a mouse button is held anywhere.
    std::function<UpdateAnswer()> fetchUpdate;
    std::function<void(juce::MessageBoxIconType icon, const juce::String& title,
                       const juce::String& message)>
        showMessageBox;
    std::function<bool()> isAnyMouseButtonDown;

    IPlugin& plugin;
    juce::Point<int> logoPosition{16, 16};
    int menuBarWidth = 420;
    MainMenuBar menuBar;
    juce::DrawableButton softBypassButton;
    Overlay overlay;
    UpdateOverlay updateOverlay;

private:
    void softBypassClicked();

    std::thread updateWorker;
    std::atomic<bool> updateCheckRunning{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IMainComponent)
};

} // namespace zv::xq
