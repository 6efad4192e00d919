// A sample sheet of every control the look and feel draws, in its states (normal, hover, on,
// disabled), on the product's panel with the product's colours: written as PNG under the build
// folder (editor-snapshots/look-and-feel-sheet.png and its 2x twin) for a person to judge.
#include "tests/editor/EditorFixture.h"

#include "BinaryData.h"
#include "editor/look/Palette.h"
#include "editor/shell/MainMenuBar.h"

#include <memory>
#include <vector>

namespace
{

using zv::xq::LookAndFeel_Global;
using zv::xq::palette::colour;

enum class State
{
    normal,
    hover,
    on,
    disabled
};
// The position of each state here is its column: column i starts at columnX + i * columnW. The
// headings in paint are written in the same order, so the two must change together.
constexpr State states[]{State::normal, State::hover, State::on, State::disabled};

// The image is decoded through the image cache. It is then wrapped in a DrawableImage that is
// returned by value. The link and bypass rows pass the addresses of these locals to
// DrawableButton::setImages, which copies the drawables it is given.
juce::DrawableImage imageFrom(const void* data, int size)
{
    return juce::DrawableImage(juce::ImageCache::getFromMemory(data, size));
}

// A processor of its own for each strip, made before the bar that needs it.
struct StripPlugin
{
    // This processor is a base listed before MainMenuBar, so it is constructed first. That lets
    // HeaderStrip hand it by reference to the bar's constructor.
    zv::xq::corvane::v1::CorvaneProcessor processor;
};

// The header bar's strip: the bar draws no background, so the sheet gives it the panel's. It
// shows only the sample buttons put into it, not the bar's own.
class HeaderStrip : private StripPlugin, public zv::xq::MainMenuBar
{
public:
    // The update check given to the bar returns a default Answer straight away, so no strip asks
    // anything over the network.
    HeaderStrip()
        : MainMenuBar(StripPlugin::processor, nullptr,
                      [](const std::atomic<bool>&) { return zv::xq::UpdateCheck::Answer{}; })
    {
        // The bar's own children and items are dropped, so only the buttons the sheet adds are
        // shown.
        removeAllChildren();
        items.clear();
    }
    // The sample buttons arrive as released raw pointers, so the strip owns and deletes them
    // itself.
    ~HeaderStrip() override { deleteAllChildren(); }

    void paint(juce::Graphics& g) override
    {
        // The panel fill is palette entry 9, the same entry the text button row uses as its base
        // colour.
        g.setColour(colour(9));
        g.fillRoundedRectangle(getLocalBounds().toFloat(), 4.0f);
    }
};

// Holds a few controls side by side.
class Box : public juce::Component
{
public:
    // Row makers hand Box released raw pointers, so Box deletes its children when it goes.
    ~Box() override { deleteAllChildren(); }
};

class Sheet : public juce::Component
{
public:
    // columnX is the left margin kept for the row captions. columnW is the width of each state's
    // column.
    static constexpr int columnX = 150, columnW = 130;

