/*
 * Builds and drives Corvane's main editor. The constructor creates one mute, solo and link button
 * per column, a value label for every parameter and the six gain faders, and resized places them
 * at fixed coordinates hung from each fader's centre and bottom. Mute and solo clicks write the
 * preset state and have the processor derive its mute parameters. updateMuteSolo then reads back
 * what plays and dims columns, while link clicks go to the processor's link watcher and
 * updateLinkButtons recolours from it. The editor listens to the mouse on all its children, and a
 * timer copies level snapshots into the meters.
 */
#include "editor/corvane/CorvaneEditor.h"

#include "BinaryData.h"
#include "core/LinkWatcher.h"
#include "editor/look/Palette.h"

#include <array>
#include <cmath>
#include <mutex>

namespace zv::xq::corvane::v1
{
namespace
{
// Parameter keys of the six gain faders in constructor order: sub A, B, C, saturation, original,
// output. Their labels keep their own decimal places while every other label shows whole numbers.
// resized never places them, so only the faders show these values.
constexpr std::array<int, 6> gainKeys{3, 4, 5, 15, 19, 20};
// Mute parameters of the five columns are keys 21 to 25, one per column in order.
constexpr int firstMuteKey = 21;
// With this many output channels or more, the MC button joins the header and the menu bar takes
// the width below.
constexpr int multichannelThreshold = 3;
constexpr int multichannelMenuBarWidth = 460;

// Keys are looked up in the processor's parameter map, not by position in its parameter list.
juce::AudioParameterFloat* parameterOf(CorvaneProcessor& processor, int key)
{
    return processor.parameterMap.at(key);
}

// The index of a button in one of the button arrays, or -1; compared as buttons, since the clicked
// one may be of another kind.
template <typename ButtonType>
int indexIn(const juce::OwnedArray<ButtonType>& buttons, const juce::Button* button)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (static_cast<const juce::Button*>(buttons[i]) == button)
            return i;
    return -1;
}

juce::Font titleFont(float height, float kerning)
{
    return juce::Font(height, juce::Font::plain).withExtraKerningFactor(kerning);
}

// Skips the call when the new alpha is within half an 8-bit step of the current one, since it
// would round to the same stored value. updateMuteSolo passes every fader and label through here
// on each refresh.
void setAlphaIfChanged(juce::Component& component, float alpha)
{
    // The component keeps its alpha in 8 bits.
    if (std::abs(component.getAlpha() - alpha) > 0.5f / 255.0f)
        component.setAlpha(alpha);
}

// Two rectangles that share a row: rules stop short of the row title between them.
void drawRuleWithGap(juce::Graphics& g, int y, float left, float right, float centre, float gap)
{
    // With the drive labels (left 60, right 392, centre 226, gap 30) this draws 60 to 196 and 256
    // to 392. A side whose gap would reach past its end is left out.
    if (left < centre - gap)
        g.drawHorizontalLine(y, left, centre - gap);
    if (centre + gap < right)
        g.drawHorizontalLine(y, centre + gap, right);
}
} // namespace

