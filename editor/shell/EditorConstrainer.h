// The editor window's size rule: its design proportions, between two thirds and twice its design
// size, never past the usable area of the display it is on, and inside whatever area a host gives
// it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace zv::xq
{

class EditorConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit EditorConstrainer(juce::AudioProcessorEditor& editor);

    void setDesignSize(float width, float height);

    // The size for a requested area: the largest in the design proportions inside it (the height
    // follows the width, truncated), within the limits.
    juce::Rectangle<int> sizeInside(int width, int height) const;

    // The window holding the editor on the screen, with the frame the window manager adds, while
    // it shows.
    std::optional<juce::Rectangle<int>> windowOnScreen() const;

    // The display's usable area left for the editor (what the window adds around it taken off):
    // from the window's top-left as it stands, or the whole area when it may move. Nothing while
    // the editor is on no display and none is known. What the window adds is measured against
    // editorOnScreen, the editor's screen bounds unless given.
    std::optional<juce::Rectangle<int>>
    spaceOnDisplay(bool fromWindowPosition,
                   std::optional<juce::Rectangle<int>> editorOnScreen = std::nullopt) const;

    // Twice the design size, or less where the display holds less (never below two thirds).
    void limitToDisplay(bool fromWindowPosition,
                        std::optional<juce::Rectangle<int>> editorOnScreen = std::nullopt);

    // A drag of the editor's own corner keeps JUCE's way of following the mouse; any other
    // request (a host's area, setBoundsConstrained) is filled inside. Both stay on the display.
    void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                     const juce::Rectangle<int>& limits, bool isStretchingTop,
                     bool isStretchingLeft, bool isStretchingBottom,
                     bool isStretchingRight) override;

    int heightFor(int width) const;

private:
    // The largest width whose height fits the area, in the design proportions, without limits.
    int widthInside(int width, int height) const;

    juce::AudioProcessorEditor& editor;
    float designWidth = 640.0f;
    float designHeight = 480.0f;
};

} // namespace zv::xq
