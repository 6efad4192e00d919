/*
 * Draws the gain fader with its meter and routes every position through the parameter's own
 * normalised conversions, so the drag, the thumb, the meter bars and the scale share one mapping.
 * The constructor requires a parameter because both conversions dereference it. paint lays
 * everything out from the component's size and the look and feel's text-box bounds: track, scale
 * labels, each channel via paintChannel, thumb, then the value box background. The meter reads
 * rmsLevel, peakLevel and twoChannels as they stand at each paint.
 */
#include "editor/controls/VUParamSlider.h"

#include "core/RangedB.h"
#include "editor/look/Palette.h"

#include <algorithm>

namespace zv::xq
{
namespace
{
// The bottom of the scale is silence.
juce::String scaleText(float decibels, bool isBottom)
{
    if (isBottom)
        return "-inf";
    // The cast truncates toward zero: -6.5 shows "-6", 3.9 shows "+3", and zero has no sign.
    const int whole = static_cast<int>(decibels);
    return whole > 0 ? "+" + juce::String(whole) : juce::String(whole);
}

juce::Colour greyOfSameBrightness(juce::Colour c)
{
    // A muted meter keeps the light and dark steps of its gradient, only without hue.
    return juce::Colour::greyLevel(c.getPerceivedBrightness());
}
} // namespace

VUParamSlider::VUParamSlider(juce::AudioParameterFloat* parameterToControl)
    : ParameterSlider(parameterToControl)
{
    jassert(parameterToControl != nullptr);

    setColour(juce::Slider::thumbColourId, juce::Colours::white);
    // A press does not jump: drags move the value relative to it, by the drag sensitivity.
    setSliderSnapsToMousePosition(false);
    setTextValueSuffix(" dB");
    setSliderStyle(juce::Slider::LinearVertical);
    setTextBoxStyle(juce::Slider::TextBoxBelow, false, 60, 28);
    setNumDecimalPlacesToDisplay(1);
    setSize(50, 200);
}

VUParamSlider::~VUParamSlider() = default;

// Replaces the slider's own handling: the value box made at construction stays.
void VUParamSlider::lookAndFeelChanged()
{
    for (auto* child : getChildren())
        copyAllExplicitColoursTo(*child);
}

double VUParamSlider::proportionOfLengthToValue(double proportion)
{
    // Both overrides replace JUCE's own skew, so drags and wheel steps move in the parameter's
    // normalised space.
    return static_cast<double>(parameter->convertFrom0to1(static_cast<float>(proportion)));
}

double VUParamSlider::valueToProportionOfLength(double value)
{
    return static_cast<double>(parameter->convertTo0to1(static_cast<float>(value)));
}

void VUParamSlider::paintChannel(juce::Graphics& g, int channel,
                                 const juce::ColourGradient& gradient, float left, float barWidth,
                                 float corner, float meterHeight)
{
    const auto index = static_cast<std::size_t>(channel);
    // Levels go through the fader's mapping, so a bar top and the thumb at the same dB value line
    // up.
    const auto p = static_cast<float>(valueToProportionOfLength(rmsLevel[index]));
    const auto q = static_cast<float>(valueToProportionOfLength(peakLevel[index]));

    juce::Path level;
    juce::Path peak;
    if (p > 0.0f)
        level.addRoundedRectangle(left, (1.0f - p) * meterHeight, barWidth, p * meterHeight, corner,
                                  corner, false, false, true, true);
    if (q > 0.0f)
        peak.addRectangle(left, (1.0f - q) * meterHeight - 2.0f, barWidth, 4.0f);

    g.setGradientFill(gradient);
    g.fillPath(level);
    g.fillPath(peak);

    if (p > 0.0f)
    {
        g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x4c)));
        const float top = (1.0f - p) * meterHeight;
        // Lines run every 4 px from the bottom up while the 1.2 px stroke stays below the bar top:
        // with meterHeight 150 and p 0.1 (top 135), lines land at 150, 146, 142 and 138.
        for (float y = meterHeight; y - 1.2f > top; y -= 4.0f)
            g.drawLine(left, y, left + barWidth, y, 1.2f);
    }
}