// The six faders are bound to the keys in gainKeys order; lfeMixer is built from the same
// processor.
CorvaneEditor::CorvaneEditor(CorvaneProcessor& processor_)
    : zv::xq::IMainComponent(processor_), processor(processor_),
      subGainFaderA(parameterOf(processor_, gainKeys[0])),
      subGainFaderB(parameterOf(processor_, gainKeys[1])),
      subGainFaderC(parameterOf(processor_, gainKeys[2])),
      satGainFader(parameterOf(processor_, gainKeys[3])),
      originalGainFader(parameterOf(processor_, gainKeys[4])),
      outputGainFader(parameterOf(processor_, gainKeys[5])), lfeMixer(processor_)
{
    // The buttons take their own copies of the images.
    juce::DrawableImage linkOff, linkOn;
    linkOff.setImage(juce::ImageCache::getFromMemory(BinaryData::link_off_png,
                                                     BinaryData::link_off_pngSize));
    linkOn.setImage(juce::ImageCache::getFromMemory(BinaryData::link_on_png,
                                                    BinaryData::link_on_pngSize));

    for (int column = 0; column < numColumns; ++column)
    {
        // Mute and solo buttons don't toggle on their own click: buttonClicked sets their states,
        // so a Shift or Alt click can change the other buttons too.
        auto* mute = muteButtons.add(new juce::TextButton("M"));
        mute->addListener(this);
        addAndMakeVisible(mute);

        auto* solo = soloButtons.add(new juce::TextButton("S"));
        solo->addListener(this);
        addAndMakeVisible(solo);

        // Every column gets a link button, column 4 too, though resized hides it. The fifth image
        // argument shows while toggled on, and the first state is the link watcher's flag.
        auto* link = linkButtons.add(new juce::DrawableButton("link", juce::DrawableButton::ImageFitted));
        link->setImages(&linkOff, nullptr, nullptr, nullptr, &linkOn);
        link->addListener(this);
        addAndMakeVisible(link);
        link->setToggleState(processor.linkWatcher->isLinked(column), juce::dontSendNotification);
    }

    // Every key below numParameters gets a label; resized hides them all and shows only those it
    // places.
    for (int key = 0; key < numParameters; ++key)
    {
        auto valueLabel = std::make_unique<zv::xq::ParameterLabel>(parameterOf(processor, key));
        addAndMakeVisible(*valueLabel);
        parameterLabels[key] = std::move(valueLabel);
    }
    for (auto& [key, valueLabel] : parameterLabels)
        if (std::find(gainKeys.begin(), gainKeys.end(), key) == gainKeys.end())
            valueLabel->setDecimalPlaces(0);
    // Keys 0, 1 and 2 are the labels between the sub faders, from whose centres paint draws the
    // vertical rules; 29 sits left of sub A.
    for (const int key : {0, 1, 2, 29})
        label(key).setSuffix(" Hz");

    for (auto* fader : {&subGainFaderA, &subGainFaderB, &subGainFaderC, &satGainFader,
                        &originalGainFader, &outputGainFader})
        addAndMakeVisible(fader);
    // Ctrl is both the link toggle and fine mode on a column's fader: a still Ctrl-press toggles
    // the link (mouseUp below) and must not move any value.
    for (int column = 0; column < 4; ++column)
        columnFader(column).waitsForMovement = [](const juce::MouseEvent& e)
        { return e.mods.isCtrlDown(); };

    // Each attachment follows one column's mute parameter. safeThis lets the deferred update find
    // the editor gone and do nothing.
    for (int column = 0; column < numColumns; ++column)
    {
        // A mute parameter moved by the host (automation, a restored state) shows at once. On the
        // message thread the report comes inside the parameter's listener lock, where waiting for
        // the state lock could deadlock with a host's restore: when another thread holds it, the
        // update waits for the message loop instead.
        auto* attachment = muteAttachments.add(new juce::ParameterAttachment(
            *parameterOf(processor, firstMuteKey + column),
            [this, safeThis = juce::Component::SafePointer<CorvaneEditor>(this)](float)
            {
                // try_to_lock never blocks: the update runs here only when the state lock is free
                // at once.
                if (const std::unique_lock<zv::xq::StateLock> lock(processor.stateLock,
                                                                   std::try_to_lock);
                    lock.owns_lock())
                    updateMuteSolo();
                else
                    juce::MessageManager::callAsync(
                        [safeThis]
                        {
                            if (auto* editor = safeThis.getComponent())
                                editor->updateMuteSolo();
                        });
            },
            nullptr));
        // Runs the callback once with the parameter's current value.
        attachment->sendInitialUpdate();
    }

    addAndMakeVisible(lfeMixer);

    // The MC button flips its own toggle. buttonClicked then calls resized, which shows the mixer
    // while the toggle is on; it starts off, so the mixer starts hidden.
    multichannelButton.setButtonText("MC");
    multichannelButton.setClickingTogglesState(true);
    multichannelButton.setToggleState(false, juce::dontSendNotification);
    multichannelButton.addListener(this);
    addAndMakeVisible(multichannelButton);
    multichannelButton.setSize(50, 16);
    // The editor also hears the mixer's Hide, so it can clear the MC toggle that resized reads.
    lfeMixer.hideButton.addListener(this);

    if (processor.getTotalNumOutputChannels() >= multichannelThreshold)
    {
        multichannelButton.setVisible(true);
        menuBarWidth = multichannelMenuBarWidth;
        resized();
        menuBar.addItem(0, &multichannelButton, true, true);
    }
    else
    {
        multichannelButton.setVisible(false);
    }

    // The saturation fader's text box draws no background of its own.
    satGainFader.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);

    // Presses, drags and exits over every fader and label reach the handlers below.
    removeMouseListener(this);
    // In the handlers below, e.eventComponent is then the child under the mouse, which mouseDown
    // and mouseDrag compare against the faders.
    addMouseListener(this, true);

    processor.addChangeListener(this);

    // Both displays are filled once here, so the first paint shows the processor's current state.
    updateMuteSolo();
    updateLinkButtons();

    startTimer(timerIntervalMs);
    setSize(designWidth, designHeight);
}

