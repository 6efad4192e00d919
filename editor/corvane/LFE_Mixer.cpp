/*
 * Builds the multichannel panel: the LFE gain fader with its meter and PRE/POST toggle, a 4 by 4
 * grid of weight labels named after the input bus speakers, and a Hide button. The editor places
 * the panel and shows it while its MC toggle is on. Processor broadcasts only re-run the layout,
 * which shows one weight per output channel, and a timer feeds the meter from the LFE channel's
 * level.
 */
#include "editor/corvane/CorvaneEditor.h"

#include "editor/look/Palette.h"

namespace zv::xq::corvane::v1
{
namespace
{
// Keys here index the processor's parameter list by position: 30 and 31, then the 16 weights from
// 32 to 47.
constexpr int lfeGainKey = 30;
constexpr int prePostKey = 31;
constexpr int firstWeightKey = 32;
constexpr int numWeights = 16;

juce::AudioParameterFloat* floatParameter(CorvaneProcessor& processor, int key)
{
    // dynamic_cast yields nullptr when the parameter at that position is not a float one.
    return dynamic_cast<juce::AudioParameterFloat*>(processor.getParameters()[key]);
}

juce::StringArray speakerNames(CorvaneProcessor& processor)
{
    // Without a first input bus the layout is an empty set, giving no names. Otherwise the speaker
    // arrangement string is split on whitespace, one name per channel.
    const auto* input = processor.getBus(true, 0);
    const auto layout = input != nullptr ? input->getCurrentLayout() : juce::AudioChannelSet();
    juce::StringArray names;
    names.addTokens(layout.getSpeakerArrangementAsString(), " \n\r\t", "");
    return names;
}
} // namespace

CorvaneEditor::LFE_Mixer::LFE_Mixer(CorvaneProcessor& processor_)
    : processor(processor_), lfeGainFader(floatParameter(processor_, lfeGainKey))
{
    channelNames = speakerNames(processor);

    addAndMakeVisible(hideButton);
    hideButton.setButtonText("Hide");
    hideButton.setColour(zv::xq::outlineColourId, juce::Colours::white);
    hideButton.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    hideButton.setColour(juce::TextButton::buttonColourId, palette::colour(10));
    // The panel hides itself; the editor, also listening, clears its MC toggle so its next layout
    // leaves it hidden.
    hideButton.onClick = [this] { setVisible(false); };

    addAndMakeVisible(prePostButton);
    prePostButton.setButtonText("-");
    prePostButton.setClickingTogglesState(true);
    // Two reds around the look and feel's own accent, brighter than the product's on this panel.
    const auto accent = palette::colour(2);
    prePostButton.setColour(juce::TextButton::textColourOnId, accent.withRotatedHue(-0.05f));
    prePostButton.setColour(juce::TextButton::textColourOffId, accent.withRotatedHue(0.05f));
    prePostButton.addListener(this);
    prePostAttachment = std::make_unique<juce::ButtonParameterAttachment>(
        *floatParameter(processor, prePostKey), prePostButton, nullptr);
    prePostAttachment->sendInitialUpdate();
    // The attachment changes nothing when the parameter already matches the button's "off": the
    // text must not wait for the first state change.
    showPrePostText();

    for (int key = firstWeightKey; key < firstWeightKey + numWeights; ++key)
    {
        auto* weight = weightLabels.add(new zv::xq::ParameterLabel(floatParameter(processor, key)));
        weight->setColour(juce::Label::backgroundColourId, palette::colour(22));
        weight->setSuffix("%");
        weight->setDecimalPlaces(0);
        addAndMakeVisible(weight);
    }

    addAndMakeVisible(lfeGainFader);
    lfeGainFader.setColour(juce::Label::backgroundColourId, palette::colour(22));

    processor.addChangeListener(this);
    startTimer(50);
}

CorvaneEditor::LFE_Mixer::~LFE_Mixer()
{
    processor.removeChangeListener(this);
}

void CorvaneEditor::LFE_Mixer::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // At the editor's 630 by 508, the fader is 288 tall at 20, 50.
    lfeGainFader.setBounds(20, 50, 50, h - 220);
    prePostButton.setBounds(20, lfeGainFader.getBottom() + 5, 50, 20);

