// The base of every product's main editor component: the header row (logo, header bar, soft-bypass
// button), the soft-bypass layer, the update notice and a timer that groups undoable changes so
// that one drag is one undo step.
#pragma once

#include "core/IPlugin.h"
#include "core/UpdateCheckTask.h"
#include "editor/shell/MainMenuBar.h"
#include "editor/shell/Overlay.h"
#include "editor/shell/UpdateOverlay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace zv::xq
{

class IMainComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr int headerHeight = 36;
    static constexpr int updateOverlayTop = 56;
    static constexpr int baseTimerIntervalMs = 20;

    using UpdateAnswer = UpdateCheck::Answer;

    explicit IMainComponent(IPlugin& plugin);
    ~IMainComponent() override = 0;

    void timerCallback() override;
    virtual int getControlParameterIndex(juce::Component& component);
    virtual void timerTick();

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;

    juce::Rectangle<int> getHeaderBarArea() const;

    // Fetches the update list away from the message thread (the fetch may take its whole time
    // limit) and shows the answer back on it: the notice, or a message box. A check asked for
    // while one runs is dropped; closing the editor abandons a running one without waiting.
    void runUpdateCheck();
    // The message-thread half of the check.
    void showUpdateAnswer(UpdateAnswer answer);
    bool isUpdateCheckRunning() const noexcept { return updateCheckRunning.load(); }

    // Replaceable for tests: the check (called on a thread of its own), the message box, and
    // whether a mouse button is held anywhere.
    UpdateCheck::Check fetchUpdate;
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

    std::shared_ptr<UpdateCheckTask> updateTask;
    std::atomic<bool> updateCheckRunning{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(IMainComponent)
};

} // namespace zv::xq