CorvaneEditor::~CorvaneEditor()
{
    // Listener registrations go first, so no broadcast or mouse event reaches an editor being torn
    // down.
    processor.removeChangeListener(this);
    removeMouseListener(this);
    // The header bar outlives this member: it must not lay out a destroyed button.
    menuBar.items.removeFirstMatchingValue(&multichannelButton);
    menuBar.removeChildComponent(&multichannelButton);
}

// Any column outside 0 to 3, including negatives, gives the original fader.
zv::xq::VUParamSlider& CorvaneEditor::columnFader(int column)
{
    switch (column)
    {
    case 0: return subGainFaderA;
    case 1: return subGainFaderB;
    case 2: return subGainFaderC;
    case 3: return satGainFader;
    default: return originalGainFader;
    }
}

void CorvaneEditor::resized()
{
    IMainComponent::resized();

    // Every label is hidden first and place() shows only those laid out below, so any key not
    // placed stays hidden.
    for (auto& entry : parameterLabels)
        entry.second->setVisible(false);
    for (int column = 0; column < 4; ++column)
    {
        muteButtons[column]->setVisible(true);
        soloButtons[column]->setVisible(true);
    }
    // Column 4, the original, has only a mute button.
    soloButtons[4]->setVisible(false);
    linkButtons[4]->setVisible(false);
    muteButtons[4]->setVisible(true);

    const auto place = [this](int key, int x, int y, int w, int h)
    {
        label(key).setBounds(x, y, w, h);
        label(key).setVisible(true);
    };
    place(29, 27, 134, 42, 19);
    subGainFaderA.setBounds(69, 134, 63, 278);
    place(0, 132, 134, 63, 19);
    subGainFaderB.setBounds(195, 134, 63, 278);
    place(1, 258, 134, 63, 19);
    subGainFaderC.setBounds(321, 134, 63, 278);
    place(2, 384, 134, 63, 19);
    satGainFader.setBounds(457, 134, 63, 278);
    originalGainFader.setBounds(542, 114, 138, 323);
    outputGainFader.setBounds(640, 114, 138, 323);

    // Everything under a column hangs from its fader's centre and bottom.
    const auto placeButtons = [this](int column, float cx, float yb)
    {
        const auto at = [](float v) { return static_cast<int>(v); };
        // For sub A (cx 100, yb 419), solo lands at 67, 409, link at 89, 412 and mute at 111, 409.
        // These are three 22 px slots side by side, with the link button centred on the fader.
        soloButtons[column]->setBounds(at(cx - 33), at(yb - 10), 22, 22);
        linkButtons[column]->setBounds(at(cx - 11), at(yb - 7), 22, 16);
        muteButtons[column]->setBounds(at(cx + 11), at(yb - 10), 22, 22);
    };
    // All three sub faders share sub A's bottom of 412, so yb is 419 for each.
    const float yb = static_cast<float>(subGainFaderA.getBottom() + 7);
    for (int column = 0; column < 3; ++column)
    {
        const auto& fader = columnFader(column);
        const float cx = static_cast<float>(fader.getX() + fader.getWidth() / 2);
        placeButtons(column, cx, yb);
        const auto x = static_cast<int>(cx - 40);
        // Drive and dynamics labels sit 38 and 83 px under yb, 80 wide on the fader's centre. The
        // two ATTACK / DECAY labels share the row 128 px under it, left and right of the centre.
        place(6 + column, x, static_cast<int>(yb + 38), 80, 19);
        place(9 + column, x, static_cast<int>(yb + 83), 80, 19);
        place(26 + column, x, static_cast<int>(yb + 128), 38, 19);
        place(12 + column, static_cast<int>(cx + 2), static_cast<int>(yb + 128), 38, 19);
    }

    // The saturation column uses the same offsets for the labels under DRIVE, COLOR and LOW PASS.
    const float satCx = static_cast<float>(satGainFader.getX() + satGainFader.getWidth() / 2);
    const float satYb = static_cast<float>(satGainFader.getBottom() + 7);
    placeButtons(3, satCx, satYb);
    const auto satX = static_cast<int>(satCx - 40);
    place(16, satX, static_cast<int>(satYb + 38), 80, 19);
    place(17, satX, static_cast<int>(satYb + 83), 80, 19);
    place(18, satX, static_cast<int>(satYb + 128), 80, 19);

    // Centred under the original fader: x is 542 + 69 - 11 = 600, and y is 437 + 3.5 truncated to
    // 440.
    muteButtons[4]->setBounds(originalGainFader.getX() + originalGainFader.getWidth() / 2 - 11,
                              static_cast<int>(originalGainFader.getBottom() + 3.5), 22, 22);

    // The mixer's visibility follows the MC toggle on every layout, so any path through resized
    // reapplies it.
    lfeMixer.setVisible(multichannelButton.getToggleState());
    lfeMixer.setBounds(22, 70, 630, 508);

    repaint();
}

