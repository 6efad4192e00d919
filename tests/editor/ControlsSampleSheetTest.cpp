// A sample sheet of the parameter controls at rest, dragged and typed into, on the product's
// main component with the product's colours: written as PNG under the build folder
// (editor-snapshots/parameter-controls-sheet.png and its 2x twin) for a person to judge.
#include "tests/editor/ControlTestSupport.h"

#include "core/ParameterTable.h"
#include "editor/controls/ParameterLabel.h"
#include "editor/controls/VUParamSlider.h"
#include "editor/controls/ValueBoxLabel.h"
#include "editor/look/Palette.h"

#include <memory>
#include <vector>

namespace
{

using zv::xq::LookAndFeel_Global;
using zv::xq::ParameterLabel;
using zv::xq::VUParamSlider;
using zv::xq::palette::colour;
using namespace zv::xq::corvane::v1;
using namespace zv::test;

class Sheet : public TestMainComponent
{
public:
    using TestMainComponent::TestMainComponent;

    void paint(juce::Graphics& g) override
    {
        TestMainComponent::paint(g);
        g.setFont(juce::Font(10.0f).withExtraKerningFactor(0.17f));
        g.setColour(colour(18));
        for (const auto& [text, area] : captions)
            g.drawText(text, area, juce::Justification::centred);
    }

    void caption(const juce::String& text, juce::Rectangle<int> area)
    {
        captions.push_back({text, area});
    }

private:
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> captions;
};

class ControlsSampleSheet : public ControlFixture
{
};

TEST_F(ControlsSampleSheet, WritesEachControlAtRestDraggedAndTypedInto)
{
    // The product's editor repaints these colours on the default look and feel.
    lookAndFeel->setColour(LookAndFeel_Global::accentColourId,
                           juce::Colour(zv::xq::colours::productAccent));
    lookAndFeel->setColour(LookAndFeel_Global::accentEndColourId,
                           juce::Colour(zv::xq::colours::productAccentEnd));
    lookAndFeel->setColour(juce::Label::backgroundColourId, colour(22));

    Sheet sheet{processor};
    sheet.menuBar.setVisible(false);
    sheet.softBypassButton.setVisible(false);

    // Faders: at rest, with a meter, dragged, two channels, a muted column, typed into, disabled.
    const int keys[]{subGainA, subGainB, subGainC, outputGain, satGain, originalGain, lfeGain};
    const char* names[]{"REST", "METER", "DRAGGED", "STEREO", "MUTED", "TYPED", "DISABLED"};
    std::vector<std::unique_ptr<VUParamSlider>> faders;
    for (int i = 0; i < 7; ++i)
    {
        setPlain(keys[i], i == 0 ? -100.0f : -6.0f);
        faders.push_back(std::make_unique<VUParamSlider>(&parameter(keys[i])));
        VUParamSlider& fader = *faders.back();
        fader.setBounds(16 + i * 72, 96, 63, 278);
        sheet.addAndMakeVisible(fader);
        sheet.caption(names[i], {16 + i * 72 - 4, 76, 71, 14});
        if (i > 0)
        {
            fader.rmsLevel = {-14.0f, -19.0f};
            fader.peakLevel = {-7.5f, -11.0f};
        }
    }
    drag(*faders[2], {31.0f, 150.0f}, {31.0f, 122.0f}, plain);
    faders[3]->twoChannels = true;
    faders[4]->setName(faders[4]->getName() + ";mute");
    boxOf(*faders[5]).showEditor();
    boxOf(*faders[5]).getCurrentTextEditor()->setText("-12,5", false);
    faders[6]->setEnabled(false);

    // Labels: at rest, dragged, typed into with the popup below, and near the bottom with the
    // popup above.
    const int labelX = 560;
    struct LabelRow
    {
        const char* caption;
        int key;
        int decimals;
        const char* suffix;
        int y;
    };
    const LabelRow rows[]{
        {"LABEL AT REST", subXoverA, 0, " Hz", 110},
        {"LABEL DRAGGED", subDriveA, 0, " %", 170},
        {"LABEL TYPED INTO", subGainA, 2, " dB", 230},
        {"NEAR THE BOTTOM", satLowpass, 0, " Hz", 566},
    };
    std::vector<std::unique_ptr<ParameterLabel>> labels;
    for (const LabelRow& row : rows)
    {
        labels.push_back(std::make_unique<ParameterLabel>(&parameter(row.key)));
        ParameterLabel& label = *labels.back();
        label.setDecimalPlaces(row.decimals);
        label.setSuffix(row.suffix);
        label.setBounds(labelX + 40, row.y, 80, 19);
        sheet.addAndMakeVisible(label);
        sheet.caption(row.caption, {labelX, row.y - (row.y > 500 ? 42 : 18), 160, 14});
    }
    drag(*labels[1], {40.0f, 10.0f}, {40.0f, -60.0f}, plain);
    labels[2]->showEditor();
    labels[2]->getCurrentTextEditor()->setText("-6,5", false);
    labels[3]->showEditor();

    // A disabled fader dims itself while it paints: the second paint shows it dimmed.
    paint(sheet);
    const auto normal = writeSnapshot(paint(sheet), "parameter-controls-sheet");
    const auto doubled = writeSnapshot(paint(sheet, 2.0f), "parameter-controls-sheet@2x");
    for (const auto& file : {normal, doubled})
        EXPECT_TRUE(juce::ImageFileFormat::loadFrom(file).isValid()) << file.getFullPathName();
    std::cout << "parameter controls sheet: " << normal.getFullPathName() << "\n";

    for (auto& label : labels)
        label->hideEditor(true);
    boxOf(*faders[5]).hideEditor(true);
}

} // namespace
