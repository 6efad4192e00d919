// The level fader's meter: bar and peak geometry on the piecewise dB mapping, one and two
// channels, the gradient's colours, greys for a muted column, and levels taken from the
// processor's published snapshot.
#include "tests/editor/ControlTestSupport.h"

#include "core/ParameterTable.h"
#include "editor/controls/VUParamSlider.h"

#include <cmath>
#include <limits>

namespace
{

using zv::xq::VUParamSlider;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

// 63 x 278 with a 28-pixel value box: the meter is 240 pixels high; one bar spans x 15.8 to 27.2,
// two bars 15.8 to 23.4 and 25.4 to 33.0. Segment lines sit every 4 pixels up from y 240.
constexpr int oneBarX = 21, leftBarX = 19, rightBarX = 29, gapX = 24;

class VUParamSliderTest : public ControlFixture
{
protected:
    VUParamSliderTest()
    {
        // The thumb bar at the top, clear of the rows looked at.
        auto& p = *processor.parameterMap.at(outputGain);
        p.setValueNotifyingHost(1.0f);
        fader.setSize(63, 278);
    }

    juce::Image paintFader() { return paint(fader); }

    static void setLevels(VUParamSlider& f, float rms0, float peak0, float rms1, float peak1,
                          bool two)
    {
        f.rmsLevel = {rms0, rms1};
        f.peakLevel = {peak0, peak1};
        f.twoChannels = two;
    }

    static bool lit(const juce::Image& image, int x, int y)
    {
        return image.getPixelAt(x, y).getAlpha() == 255;
    }

    VUParamSlider fader{processor.parameterMap.at(outputGain)};
};

TEST_F(VUParamSliderTest, OneChannelLevelAndPeakSitOnTheParametersMapping)
{
    // 0 dB is three quarters of the way up: y = 60 of 240.
    setLevels(fader, 0.0f, minusInfinity, minusInfinity, minusInfinity, false);
    juce::Image image = paintFader();
    EXPECT_FALSE(lit(image, oneBarX, 58));
    EXPECT_TRUE(lit(image, oneBarX, 62));
    EXPECT_TRUE(lit(image, oneBarX, 238));

    // The 4-pixel peak marker is centred on the same height.
    setLevels(fader, minusInfinity, 0.0f, minusInfinity, minusInfinity, false);
    image = paintFader();
    EXPECT_FALSE(lit(image, oneBarX, 56));
    EXPECT_TRUE(lit(image, oneBarX, 58));
    EXPECT_TRUE(lit(image, oneBarX, 61));
    EXPECT_FALSE(lit(image, oneBarX, 63));
    EXPECT_FALSE(lit(image, oneBarX, 200));

    // Segment lines darken the bar every 4 pixels.
    setLevels(fader, 0.0f, minusInfinity, minusInfinity, minusInfinity, false);
    image = paintFader();
    EXPECT_LT(image.getPixelAt(oneBarX, 236).getBrightness(),
              image.getPixelAt(oneBarX, 238).getBrightness() - 0.05f);
}

TEST_F(VUParamSliderTest, SilenceDrawsNoBarAndTheTopFillsTheMeter)
{
    for (const float level : {-120.0f, -100.0f, minusInfinity})
    {
        setLevels(fader, level, level, level, level, false);
        const juce::Image image = paintFader();
        for (int y = 20; y < 235; y += 5)
            ASSERT_FALSE(lit(image, oneBarX, y)) << level << " dB at y " << y;
    }

    setLevels(fader, 20.0f, minusInfinity, minusInfinity, minusInfinity, false);
    const juce::Image image = paintFader();
    EXPECT_TRUE(lit(image, oneBarX, 12));
}

TEST_F(VUParamSliderTest, TwoChannelsDrawTwoNarrowBarsFromTheirOwnLevels)
{
    setLevels(fader, minusInfinity, minusInfinity, 0.0f, 0.0f, true);
    const juce::Image image = paintFader();
    EXPECT_FALSE(lit(image, leftBarX, 100));
    EXPECT_TRUE(lit(image, rightBarX, 100));
    EXPECT_FALSE(lit(image, rightBarX, 56));
    // The 2-pixel gap between the bars stays clear.
    EXPECT_EQ(image.getPixelAt(gapX, 100).getAlpha(), 0);
}

TEST_F(VUParamSliderTest, MeterColoursRunFromAccentAtTheBottomAndGoGreyWhenMuted)
{
    struct Case
    {
        const char* name;
        float alpha;
        bool grey;     // red, green and blue equal
        bool nearGrey; // saturation almost gone
    };
    const Case cases[] = {
        {"SubA Gain", 1.0f, false, false},
        {"Sub Gain;mute", 1.0f, true, true},
        {"Sub Gain;Mute", 1.0f, false, false}, // the token is compared exactly
        {"SubA Gain", 0.5f, false, true},      // a dimmed fader
    };
    const juce::Colour accent = lookAndFeel->findColour(zv::xq::accentColourId);
    for (const Case& c : cases)
    {
        fader.setName(c.name);
        fader.setAlpha(c.alpha);
        setLevels(fader, 12.0f, minusInfinity, minusInfinity, minusInfinity, false);
        const juce::Colour bottom = paintFader().getPixelAt(oneBarX, 238);
        SCOPED_TRACE(testing::Message() << c.name << " at alpha " << c.alpha);
        EXPECT_EQ(bottom.getRed() == bottom.getGreen() && bottom.getGreen() == bottom.getBlue(),
                  c.grey);
        EXPECT_EQ(bottom.getSaturation() < 0.1f, c.nearGrey);
        if (!c.nearGrey)
        {
            EXPECT_NEAR(bottom.getRed(), accent.getRed(), 6);
            EXPECT_NEAR(bottom.getGreen(), accent.getGreen(), 6);
        }
    }
}

TEST_F(VUParamSliderTest, LevelsComeFromTheProcessorsPublishedSnapshot)
{
    const auto showOutput = [this]
    {
        const zv::corvane::v1::LevelSnapshot levels = processor.getLevelSnapshot();
        fader.rmsLevel = {levels.output[0].rms, levels.output[1].rms};
        fader.peakLevel = {levels.output[0].peak, levels.output[1].peak};
        fader.twoChannels = true;
        return paintFader();
    };

    // Nothing published yet: silence everywhere.
    juce::Image image = showOutput();
    EXPECT_FALSE(lit(image, leftBarX, 200));
    EXPECT_FALSE(lit(image, rightBarX, 200));

    // A loud sine through the processor: both output meters rise.
    processor.prepareToPlay(48000.0, 1024);
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    double phase = 0.0;
    for (int block = 0; block < 16; ++block)
    {
        for (int i = 0; i < buffer.getNumSamples();
             ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
            for (int channel = 0; channel < 2; ++channel)
                buffer.setSample(channel, i, static_cast<float>(0.5 * std::sin(phase)));
        processor.processBlock(buffer, midi);
    }
    image = showOutput();
    EXPECT_GT(fader.rmsLevel[0], -20.0f);
    EXPECT_TRUE(lit(image, leftBarX, 200));
    EXPECT_TRUE(lit(image, rightBarX, 200));
    processor.releaseResources();
}

} // namespace