void CorvaneEditor::paint(juce::Graphics& g)
{
    IMainComponent::paint(g);

    const auto panelColour = palette::colour(9);
    // Both ends and the 0.744 stop share one colour, and from 0.745 on it is the darker one. The
    // fill is therefore two flat tones with a hard edge near x 415 (0.745 × 558), not a blend.
    juce::ColourGradient gradient(panelColour, 0.0f, 0.0f, panelColour.withMultipliedBrightness(0.8f),
                                  558.0f, 0.0f, false);
    gradient.addColour(0.744, panelColour);
    gradient.addColour(0.745, panelColour.withMultipliedBrightness(0.8f));
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(22.0f, 70.0f, 530.0f, 508.0f, 5.0f);

    g.setColour(palette::colour(16));
    // Rules run down from y 165 through the centres of the three crossover labels; key 2's reaches
    // 560, the others stop at 425.
    for (const auto& [key, bottom] : {std::pair{0, 425.0f}, {1, 425.0f}, {2, 560.0f}})
    {
        const auto& crossover = label(key);
        g.drawVerticalLine(crossover.getX() + crossover.getWidth() / 2, 165.0f, bottom);
    }
    const auto& driveA = label(6);
    const auto& driveB = label(7);
    const auto& driveC = label(8);
    // The three rules span drive A's left to drive C's right and break around drive B's centre,
    // where DRIVE, DYNAMICS and ATTACK / DECAY are drawn. The gaps grow with those titles' widths.
    const auto left = static_cast<float>(driveA.getX());
    const auto right = static_cast<float>(driveC.getRight());
    const auto centre = static_cast<float>(driveB.getX() + driveB.getWidth() / 2);
    drawRuleWithGap(g, driveA.getY() - 13, left, right, centre, 30.0f);
    drawRuleWithGap(g, label(9).getY() - 13, left, right, centre, 45.0f);
    drawRuleWithGap(g, label(12).getY() - 13, left, right, centre, 60.0f);

    // Text too wide for its box is shortened with an ellipsis.
    const auto title = [&g](const juce::String& text, int x, int y, int w, int h)
    { g.drawText(text, x, y, w, h, juce::Justification::centred, true); };

    g.setFont(titleFont(13.0f, 0.12f));
    g.setColour(juce::Colours::lightgrey);
    const auto& b = subGainFaderB;
    title("SUBHARMONICS", b.getX() - 30, b.getY() - 50, b.getWidth() + 60, 20);
    const auto& sat = satGainFader;
    title("HARMONICS", sat.getX() - 20, sat.getY() - 52, sat.getWidth() + 40, 20);
    const auto& original = originalGainFader;
    title("ORIGINAL", original.getX(), original.getY() - 32, original.getWidth(), 20);
    const auto& output = outputGainFader;
    title("OUTPUT", output.getX(), output.getY() - 32, output.getWidth(), 20);

    g.setFont(titleFont(10.0f, 0.17f));
    g.setColour(palette::colour(18));
    const auto& a = subGainFaderA;
    const auto& c = subGainFaderC;
    title("SUB", a.getX(), a.getY() - 27, a.getWidth(), 20);
    title("THUMP", b.getX(), b.getY() - 27, b.getWidth(), 20);
    title("PUNCH", c.getX(), c.getY() - 27, c.getWidth(), 20);
    title("SATURATION", sat.getX() - 5, sat.getY() - 27, sat.getWidth() + 10, 20);
    title("DRIVE", driveB.getX(), driveB.getY() - 20, driveB.getWidth(), 15);
    title("DYNAMICS", driveB.getX(), label(10).getY() - 20, driveB.getWidth(), 15);
    title("ATTACK / DECAY", driveB.getX() - 10, label(13).getY() - 20, driveB.getWidth() + 20, 15);
    const auto& satDrive = label(16);
    title("DRIVE", satDrive.getX(), satDrive.getY() - 20, satDrive.getWidth(), 15);
    title("COLOR", satDrive.getX(), label(17).getY() - 20, satDrive.getWidth(), 15);
    title("LOW PASS (Hz)", satDrive.getX() - 5, label(18).getY() - 20, satDrive.getWidth() + 16, 15);
}

