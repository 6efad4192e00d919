// The gain fader with its level meter: a dB scale at the range's breakpoints, one or two meter
// bars with RMS level, peak marker and segment lines, a translucent thumb bar and the value box's
// rounded background. Fader and meter share the parameter's own normalised mapping.
#pragma once

#include "editor/controls/ParameterSlider.h"

#include <array>

namespace zv::xq
{

class VUParamSlider : public ParameterSlider
{
public:
    // parameter must not be null: positions, drags and the meter map through it.
    explicit VUParamSlider(juce::AudioParameterFloat* parameter);
    ~VUParamSlider() override;

    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    double proportionOfLengthToValue(double proportion) override;
    double valueToProportionOfLength(double value) override;

    // Written by the editor from the processor's published level snapshot, in dBFS; then it
    // repaints. A one-channel meter uses element 0 only.
    std::array<float, 2> rmsLevel{-120.0f, -120.0f};
    std::array<float, 2> peakLevel{-120.0f, -120.0f};
    bool twoChannels = false;

private:
    void paintChannel(juce::Graphics& g, int channel, const juce::ColourGradient& gradient,
                      float left, float barWidth, float corner, float meterHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VUParamSlider)
};

} // namespace zv::xq