    Sheet()
    {
        // The sheet is 150 + 4 × 130 + 260 = 930 px wide. The last 260 px hold the popup menu
        // drawn in paint (x 690 to 890) and the four faders the first test adds below it (x 674 to
        // 926).
        setSize(columnX + 4 * columnW + 260, 680);
        // Rows start at y 48, just under the state headings drawn at y 30 with a height of 14.
        // Each row then moves y down by its height plus 12.
        int y = 48;
        row(y, "TEXT BUTTON", 26,
            [](State s)
            {
                auto b = std::make_unique<juce::TextButton>("preset");
                b->setButtonText("PRESET 1");
                b->setColour(juce::TextButton::buttonColourId, colour(9));
                b->setColour(juce::TextButton::buttonOnColourId, colour(16));
                b->setColour(LookAndFeel_Global::outlineColourId, colour(18));
                b->setSize(96, 24);
                // The button's own colours, set above, take precedence over the look and feel.
                // withState then adds the column's toggle, hover or disabled state.
                return withState(std::move(b), s);
            });
        row(y, "MUTE / SOLO", 26,
            [](State s)
            {
                auto box = std::make_unique<Box>();
                auto m = withState(std::make_unique<juce::TextButton>("M", "M"), s);
                auto solo = withState(std::make_unique<juce::TextButton>("S", "S"), s);
                // Both buttons are 22 px square with an 8 px gap, which fills the 52 px box
                // exactly.
                m->setBounds(0, 0, 22, 22);
                solo->setBounds(30, 0, 22, 22);
                box->addAndMakeVisible(m.release());
                box->addAndMakeVisible(solo.release());
                box->setSize(52, 22);
                return box;
            });
        row(y, "A / B SWITCH", 24,
            [](State s)
            {
                auto strip = std::make_unique<HeaderStrip>();
                // For the on column, the name ends in B rather than A. Both buttons are then given
                // the normal state, so neither one is toggled on.
                auto ab = std::make_unique<juce::TextButton>(s == State::on ? "button a b;B"
                                                                            : "button a b;A");
                ab->setButtonText("A | B");
                ab->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
                // The two buttons sit at x 6 to 56 and 58 to 108, inside the 114 px strip.
                ab->setBounds(6, 4, 50, 16);
                auto copy = std::make_unique<juce::TextButton>("button a b copy");
                copy->setButtonText("Copy");
                copy->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
                copy->setBounds(58, 4, 50, 16);
                strip->addAndMakeVisible(
                    withState(std::move(ab), s == State::on ? State::normal : s).release());
                strip->addAndMakeVisible(
                    withState(std::move(copy), s == State::on ? State::normal : s).release());
                strip->setSize(114, 24);
                return strip;
            });
        row(y, "TICK BOX", 24,
            [](State s)
            {
                auto t = std::make_unique<juce::ToggleButton>("LFE PRE");
                t->setButtonText("LFE PRE");
                t->setSize(110, 22);
                return withState(std::move(t), s);
            });
        row(y, "SLIDING SWITCH", 24,
            [](State s)
            {
                // This is the same ToggleButton class as the tick box, but with no text and a 40 ×
                // 20 size.
                auto t = std::make_unique<juce::ToggleButton>("switch");
                t->setSize(40, 20);
                return withState(std::move(t), s);
            });
        row(y, "LINK / BYPASS", 26,
            [](State s)
            {
                auto box = std::make_unique<Box>();
                auto link = std::make_unique<juce::DrawableButton>(
                    "link", juce::DrawableButton::ImageFitted);
                const auto off = imageFrom(BinaryData::link_off_png, BinaryData::link_off_pngSize);
                const auto on = imageFrom(BinaryData::link_on_png, BinaryData::link_on_pngSize);
                // The argument order is normal, over, down, disabled, normal-on. The link gives
                // only the off image and the on image.
                link->setImages(&off, nullptr, nullptr, nullptr, &on);
                link->setBounds(0, 3, 22, 16);
                auto bypass = std::make_unique<juce::DrawableButton>(
                    "button soft bypass", juce::DrawableButton::ImageFitted);
                const auto bypassOff =
                    imageFrom(BinaryData::soft_bypass_off_png, BinaryData::soft_bypass_off_pngSize);
                const auto bypassOn =
                    imageFrom(BinaryData::soft_bypass_on_png, BinaryData::soft_bypass_on_pngSize);
                // The bypass uses its on image both while pressed and when toggled on.
                bypass->setImages(&bypassOff, nullptr, &bypassOn, nullptr, &bypassOn);
                bypass->setBounds(34, 0, 22, 22);
                // Both buttons get a transparent on-background, so toggling them on paints only
                // their image.
                for (auto* b : {link.get(), bypass.get()})
                    b->setColour(juce::DrawableButton::backgroundOnColourId,
                                 juce::Colours::transparentBlack);
                box->addAndMakeVisible(withState(std::move(link), s).release());
                box->addAndMakeVisible(withState(std::move(bypass), s).release());
                box->setSize(56, 22);
                return box;
            });
        row(y, "SLIDER", 60,
            [](State s)
            {
                auto slider = std::make_unique<juce::Slider>(juce::Slider::LinearHorizontal,
                                                             juce::Slider::TextBoxAbove);
                // The text box is set above with a size of 0 × 0. This call repeats the style
                // chosen in the constructor.
                slider->setTextBoxStyle(juce::Slider::TextBoxAbove, false, 0, 0);
                slider->setRange(20.0, 120.0, 1.0);
                slider->setTextValueSuffix(" Hz");
                slider->setSize(120, 60);
                // The value is set after setSize. The on column shows 105 Hz and the others show
                // 35 Hz.
                slider->setValue(s == State::on ? 105.0 : 35.0);
                slider->setEnabled(s != State::disabled);
                slider->resized(); // the value box follows the value
                return slider;
            });
        row(y, "RANGE", 30,
            [](State s)
            {
                auto slider = std::make_unique<juce::Slider>(juce::Slider::TwoValueHorizontal,
                                                             juce::Slider::NoTextBox);
                slider->setRange(0.0, 1.0);
                // The lower thumb stays at 0.2. The upper thumb is at 0.6, or 0.9 in the on
                // column.
                slider->setMinAndMaxValues(0.2, s == State::on ? 0.9 : 0.6);
                slider->setEnabled(s != State::disabled);
                slider->setSize(120, 30);
                return slider;
            });
        row(y, "VALUE LABEL", 24,
            [](State s)
            {
                auto label =
                    std::make_unique<juce::Label>("value", s == State::on ? "-Inf dB" : "-12.5 dB");
                label->setJustificationType(juce::Justification::centred);
                label->setFont(juce::Font(13.0f));
                label->setSize(80, 19);
                label->setEnabled(s != State::disabled);
                return label;
            });
        row(y, "COMBO BOX", 24,
            [](State s)
            {
                auto box = std::make_unique<juce::ComboBox>("layout");
                // Item IDs start at 1, so STEREO is 1 and 5.1 is 2. The on column selects 5.1
                // without sending a notification.
                box->addItemList({"STEREO", "5.1"}, 1);
                box->setSelectedId(s == State::on ? 2 : 1, juce::dontSendNotification);
                box->setEnabled(s != State::disabled);
                box->setSize(120, 22);
                // ComboBox is not a Button, so withState cannot set hover on it. The hover column
                // instead gets palette entry 18 as its outline.
                if (s == State::hover)
                    box->setColour(juce::ComboBox::outlineColourId, colour(18));
                return box;
            });
        row(y, "TABS", 26,
            [](State s)
            {
                auto bar =
                    std::make_unique<juce::TabbedButtonBar>(juce::TabbedButtonBar::TabsAtTop);
                for (const auto* name : {"INPUT", "LFE", "OUT"})
                    bar->addTab(name, juce::Colours::black, -1);
                // The on column shows the second tab, LFE, as current.
                bar->setCurrentTabIndex(s == State::on ? 1 : 0);
                bar->setEnabled(s != State::disabled);
                bar->setSize(120, 24);
                return bar;
            });
        // After the last row, y is 494, so the header bar sits at 502.
        addHeaderBar(y + 8);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(colour(5));
        g.setFont(juce::Font(10.0f).withExtraKerningFactor(0.17f));
        g.setColour(colour(18));
        const char* stateNames[]{"NORMAL", "HOVER", "ON", "DISABLED"};
        // One heading is drawn for each state column, in the order of states.
        for (int i = 0; i < 4; ++i)
            g.drawText(stateNames[i], columnX + i * columnW, 30, columnW, 14,
                       juce::Justification::centredLeft);
        // Each caption is drawn in the left margin at its row's y and height, 16 px in from the
        // edge.
        for (const auto& [text, y, h] : captions)
            g.drawText(text, 16, y, columnX - 24, h, juce::Justification::centredLeft);

        // The logo, as the main component draws it over its children.
        const auto logo =
            juce::ImageCache::getFromMemory(BinaryData::logo_png, BinaryData::logo_pngSize);
        // The logo is drawn 211 × 32 px, its bottom 16 px above the sheet's bottom edge.
        g.drawImage(logo, {16.0f, static_cast<float>(getHeight() - 48), 211.0f, 32.0f},
                    juce::RectanglePlacement::fillDestination);

        // A popup menu, drawn item by item as the menu window would.
        const int menuX = columnX + 4 * columnW + 20, menuW = 200;
        const struct
        {
            const char* text;
            bool separator, active, highlighted, ticked, subMenu;
        } items[]{
            {"Save preset...", false, true, false, false, false},
            {"Factory", false, true, true, false, true},
            {"", true, true, false, false, false},
            {"Default preset", false, true, false, true, false},
            {"Restore factory presets", false, false, false, false, false},
        };
        // The height is 4 + 4 × 24 + 9 = 109 px, which leaves 2 px of padding above and below the
        // items.
        int menuH = 4;
        for (const auto& item : items)
            menuH += item.separator ? 9 : 24;
        // A reference dynamic_cast throws std::bad_cast if the sheet's look and feel is not a
        // LookAndFeel_Global.
        auto& lf = dynamic_cast<LookAndFeel_Global&>(getLookAndFeel());
        {
            // The save state undoes the origin and clip changes once the menu is drawn.
            juce::Graphics::ScopedSaveState state(g);
            g.setOrigin(menuX, 48);
            g.reduceClipRegion(0, 0, menuW, menuH);
            lf.drawPopupMenuBackground(g, menuW, menuH);
            int y = 2;
            for (const auto& item : items)
            {
                const int h = item.separator ? 9 : 24;
                // Each item is inset 2 px on both sides, giving a width of 196. A separator is 9
                // px tall and every other item is 24 px.
                lf.drawPopupMenuItem(g, {2, y, menuW - 4, h}, item.separator, item.active,
                                     item.highlighted, item.ticked, item.subMenu, item.text,
                                     juce::String(item.text) == "Save preset..." ? "Ctrl+S" : "",
                                     nullptr, nullptr);
                y += h;
            }
        }
    }