// Columns are stored as preset state properties solo0..solo4 and mute0..mute4. The mute parameters
// are not touched here; buttonClicked has the processor derive them afterwards.
void CorvaneEditor::setSolo(CorvaneProcessor& processor, int column, bool solo)
{
    processor.setPresetStateProperty("solo" + juce::String(column), solo);
}

void CorvaneEditor::setMute(CorvaneProcessor& processor, int column, bool mute)
{
    processor.setPresetStateProperty("mute" + juce::String(column), mute);
}

void CorvaneEditor::updateMuteSolo()
{
    // Only shows: what plays is the processor's, and opening the window must not change it.
    const auto shown = processor.getMuteSolo();
    for (int column = 0; column < numColumns; ++column)
    {
        const auto index = static_cast<std::size_t>(column);
        soloButtons[column]->setToggleState(shown.solo[index], juce::dontSendNotification);
        muteButtons[column]->setToggleState(shown.mute[index], juce::dontSendNotification);
    }
    // Column 4's solo button is counted too, though it is hidden.
    bool anySolo = false;
    for (auto* solo : soloButtons)
        anySolo = anySolo || solo->getToggleState();

    // Mute wins: a muted column is 0.5 whatever the solos. While any solo is on, the original and
    // every unsoloed column go to 0.7. Example: solo on column 1 and mute on column 2 give 0.7,
    // 1.0, 0.5 and 0.7 for columns 0 to 3, and 0.7 for the original.
    const auto alphaOf = [&](int column)
    {
        if (muteButtons[column]->getToggleState())
            return 0.5f;
        if (anySolo && (column == 4 || !soloButtons[column]->getToggleState()))
            return 0.7f;
        return 1.0f;
    };
    for (int column = 0; column < 3; ++column)
    {
        const float alpha = alphaOf(column);
        setAlphaIfChanged(columnFader(column), alpha);
        // Each sub column dims its fader and its four labels together.
        for (const int key : {6 + column, 9 + column, 12 + column, 26 + column})
            setAlphaIfChanged(label(key), alpha);
    }
    const float satAlpha = alphaOf(3);
    setAlphaIfChanged(satGainFader, satAlpha);
    // The saturation column includes its gain label, key 15, though resized never shows it.
    for (const int key : {16, 17, 15, 18})
        setAlphaIfChanged(label(key), satAlpha);
    setAlphaIfChanged(originalGainFader, alphaOf(4));
}

void CorvaneEditor::updateLinkButtons()
{
    const auto accent = findColour(zv::xq::accentColourId);
    for (int column = 0; column < 3; ++column)
    {
        // When unlinked, a sub column's labels take the editor's label text colour and its thumb
        // turns white.
        const bool linked = processor.linkWatcher->isLinked(column);
        linkButtons[column]->setToggleState(linked, juce::dontSendNotification);
        const auto colour = linked ? accent : findColour(juce::Label::textColourId);
        for (const int key : {26 + column, 12 + column, 6 + column, 9 + column})
            label(key).setColour(juce::Label::textColourId, colour);
        columnFader(column).setColour(juce::Slider::thumbColourId,
                                      linked ? accent : juce::Colours::white);
    }
    // Saturation recolours only its thumb and falls back to the label text colour, not white.
    // Column 4's link button is not refreshed here.
    const bool satLinked = processor.linkWatcher->isLinked(3);
    linkButtons[3]->setToggleState(satLinked, juce::dontSendNotification);
    satGainFader.setColour(juce::Slider::thumbColourId,
                           satLinked ? accent : findColour(juce::Label::textColourId));
}

