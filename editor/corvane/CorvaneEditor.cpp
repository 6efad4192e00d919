#include "editor/corvane/CorvaneEditor.h"

namespace zv::xq::corvane::v1
{
namespace
{
constexpr int margin = 16;
}

CorvaneEditor::CorvaneEditor(CorvaneProcessor& processor_)
    : zv::xq::IMainComponent(processor_), processor(processor_), parameterList(processor_)
{
    addAndMakeVisible(parameterList);
    setSize(designWidth, designHeight);
    startTimer(timerIntervalMs);
}

CorvaneEditor::~CorvaneEditor() = default;

void CorvaneEditor::resized()
{
    IMainComponent::resized();
    parameterList.setBounds(getLocalBounds()
                                .withTrimmedTop(updateOverlayTop)
                                .reduced(margin, 0)
                                .withTrimmedBottom(margin));
}

} // namespace zv::xq::corvane::v1