    // This is public so the test can add its faders. It keeps every top-level child alive as long
    // as the sheet.
    std::vector<std::unique_ptr<juce::Component>> owned;

private:
    // The header bar's row as the main component shows it, its buttons laid out left to right.
    void addHeaderBar(int y)
    {
        captions.push_back({"HEADER BAR", y, 24});
        auto strip = std::make_unique<HeaderStrip>();
        int x = 8;
        // Each call places a control 16 px tall, 4 px down, then moves x on by the width plus an 8
        // px gap.
        const auto place = [&](juce::Component* c, int w)
        {
            c->setBounds(x, 4, w, 16);
            strip->addAndMakeVisible(c);
            x += w + 8;
        };
        const auto imageButton = [&](const char* name, const void* data, int size)
        {
            auto* b = new juce::ImageButton(name);
            const auto image = juce::ImageCache::getFromMemory(data, size);
            // Only the normal image is given, with no overlay. The image is rescaled to the
            // button, keeping its proportions.
            b->setImages(false, true, true, image, 1.0f, {}, {}, 1.0f, {}, {}, 1.0f, {});
            return b;
        };
        // The arrow is a chevron 10 wide and 20 tall, stroked 4 px in white. The previous arrow is
        // the mirror of the next one.
        const auto arrow = [](bool right)
        {
            auto* b = new juce::DrawableButton(right ? "button preset next" : "button preset prev",
                                               juce::DrawableButton::ImageFitted);
            juce::DrawablePath path;
            juce::Path p;
            p.startNewSubPath(right ? 0.0f : 10.0f, 0.0f);
            p.lineTo(right ? 10.0f : 0.0f, 10.0f);
            p.lineTo(right ? 0.0f : 10.0f, 20.0f);
            path.setPath(p);
            path.setStrokeType(juce::PathStrokeType(4.0f));
            path.setStrokeFill(juce::Colours::white);
            b->setImages(&path);
            return b;
        };
        const auto text = [](const char* name, const char* label)
        {
            auto* b = new juce::TextButton(name);
            b->setButtonText(label);
            b->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
            return b;
        };
        place(imageButton("button undo", BinaryData::undo_png, BinaryData::undo_pngSize), 16);
        place(imageButton("button redo", BinaryData::redo_png, BinaryData::redo_pngSize), 16);
        place(text("button a b;A", "A | B"), 50);
        place(text("button a b copy", "Copy"), 50);
        place(arrow(false), 26);
        place(text("button preset", "PRESET 1"), 128);
        place(arrow(true), 26);
        place(imageButton("button update", BinaryData::update_png, BinaryData::update_pngSize), 16);
        place(text("info menu", "i"), 16);
        // The widths add up to 344 and there are nine 8 px gaps. So x ends at 8 + 344 + 72 = 424,
        // which is the strip's width including an 8 px right margin.
        strip->setBounds(columnX, y, x, 24);
        addAndMakeVisible(*strip);
        // The strip is shown before it is moved into owned; it stays the same object, so the
        // sheet's child pointer still holds.
        owned.push_back(std::move(strip));
    }