void CorvaneEditor::endAllGestures()
{
    processor.linkWatcher->endAllGestures();
}

void CorvaneEditor::buttonClicked(juce::Button* button)
{
    // Read live rather than from an event, since triggerClick from mouseUp also arrives here.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();

    // Alt clears every button of the clicked kind, and Shift leaves only the clicked one on. A
    // plain click flips just that one. Example: a Shift-click on solo 2 with solos 0 and 1 on
    // leaves only solo 2 on.
    const auto clickMuteOrSolo = [&](juce::OwnedArray<juce::TextButton>& buttons)
    {
        for (juce::Button* each : buttons)
        {
            if (mods.isAltDown())
                each->setToggleState(false, juce::dontSendNotification);
            else if (mods.isShiftDown())
                each->setToggleState(each == button, juce::dontSendNotification);
            else if (each == button)
                each->setToggleState(!each->getToggleState(), juce::dontSendNotification);
        }
        // Both kinds from what the buttons show: a click starts from what plays, even where the
        // stored flags said otherwise.
        for (int column = 0; column < numColumns; ++column)
        {
            setSolo(processor, column, soloButtons[column]->getToggleState());
            setMute(processor, column, muteButtons[column]->getToggleState());
        }
        // Mute parameters are derived only after all ten flags are written. The buttons are then
        // re-read from what plays, which can differ from what was just clicked.
        processor.deriveMuteParameters();
        updateMuteSolo();
    };

    if (indexIn(soloButtons, button) >= 0)
    {
        clickMuteOrSolo(soloButtons);
    }
    else if (indexIn(muteButtons, button) >= 0)
    {
        clickMuteOrSolo(muteButtons);
    }
    else if (const int column = indexIn(linkButtons, button); column >= 0)
    {
        // With Alt, the new state spreads to every other column's link, column 4 included, before
        // the clicked column is set.
        const bool linked = !button->getToggleState();
        button->setToggleState(linked, juce::dontSendNotification);
        if (mods.isAltDown())
            for (int other = 0; other < numColumns; ++other)
                if (other != column)
                {
                    linkButtons[other]->setToggleState(linked, juce::dontSendNotification);
                    processor.linkWatcher->setLinked(other, linked);
                }
        processor.linkWatcher->setLinked(column, linked);
        // Gestures opened by linked drags are closed whenever a link changes.
        endAllGestures();
        updateLinkButtons();
    }
    else if (button == &lfeMixer.hideButton)
    {
        // The mixer hides itself through its own onClick. Clearing the toggle keeps the resized
        // below from showing it again.
        multichannelButton.setToggleState(false, juce::dontSendNotification);
    }

    // Every click ends here, the MC button's too, though it matches no branch above; resized then
    // sets the mixer's visibility from the MC toggle.
    resized();
    repaint();
}

// Any processor broadcast refreshes both the mute/solo display and the link display.
void CorvaneEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    updateMuteSolo();
    updateLinkButtons();
}

int CorvaneEditor::columnOf(juce::Component* component) const
{
    if (component == nullptr)
        return -1;
    auto* parent = component->getParentComponent();
    const std::array<const juce::Component*, 3> subFaders{&subGainFaderA, &subGainFaderB,
                                                          &subGainFaderC};
    for (int column = 0; column < 3; ++column)
    {
        const auto* fader = subFaders[static_cast<std::size_t>(column)];
        // A direct child of a fader, such as its text box, counts as the fader.
        if (component == fader || parent == fader)
            return column;
        // Only a sub column's four linkable labels count; saturation matches by its fader alone.
        for (const int key : {26 + column, 6 + column, 9 + column, 12 + column})
            if (component == parameterLabels.at(key).get())
                return column;
    }
    if (component == &satGainFader || parent == &satGainFader)
        return 3;
    return -1;
}

