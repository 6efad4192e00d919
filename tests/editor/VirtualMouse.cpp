#include "tests/editor/VirtualMouse.h"

namespace zv::test
{

void VirtualMouse::press(juce::Point<float> at, juce::ModifierKeys keys)
{
    position = at;
    keysHeld = keys;
    buttons = juce::ModifierKeys::leftButtonModifier;
    send();
}

void VirtualMouse::moveTo(juce::Point<float> to)
{
    position = to;
    send();
}

void VirtualMouse::release()
{
    buttons = 0;
    send();
}

void VirtualMouse::click(juce::Point<float> at, juce::ModifierKeys keys)
{
    press(at, keys);
    release();
}

void VirtualMouse::wheel(juce::Point<float> at, float deltaY, juce::ModifierKeys keys)
{
    position = at;
    keysHeld = keys;
    juce::Desktop::setMousePosition(position.roundToInt());
    juce::ModifierKeys::currentModifiers = keysHeld.withFlags(buttons);
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, position,
                          juce::Time::currentTimeMillis(), details);
}

void VirtualMouse::wait(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// As the window system does before it delivers an event: the pointer is where the event is (JUCE
// asks the display for it), and the keys held are JUCE's current modifiers.
void VirtualMouse::send()
{
    juce::Desktop::setMousePosition(position.roundToInt());
    juce::ModifierKeys::currentModifiers = keysHeld.withFlags(buttons);
    peer.handleMouseEvent(
        juce::MouseInputSource::InputSourceType::mouse, position,
        juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
}

} // namespace zv::test