    const auto x0 = static_cast<float>(lfeGainFader.getRight() + 20);
    const auto y0 = static_cast<float>(lfeGainFader.getY() + 15);
    // At 630 by 508, x0 90 and y0 65 give cells 137.5 wide and 107 tall, so weight 5 (row 1,
    // column 1) is centred at 296, 192.
    const float cw = (static_cast<float>(w) - x0 + 10.0f) * 0.25f;
    const float ch = (static_cast<float>(h) - y0 - 15.0f) * 0.25f;
    const int channels = processor.getTotalNumOutputChannels();
    for (int i = 0; i < weightLabels.size(); ++i)
    {
        auto* weight = weightLabels[i];
        weight->setSize(static_cast<int>(cw * 0.5f), 20);
        weight->setCentrePosition(static_cast<int>(x0 + cw * 0.5f + static_cast<float>(i % 4) * cw),
                                  static_cast<int>(y0 + 20.0f + static_cast<float>(i / 4) * ch));
        // Only as many weights as output channels are shown, and paint names only the visible
        // ones.
        weight->setVisible(i < channels);
    }

    hideButton.setBounds(w / 2 - 30, h - 40, 60, 30);
}

void CorvaneEditor::LFE_Mixer::paint(juce::Graphics& g)
{
    g.setColour(palette::colour(9));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);

    g.setColour(juce::Colours::lightgrey);
    g.drawText("WEIGHTING", 0, weightLabels[0]->getY() - 50, getWidth(), 20,
               juce::Justification::centred, true);

    g.setFont(juce::Font(13.0f, juce::Font::plain).withExtraKerningFactor(0.12f));
    g.drawText("LFE", lfeGainFader.getX() + 10, lfeGainFader.getY() - 25, 100, 20,
               juce::Justification::centredLeft, true);

    g.setColour(palette::colour(18));
    for (int i = 0; i < weightLabels.size(); ++i)
    {
        const auto* weight = weightLabels[i];
        // A StringArray index past its end gives an empty string, so a weight without a speaker
        // name is drawn unlabelled.
        if (weight->isVisible())
            g.drawText(channelNames[i], weight->getX(), weight->getY() - 22, weight->getWidth(), 20,
                       juce::Justification::centred, true);
    }
}

void CorvaneEditor::LFE_Mixer::timerCallback()
{
    // Case-sensitive match on Lfe; without that channel the meter keeps its last levels.
    const int lfe = channelNames.indexOf("Lfe", false);
    if (lfe < 0)
        return;
    const auto levels = processor.getLevelSnapshot();
    const auto& pair = levels.original[static_cast<std::size_t>(lfe)];
    lfeGainFader.rmsLevel[0] = pair.rms;
    lfeGainFader.peakLevel[0] = pair.peak;
    lfeGainFader.twoChannels = false;
    lfeGainFader.repaint();
}

void CorvaneEditor::LFE_Mixer::buttonClicked(juce::Button*)
{
}

void CorvaneEditor::LFE_Mixer::buttonStateChanged(juce::Button* button)
{
    if (button == &prePostButton)
        showPrePostText();
}

void CorvaneEditor::LFE_Mixer::showPrePostText()
{
    // The text is always re-read from the toggle, so it follows the parameter's state, whatever
    // set it.
    prePostButton.setButtonText(prePostButton.getToggleState() ? "POST" : "PRE");
}

void CorvaneEditor::LFE_Mixer::changeListenerCallback(juce::ChangeBroadcaster*)
{
    // Re-laying out on each broadcast updates which weights show for the current output channel
    // count.
    resized();
}

} // namespace zv::xq::corvane::v1
