// corvane-window-pictures: opens the plug-in's window on a real processor, as a host does, and
// writes the states a user reads about as PNG files, painted at twice the design size so that
// they stay sharp in print. The build runs it for the user manual. Everything it stores goes to a
// temporary home folder; the open preset menu needs a display (the build gives it xvfb-run).
#include "core/CorvaneProcessor.h"
#include "core/ParameterTable.h"
#include "editor/corvane/CorvaneEditor.h"
#include "editor/shell/PluginEditor.h"
#include "editor/shell/PresetDialogs.h"
#include "tests/editor/BassNotes.h"
#include "tests/support/TemporaryHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <utility>

namespace
{
using zv::xq::corvane::v1::CorvaneEditor;
using zv::xq::corvane::v1::CorvaneProcessor;

constexpr float pictureScale = 2.0f;

void require(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(what);
}

void runMessages(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Shows the preset menu inside the window instead of a window of its own, so that painting the
// window paints the menu with it.
struct MenuInsideWindow : zv::xq::PresetDialogs
{
    explicit MenuInsideWindow(juce::Component& window_) : window(window_) {}

    void showMenu(const juce::PopupMenu& menu, juce::Component& target,
                  std::function<void(int)> done) override
    {
        auto shown = menu;
        shown.showMenuAsync(
            juce::PopupMenu::Options().withParentComponent(&window).withTargetComponent(&target),
            std::move(done));
    }

    juce::Component& window;
};

class Pictures
{
public:
    Pictures(const juce::File& folder_, const juce::File& factoryPresets) : folder(folder_)
    {
        require(folder.createDirectory().wasOk(), "cannot create the output folder");
        // A recent update check: opening the window must not go to the network.
        storeUpdateCheck("1.8");

        // The preset folder as after "Restore factory presets".
        presetFolder = juce::File(processor.getPresetFolder());
        require(factoryPresets.isDirectory() && factoryPresets.copyDirectoryTo(presetFolder),
                "cannot copy the factory presets");
    }

    void writeAll()
    {
        setLayout(juce::AudioChannelSet::stereo());
        loadPreset();

        writeStereo();
        writeHeaderBar();
        loadPreset();
        // A loaded preset leaves the A/B slot alone: make both sides this sound again.
        processor.copyStateToOther();
        writeSurround();
    }

private:
    // The whole window playing with its controls numbered, the same with soft bypass on, and the
    // open preset menu.
    void writeStereo()
    {
        auto& main = open();
        play(main, 2);
        auto labelled = paint(main, main.getLocalBounds());
        drawCallouts(labelled, main);
        write(labelled, "window-labelled");

        processor.setSoftBypass(true);
        main.timerCallback();
        write(paint(main, main.getLocalBounds()), "window-soft-bypass");
        processor.setSoftBypass(false);
        main.timerCallback();

        writePresetMenu(main);
        close();
    }

    // The header row with everything lit: a newer version known, B active and changed.
    void writeHeaderBar()
    {
        storeUpdateCheck("9.0");
        auto& main = open();
        require(main.menuBar.updateButton.isVisible(), "no update button");
        setPlain("sub_gain_dB_C", -9.0f);
        processor.swapABState();
        setPlain("sat_drive", 45.0f);
        runMessages(100);
        require(main.menuBar.abButton.getName() == "button a b;B", "B is not active");
        write(paint(main, {0, 0, main.getWidth(), 64}), "header-bar");
        close();
        storeUpdateCheck("1.8");
    }

    // 5.1 with the weighting panel open: centre and surrounds count less in the analysis.
    void writeSurround()
    {
        setLayout(juce::AudioChannelSet::create5point1());
        for (const auto& [identifier, value] :
             {std::pair{"LFE_mix_3", 60.0f}, {"LFE_mix_5", 30.0f}, {"LFE_mix_6", 30.0f}})
            setPlain(identifier, value);
        auto& main = open();
        main.multichannelButton.setToggleState(true, juce::dontSendNotification);
        main.buttonClicked(&main.multichannelButton);
        require(main.lfeMixer.isVisible(), "the weighting panel is closed");
        play(main, 6);
        main.lfeMixer.timerCallback();
        write(paint(main, main.getLocalBounds()), "window-5.1-weighting");
        close();
    }

    // The factory preset that has every column on, linked.
    juce::File preset() const { return presetFolder.getChildFile("Mastering/Low End Lift.zvp"); }

    void loadPreset()
    {
        require(processor.loadPreset(preset().getFullPathName()), "cannot load a preset");
    }

    // Numbered discs beside the controls, in the order of the manual's table of controls: each
    // points at a spot of its control (a proportion of its bounds) from a distance in design
    // pixels.
    void drawCallouts(juce::Image& image, CorvaneEditor& main)
    {
        struct Callout
        {
            juce::Component* control;
            juce::Point<float> spot; // proportions of the control's bounds
            juce::Point<float> offset;
        };
        auto& bar = main.menuBar;
        const juce::Point<float> above{0.0f, -15.0f}, left{-22.0f, 0.0f}, below{0.0f, 26.0f};
        const Callout callouts[] = {
            {&main.softBypassButton, {0.5f, 1.0f}, {0.0f, 17.0f}},
            {&bar.undoButton, {1.3f, 1.0f}, below},
            {&bar.abButton, {1.0f, 1.0f}, below},
            {&bar.presetButton, {0.5f, 1.0f}, below},
            {&bar.infoMenu, {0.5f, 1.0f}, below},
            {&main.label(29), {0.5f, 0.0f}, above},
            {&main.label(0), {0.5f, 0.0f}, above},
            {&main.label(1), {0.5f, 0.0f}, above},
            {&main.label(2), {0.5f, 0.0f}, above},
            {&main.subGainFaderA, {0.33f, 0.5f}, left},
            {&main.subGainFaderA, {0.0f, 0.95f}, {-24.0f, 0.0f}},
            {main.soloButtons[0], {0.0f, 0.5f}, {-22.0f, 0.0f}},
            {&main.label(6), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.label(9), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.label(26), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.satGainFader, {0.33f, 0.5f}, left},
            {&main.label(16), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.label(17), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.label(18), {0.0f, 0.5f}, {-14.5f, 0.0f}},
            {&main.originalGainFader, {0.38f, 0.4f}, {-28.0f, 0.0f}},
            {&main.outputGainFader, {0.38f, 0.4f}, {-28.0f, 0.0f}},
        };

        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(pictureScale));
        const juce::Colour disc(0xffffc21a), ink(0xff021929);
        constexpr float radius = 9.5f;
        int number = 0;
        for (const auto& callout : callouts)
        {
            const auto bounds =
                main.getLocalArea(callout.control, callout.control->getLocalBounds()).toFloat();
            const juce::Point<float> spot{bounds.getX() + callout.spot.x * bounds.getWidth(),
                                          bounds.getY() + callout.spot.y * bounds.getHeight()};
            const auto centre = spot + callout.offset;
            const auto circle =
                juce::Rectangle<float>(2.0f * radius, 2.0f * radius).withCentre(centre);

            g.setColour(disc);
            const juce::Line<float> leader(centre, spot);
            if (leader.getLength() > radius)
                g.drawLine(leader.withShortenedStart(radius), 1.5f);
            g.fillEllipse(circle);
            g.setColour(ink);
            g.drawEllipse(circle, 1.0f);
            g.setFont(juce::Font(13.0f, juce::Font::bold));
            g.drawText(juce::String(++number), circle, juce::Justification::centred, false);
        }
    }

    void setPlain(const char* identifier, float value)
    {
        const auto* definition = zv::xq::corvane::v1::findParameter(identifier);
        require(definition != nullptr, "unknown parameter");
        auto* parameter = processor.parameterMap.at(definition->key);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    void storeUpdateCheck(const char* lastVersion)
    {
        const auto now = std::time(nullptr);
        char text[32] = {};
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", std::localtime(&now));
        auto& settings = processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
        settings.setValue("lastupdatecheck", juce::String(text));
        settings.setValue("lastversion", lastVersion);
    }

    void setLayout(const juce::AudioChannelSet& layout)
    {
        processor.releaseResources();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add(layout);
        buses.outputBuses.add(layout);
        require(processor.setBusesLayout(buses), "layout refused");
    }

    CorvaneEditor& open()
    {
        shell.reset(dynamic_cast<zv::xq::PluginEditor*>(processor.createEditor()));
        require(shell != nullptr, "no editor");
        auto* main = dynamic_cast<CorvaneEditor*>(shell->mainComponent.get());
        require(main != nullptr, "no product window");
        runMessages(50);
        return *main;
    }

    void close()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        runMessages(50);
        shell.reset();
    }

    // A second and a half of bass notes, then the meters take their readings.
    void play(CorvaneEditor& main, int channels)
    {
        processor.prepareToPlay(48000.0, 480);
        zv::test::playBass(processor, channels, 1.5);
        main.timerCallback();
        require(main.outputGainFader.rmsLevel[0] > -60.0f, "the meters do not move");
        runMessages(50);
    }

    void writePresetMenu(CorvaneEditor& main)
    {
        require(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr,
                "the preset menu needs a display: run under xvfb-run");
        auto& bar = main.menuBar;
        bar.presets.setDialogs(std::make_unique<MenuInsideWindow>(main));
        const int children = main.getNumChildComponents();
        // Painted at once: the menu closes itself when no window of the process has focus.
        bar.presetButton.onClick();
        require(main.getNumChildComponents() == children + 1, "the preset menu did not open");
        auto* menu = main.getChildComponent(children);

        // The menu with the header bar above it.
        const auto area = menu->getBounds()
                              .getUnion(main.getLocalArea(&bar, bar.getLocalBounds()))
                              .expanded(12)
                              .getIntersection(main.getLocalBounds());
        write(paint(main, area), "preset-menu");
        juce::PopupMenu::dismissAllActiveMenus();
        runMessages(50);
    }

    // Paints an area of the window, in design pixels, at the picture scale.
    static juce::Image paint(juce::Component& window, juce::Rectangle<int> area)
    {
        juce::Image image(juce::Image::ARGB, juce::roundToInt(area.getWidth() * pictureScale),
                          juce::roundToInt(area.getHeight() * pictureScale), true,
                          juce::SoftwareImageType());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::translation(static_cast<float>(-area.getX()),
                                                          static_cast<float>(-area.getY()))
                           .scaled(pictureScale));
        window.paintEntireComponent(g, true);
        return image;
    }

    void write(const juce::Image& image, const juce::String& name)
    {
        const auto file = folder.getChildFile(name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        require(out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out),
                "cannot write a picture");
        std::cout << file.getFullPathName() << " (" << image.getWidth() << " x "
                  << image.getHeight() << ")\n";
    }

    juce::File folder;
    juce::File presetFolder;
    zv::test::TemporaryHome home;
    CorvaneProcessor processor;
    std::unique_ptr<zv::xq::PluginEditor> shell;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: corvane-window-pictures OUTPUT-FOLDER FACTORY-PRESET-FOLDER\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI gui;
    const auto here = juce::File::getCurrentWorkingDirectory();
    try
    {
        Pictures pictures(here.getChildFile(argv[1]), here.getChildFile(argv[2]));
        pictures.writeAll();
    }
    catch (const std::exception& failure)
    {
        std::cerr << "corvane-window-pictures: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
