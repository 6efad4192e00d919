// What the parameter-control tests share: mouse and wheel events made by hand, a host-side
// recorder of parameter notifications and gestures, a main component to hold labels, and a way
// to let asynchronous updates run.
#pragma once

#include "tests/editor/EditorFixture.h"
#include "tests/editor/MessageLoop.h"

#include "core/CorvaneProcessor.h"
#include "editor/controls/ValueBoxLabel.h"
#include "editor/shell/IMainComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <stdexcept>

namespace zv::test
{

inline const juce::ModifierKeys plain{};
// The command modifier of JUCE is Ctrl on Linux.
inline const juce::ModifierKeys ctrl{juce::ModifierKeys::ctrlModifier};

// One notch of a classic wheel as JUCE reports it on X11.
inline constexpr float x11Notch = 50.0f / 256.0f;

// Each event gets its own time: the slider drops a wheel event with the time of the last one.
inline juce::Time nextEventTime()
{
    static juce::int64 ms = 1000000;
    return juce::Time(ms += 10);
}

inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position,
                                juce::Point<float> downPosition, juce::ModifierKeys mods,
                                bool dragged)
{
    const juce::Time t = nextEventTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, t, downPosition, t, 1, dragged);
}

// Press at from, drag in a few steps to to, release.
inline void drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to,
                 juce::ModifierKeys mods)
{
    const auto pressed = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
    component.mouseDown(mouseAt(component, from, from, pressed, false));
    for (int step = 1; step <= 4; ++step)
        component.mouseDrag(mouseAt(component,
                                    from + (to - from) * (static_cast<float>(step) / 4.0f), from,
                                    pressed, true));
    component.mouseUp(mouseAt(component, to, from, mods, true));
}

inline void wheel(juce::Component& component, float deltaY, juce::ModifierKeys mods,
                  bool reversed = false, bool smooth = false)
{
    juce::MouseWheelDetails details{};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = reversed;
    details.isSmooth = smooth;
    details.isInertial = false;
    const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
    component.mouseWheelMove(mouseAt(component, centre, centre, mods, false), details);
}

// Runs what was posted to the message queue (asynchronous notifications and value updates).
inline void runPendingMessages()
{
    EXPECT_TRUE(runPostedMessages());
}

// What a host hears of the parameters: value changes and gestures, per parameter index.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    explicit HostRecorder(juce::AudioProcessor& p) : processor(p) { processor.addListener(this); }
    ~HostRecorder() override { processor.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float) override
    {
        ++changes[index];
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins[index];
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ends[index];
    }

    int totalChanges() const
    {
        int n = 0;
        for (const auto& entry : changes)
            n += entry.second;
        return n;
    }

    void clear()
    {
        changes.clear();
        begins.clear();
        ends.clear();
    }

    std::map<int, int> changes, begins, ends;

private:
    juce::AudioProcessor& processor;
};

// The product's main component size, holding whatever the test adds.
class TestMainComponent : public zv::xq::IMainComponent
{
public:
    explicit TestMainComponent(zv::xq::IPlugin& plugin) : IMainComponent(plugin)
    {
        setSize(765, 597);
    }
    ~TestMainComponent() override { stopTimer(); }
};

// The processor's parameters by key, and the value box of a slider.
class ControlFixture : public EditorFixture
{
protected:
    juce::AudioParameterFloat& parameter(int key) { return *processor.parameterMap.at(key); }

    static float normalised(juce::AudioParameterFloat& p)
    {
        return static_cast<juce::AudioProcessorParameter&>(p).getValue();
    }

    void setPlain(int key, float plain)
    {
        auto& p = parameter(key);
        p.setValueNotifyingHost(p.convertTo0to1(plain));
    }

    static zv::xq::ValueBoxLabel& boxOf(juce::Slider& slider)
    {
        for (auto* child : slider.getChildren())
            if (auto* box = dynamic_cast<zv::xq::ValueBoxLabel*>(child))
                return *box;
        throw std::runtime_error("the slider has no value box");
    }
};

} // namespace zv::test