    // Only Buttons get the on and hover states. Hover is set directly with setState, without any
    // mouse. Every control, Button or not, is disabled in the disabled column.
    template <typename C> static std::unique_ptr<C> withState(std::unique_ptr<C> c, State s)
    {
        if constexpr (std::is_base_of_v<juce::Button, C>)
        {
            if (s == State::on)
                c->setToggleState(true, juce::dontSendNotification);
            if (s == State::hover)
                c->setState(juce::Button::buttonOver);
        }
        c->setEnabled(s != State::disabled);
        return c;
    }

    // make runs once for each state. Each control is centred in the row: a 24 px button in a 26 px
    // row sits at y + 1.
    template <typename Make> void row(int& y, const char* caption, int height, Make make)
    {
        captions.push_back({caption, y, height});
        for (int i = 0; i < 4; ++i)
        {
            auto c = make(states[i]);
            c->setTopLeftPosition(columnX + i * columnW, y + (height - c->getHeight()) / 2);
            addAndMakeVisible(*c);
            // Sliders are laid out again once they are placed and added, when they take on the
            // sheet's look and feel.
            if (auto* slider = dynamic_cast<juce::Slider*>(c.get()))
                slider->resized();
            owned.push_back(std::move(c));
        }
        y += height + 12;
    }

