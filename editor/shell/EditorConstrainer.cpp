#include "editor/shell/EditorConstrainer.h"

#include <algorithm>

namespace zv::xq
{

EditorConstrainer::EditorConstrainer(juce::AudioProcessorEditor& editor_) : editor(editor_)
{
}

void EditorConstrainer::setDesignSize(float width, float height)
{
    designWidth = width;
    designHeight = height;
    setFixedAspectRatio(std::max(0.0f, width / height));
    setSizeLimits(static_cast<int>(2.0f * width / 3.0f), static_cast<int>(2.0f * height / 3.0f),
                  static_cast<int>(2.0f * width), static_cast<int>(2.0f * height));
}

int EditorConstrainer::heightFor(int width) const
{
    // In single precision, as the window has always been sized: 1000 wide is 780 high.
    const float ratio = designWidth / designHeight;
    return static_cast<int>(static_cast<float>(width) / ratio);
}

int EditorConstrainer::widthInside(int width, int height) const
{
    const float ratio = designWidth / designHeight;
    int fitting = std::min(width, static_cast<int>(static_cast<float>(height) * ratio + 0.5f));
    while (fitting > 0 && heightFor(fitting) > height)
        --fitting;
    return fitting;
}

juce::Rectangle<int> EditorConstrainer::sizeInside(int width, int height) const
{
    const int fitting =
        juce::jlimit(getMinimumWidth(), getMaximumWidth(), widthInside(width, height));
    return {fitting, heightFor(fitting)};
}

std::optional<juce::Rectangle<int>> EditorConstrainer::windowOnScreen() const
{
    auto* window = editor.getTopLevelComponent();
    auto* peer = window != nullptr ? window->getPeer() : nullptr;
    if (!editor.isShowing() || peer == nullptr)
        return std::nullopt;
    auto outer = window->getScreenBounds();
    if (const auto frame = peer->getFrameSizeIfPresent())
        outer = frame->addedTo(outer);
    return outer;
}

std::optional<juce::Rectangle<int>>
EditorConstrainer::spaceOnDisplay(bool fromWindowPosition,
                                  std::optional<juce::Rectangle<int>> editorOnScreen) const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto window = windowOnScreen();
    if (!window)
    {
        // Not shown yet: the display it will most likely open on, nothing around it known.
        const auto* primary = displays.getPrimaryDisplay();
        if (primary == nullptr || primary->userArea.isEmpty())
            return std::nullopt;
        return primary->userArea;
    }

    const auto outer = *window;
    const auto* display = displays.getDisplayForRect(outer);
    if (display == nullptr || display->userArea.isEmpty())
        return std::nullopt;
    auto area = display->userArea;
    if (fromWindowPosition)
        area = area.withLeft(juce::jlimit(area.getX(), area.getRight(), outer.getX()))
                   .withTop(juce::jlimit(area.getY(), area.getBottom(), outer.getY()));
    // Title bar, frame and whatever else the window holds besides the editor.
    const auto own = editorOnScreen.value_or(editor.getScreenBounds());
    return area.withSize(std::max(0, area.getWidth() - (outer.getWidth() - own.getWidth())),
                         std::max(0, area.getHeight() - (outer.getHeight() - own.getHeight())));
}

void EditorConstrainer::limitToDisplay(bool fromWindowPosition,
                                       std::optional<juce::Rectangle<int>> editorOnScreen)
{
    const int minimumWidth = static_cast<int>(2.0f * designWidth / 3.0f);
    int maximumWidth = static_cast<int>(2.0f * designWidth);
    if (const auto space = spaceOnDisplay(fromWindowPosition, editorOnScreen))
        maximumWidth = juce::jlimit(minimumWidth, maximumWidth,
                                    widthInside(space->getWidth(), space->getHeight()));
    setSizeLimits(minimumWidth, heightFor(minimumWidth), maximumWidth, heightFor(maximumWidth));
}

void EditorConstrainer::checkBounds(juce::Rectangle<int>& bounds,
                                    const juce::Rectangle<int>& previousBounds,
                                    const juce::Rectangle<int>& limits, bool isStretchingTop,
                                    bool isStretchingLeft, bool isStretchingBottom,
                                    bool isStretchingRight)
{
    if (editor.resizableCorner != nullptr && editor.resizableCorner->isMouseButtonDown())
    {
        limitToDisplay(true);
        juce::ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits,
                                                      isStretchingTop, isStretchingLeft,
                                                      isStretchingBottom, isStretchingRight);
        return;
    }

    // The editor's parent fitting it into an area of its own (JUCE then passes the parent's bounds
    // as the limits) does so while its window is being resized: the editor's old size no longer
    // tells what the window adds around it, the area it is to fill does. Taken for less room, the
    // display's limit would leave part of the window empty.
    const auto* parent = editor.getParentComponent();
    if (parent != nullptr && limits == parent->getLocalBounds())
        limitToDisplay(true, parent->localAreaToGlobal(bounds));
    else
        limitToDisplay(true);
    const auto size = sizeInside(bounds.getWidth(), bounds.getHeight());
    bounds.setSize(size.getWidth(), size.getHeight());
}

} // namespace zv::xq