void CorvaneEditor::mouseEnter(const juce::MouseEvent&)
{
}

void CorvaneEditor::mouseDown(const juce::MouseEvent& e)
{
    auto* component = e.eventComponent;
    auto* parent = component != nullptr ? component->getParentComponent() : nullptr;

    // A Shift-press on the original or output fader records both values as the start of a paired
    // drag.
    if (e.mods.isShiftDown() && (component == &originalGainFader || component == &outputGainFader))
    {
        pairedDragStartOriginal = static_cast<float>(originalGainFader.getValue());
        pairedDragStartOutput = static_cast<float>(outputGainFader.getValue());
    }

    // Reset on every press, so only a Ctrl-press on a column fader 0..3, or its direct child, arms
    // a link toggle for mouseUp.
    pendingLinkToggleColumn = -1;
    if (e.mods.isCtrlDown())
        for (int column = 0; column < 4; ++column)
        {
            auto* fader = &columnFader(column);
            if (component == fader || parent == fader)
                pendingLinkToggleColumn = column;
        }

    // When the pressed column is linked, the link watcher captures its references at the press.
    const int column = columnOf(component);
    if (column >= 0 && linkButtons[column]->getToggleState())
        processor.linkWatcher->captureReferences(column);
}

void CorvaneEditor::mouseDrag(const juce::MouseEvent& e)
{
    // Ctrl with movement is a fine drag, not a link toggle.
    if (zv::xq::ParameterSlider::movedSincePress(e))
        pendingLinkToggleColumn = -1;

    auto* component = e.eventComponent;
    if (!e.mods.isShiftDown())
        return;
    // A Shift-drag on one of the pair moves the other the opposite way from the recorded starts,
    // keeping their sum. Example: original from -6 to -2 with output starting at 0 sets output to
    // -4.
    if (component == &originalGainFader)
        outputGainFader.setValue(pairedDragStartOutput -
                                     (originalGainFader.getValue() - pairedDragStartOriginal),
                                 juce::sendNotificationAsync);
    else if (component == &outputGainFader)
        originalGainFader.setValue(pairedDragStartOriginal -
                                       (outputGainFader.getValue() - pairedDragStartOutput),
                                   juce::sendNotificationAsync);
}

void CorvaneEditor::mouseUp(const juce::MouseEvent& e)
{
    // The pending column is taken and cleared on every release. The toggle fires only if the mouse
    // didn't move, through triggerClick, so it runs the same buttonClicked path, Alt included.
    const int column = std::exchange(pendingLinkToggleColumn, -1);
    if (column >= 0 && !zv::xq::ParameterSlider::movedSincePress(e))
        linkButtons[column]->triggerClick();
}

void CorvaneEditor::mouseExit(const juce::MouseEvent&)
{
    // With nested listening, leaving any child also ends the gestures, not only leaving the
    // editor.
    endAllGestures();
}

void CorvaneEditor::timerCallback()
{
    IMainComponent::timerCallback();

    const auto levels = processor.getLevelSnapshot();
    const auto show = [](zv::xq::VUParamSlider& fader, const zv::corvane::v1::LevelPair* pairs,
                         bool two)
    {
        fader.rmsLevel[0] = static_cast<float>(pairs[0].rms);
        fader.peakLevel[0] = static_cast<float>(pairs[0].peak);
        if (two)
        {
            fader.rmsLevel[1] = static_cast<float>(pairs[1].rms);
            fader.peakLevel[1] = static_cast<float>(pairs[1].peak);
        }
        fader.twoChannels = two;
        fader.repaint();
    };
    // Original and output meters show two channels unless the input is mono; saturation and the
    // three subs always show one.
    const bool twoChannels = processor.getTotalNumInputChannels() != 1;
    show(originalGainFader, levels.original.data(), twoChannels);
    show(outputGainFader, levels.output.data(), twoChannels);
    show(satGainFader, levels.saturation.data(), false);
    // The sub meters take consecutive entries of levels.subs in column order.
    show(subGainFaderA, &levels.subs[0], false);
    show(subGainFaderB, &levels.subs[1], false);
    show(subGainFaderC, &levels.subs[2], false);
}

} // namespace zv::xq::corvane::v1