void VUParamSlider::paint(juce::Graphics& g)
{
    if (!isEnabled())
        setAlpha(0.5f);

    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const juce::Rectangle<int> textBox = getLookAndFeel().getSliderLayout(*this).textBoxBounds;

    g.setFont(12.0f);

    // Example: 200 px tall, 50 wide, 28 px text box gives k 8.2, x0 10.9, meterHeight 162 and step
    // 19.
    const float k = 0.041f * height; // the bar width of a one-channel meter
    const float x0 = (width - k) / 2.0f - 10.0f;
    const float meterHeight = height - static_cast<float>(textBox.getHeight()) - 10.0f;
    const float step = (meterHeight - 10.0f) / 8.0f;

    // The scale marks the range's breakpoints, which sit at equal spacing, from the top.
    g.setColour(juce::Colours::lightgrey);
    const juce::Array<float>& breakpoints = RangedB::getShared().getBreakpoints();
    // The labels move further right with two channels to clear the wider pair of bars.
    const int scaleX = getWidth() / 2 + (twoChannels ? 15 : 8);
    for (int i = 0; i < breakpoints.size(); ++i)
    {
        // Reading from the array's end puts its last breakpoint at the top and its first at the
        // bottom, where it is labelled "-inf".
        const float decibels = breakpoints[breakpoints.size() - 1 - i];
        const float lift = decibels >= 0.0f ? 2.0f : 0.0f;
        const int y = static_cast<int>(static_cast<float>(i) * step - lift);
        g.drawText(scaleText(decibels, i == breakpoints.size() - 1), scaleX, y, 30, 12,
                   juce::Justification::topLeft, false);
    }

    // Read at every paint from this window's look and feel: colours taken earlier would be those
    // of whatever look and feel answered then.
    juce::ColourGradient gradient(findColour(accentColourId), 0.0f, meterHeight,
                                  findColour(accentEndColourId), 0.0f, 0.0f, false);
    // Any alpha other than 1, such as the disabled 0.5 set above, greys the first two gradient
    // colours.
    if (getAlpha() != 1.0f)
        for (int i = 0; i < std::min(2, gradient.getNumColours()); ++i)
            gradient.setColour(i, gradient.getColour(i).withSaturation(0.04f));
    // The name is split on ';', so only a whole "mute" token greys the meter.
    if (juce::StringArray::fromTokens(getName(), ";", "").contains("mute"))
        for (int i = 0; i < gradient.getNumColours(); ++i)
            gradient.setColour(i, greyOfSameBrightness(gradient.getColour(i)));

    g.setColour(findColour(juce::Slider::trackColourId));
    float barWidth = k;
    float offset = 0.0f;
    float corner = 0.5f * k;
    if (twoChannels)
    {
        // Each bar takes two thirds of k with a 2 px gap, so the pair spans 4k/3 + 2 px.
        barWidth = 2.0f * k / 3.0f;
        offset = barWidth + 2.0f;
        corner = 0.25f * k;
        g.fillRoundedRectangle(x0, 0.0f, barWidth, meterHeight, corner);
        g.fillRoundedRectangle(x0 + offset, 0.0f, barWidth, meterHeight, corner);
    }
    else
    {
        g.fillRoundedRectangle(x0, 0.0f, barWidth, meterHeight, corner);
    }

    const float levelCorner = 0.5f * k;
    paintChannel(g, 0, gradient, x0, barWidth, levelCorner, meterHeight);
    if (twoChannels)
        paintChannel(g, 1, gradient, x0 + offset, barWidth, levelCorner, meterHeight);

    const auto thumbPosition = static_cast<float>(valueToProportionOfLength(getValue()));
    // The thumb travels over meterHeight - 7 so its 7 px bar stays inside the track, and it
    // overhangs the bars by 2 px on each side.
    const juce::Rectangle<float> thumb(x0 - 2.0f, (1.0f - thumbPosition) * (meterHeight - 7.0f),
                                       twoChannels ? 2.0f * barWidth + 6.0f : barWidth + 4.0f,
                                       7.0f);
    const juce::Colour thumbColour = findColour(juce::Slider::thumbColourId);
    g.setColour(thumbColour.withAlpha(static_cast<juce::uint8>(0x4c)));
    g.fillRect(thumb);
    g.setColour(thumbColour);
    g.drawRect(thumb, 2.0f);

    // The value box is a child component painted after this, so its text lies on this rounded
    // background.
    g.setColour(findColour(juce::Slider::textBoxBackgroundColourId));
    g.fillRoundedRectangle(textBox.toFloat(), 8.0f);
}

} // namespace zv::xq