    // Each caption holds the text, y and height that paint draws it with.
    std::vector<std::tuple<juce::String, int, int>> captions;
};

class SampleSheet : public zv::test::EditorFixture
{
};

// The colours are set on the fixture's look and feel before the sheet is built, so every control
// below is made with them.
TEST_F(SampleSheet, WritesEveryControlInItsStates)
{
    // The product's editor repaints these colours on the default look and feel.
    lookAndFeel->setColour(LookAndFeel_Global::accentColourId,
                           juce::Colour(zv::xq::colours::productAccent));
    lookAndFeel->setColour(juce::Slider::thumbColourId,
                           juce::Colour(zv::xq::colours::productAccent));
    lookAndFeel->setColour(juce::TextButton::textColourOnId,
                           juce::Colour(zv::xq::colours::productAccent));
    lookAndFeel->setColour(juce::Label::backgroundColourId, colour(22));
    lookAndFeel->setColour(LookAndFeel_Global::outlineColourId,
                           juce::Colour(zv::xq::colours::transparentBlack));
    lookAndFeel->setColour(juce::DrawableButton::backgroundColourId,
                           juce::Colour(zv::xq::colours::transparentBlack));

    Sheet sheet;
    // Faders: a gain fader at three values and disabled, with the bubble riding the thumb.
    const double values[]{-6.0, -24.0, 6.0, 0.0};
    for (int i = 0; i < 4; ++i)
    {
        auto fader = std::make_unique<juce::Slider>(juce::Slider::LinearVertical,
                                                    juce::Slider::TextBoxAbove);
        fader->setTextBoxStyle(juce::Slider::TextBoxAbove, false, 0, 0);
        fader->setRange(-48.0, 12.0, 0.1);
        fader->setTextValueSuffix(" dB");
        fader->setNumDecimalPlacesToDisplay(1);
        // The faders start at x 674 + 63i and y 220, each 63 × 278 px, clear of the menu, which
        // ends at y 157.
        fader->setBounds(Sheet::columnX + 4 * Sheet::columnW + 4 + i * 63, 220, 63, 278);
        fader->setValue(values[i]);
        fader->setEnabled(i != 3);
        fader->resized();
        sheet.addAndMakeVisible(*fader);
        sheet.owned.push_back(std::move(fader));
    }

    // The sheet is painted at scale 1 and at scale 2, and each picture is written to its own file.
    const auto normal = writeSnapshot(paint(sheet), "look-and-feel-sheet");
    const auto doubled = writeSnapshot(paint(sheet, 2.0f), "look-and-feel-sheet@2x");
    for (const auto& file : {normal, doubled})
    {
        // Each written file is read back to prove it holds a valid image.
        const auto read = juce::ImageFileFormat::loadFrom(file);
        EXPECT_TRUE(read.isValid()) << file.getFullPathName();
    }
    std::cout << "sample sheet: " << normal.getFullPathName() << "\n";
}

TEST_F(SampleSheet, WritesTheEmbeddedImagesAtTheirOwnSize)
{
    const std::pair<const void*, int> images[]{
        {BinaryData::link_off_png, BinaryData::link_off_pngSize},
        {BinaryData::link_on_png, BinaryData::link_on_pngSize},
        {BinaryData::soft_bypass_off_png, BinaryData::soft_bypass_off_pngSize},
        {BinaryData::soft_bypass_on_png, BinaryData::soft_bypass_on_pngSize},
        {BinaryData::undo_png, BinaryData::undo_pngSize},
        {BinaryData::redo_png, BinaryData::redo_pngSize},
        {BinaryData::update_png, BinaryData::update_pngSize},
        {BinaryData::value_tag_png, BinaryData::value_tag_pngSize},
        {BinaryData::bubble_png, BinaryData::bubble_pngSize},
        {BinaryData::tick_box_png, BinaryData::tick_box_pngSize},
        {BinaryData::ticked_box_png, BinaryData::ticked_box_pngSize},
        {BinaryData::logo_png, BinaryData::logo_pngSize},
    };
    // The image is a cleared 900 × 400 ARGB software image, filled with palette entry 5 to match
    // the sheet's panel.
    juce::Image sheet(juce::Image::ARGB, 900, 400, true, juce::SoftwareImageType());
    juce::Graphics g(sheet);
    g.fillAll(colour(5));
    int x = 10, y = 10, rowHeight = 0;
    for (const auto& [data, size] : images)
    {
        const auto image = juce::ImageCache::getFromMemory(data, size);
        ASSERT_TRUE(image.isValid());
        // When the next image would pass the right edge, it wraps to a new line. The new line
        // starts 10 px below the tallest image in the line before.
        if (x + image.getWidth() > sheet.getWidth())
        {
            x = 10;
            y += rowHeight + 10;
            rowHeight = 0;
        }
        g.drawImageAt(image, x, y);
        x += image.getWidth() + 10;
        // rowHeight keeps the tallest image in the current line.
        rowHeight = juce::jmax(rowHeight, image.getHeight());
    }
    // The images are drawn at their own size, with no scaling.
    writeSnapshot(sheet, "embedded-images");
}

} // namespace
