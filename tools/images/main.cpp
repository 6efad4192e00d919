// corvane-images OUTPUT_FOLDER FONT_FILE: draws the editor's images from vector paths and writes
// them as PNG files. Run by the build; the same font and JUCE give byte-identical files.
#include "editor/look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <iostream>

namespace
{

using zv::xq::palette::colour;
using Paint = std::function<void(juce::Graphics&, float w, float h)>;

const juce::Colour white{zv::xq::colours::white};

// Lays the text out on one line from the origin and takes its glyph outlines as a path in font
// units; the caller rescales it, so the font's height only sets the outline's resolution.
juce::Path textPath(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath(path);
    return path;
}

// Scales a path so that its height becomes `height`, its top-left landing at (x, y).
juce::Path placedAtHeight(juce::Path path, float x, float y, float height)
{
    const auto b = path.getBounds();
    // The scale comes from the path's own bounds, so for capital letters the height that results
    // is the cap height. For example, in the 128-pixel logo a target of 30.72 over outlines 70
    // units tall gives a scale of about 0.44.
    const float scale = height / b.getHeight();
    // The path is moved to the origin before it is scaled, so the scaling cannot shift it, and
    // only then is its top-left moved to (x, y).
    path.applyTransform(
        juce::AffineTransform::translation(-b.getX(), -b.getY()).scaled(scale).translated(x, y));
    return path;
}

// The maker's mark: a ring around one period of a deep wave, the low end it reinforces.
void drawMark(juce::Graphics& g, juce::Rectangle<float> area)
{
    // The ring is inset by 6% of the area's width on every side, so the wave's stroke and the
    // ring's edge stay inside the image.
    const auto ring = area.reduced(area.getWidth() * 0.06f);
    g.setColour(colour(2));
    g.fillEllipse(ring);
    juce::Path wave;
    const auto inner = ring.reduced(ring.getWidth() * 0.2f);
    const int steps = 64;
    // There are 65 points, i = 0 through 64, so t reaches exactly 1 and the line spans one full
    // sine period. The minus sign makes the first half rise, because y grows downward.
    for (int i = 0; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) / steps;
        const float x = inner.getX() + t * inner.getWidth();
        const float y = inner.getCentreY() -
                        0.32f * inner.getHeight() * std::sin(juce::MathConstants<float>::twoPi * t);
        if (i == 0)
            wave.startNewSubPath(x, y);
        else
            wave.lineTo(x, y);
    }
    g.setColour(white);
    g.strokePath(wave, juce::PathStrokeType(ring.getWidth() * 0.085f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}

void drawLogo(juce::Graphics& g, const juce::Typeface::Ptr& face, float w, float h)
{
    // The mark takes an h-by-h square at the left. For the 844×128 logo the text then starts at x
    // = 148.48.
    drawMark(g, {0.0f, 0.0f, h, h});
    juce::Font font(face);
    font.setHeight(100.0f);
    font.setExtraKerningFactor(0.22f);
    const float textX = h + 0.16f * h;
    // Cap heights: the maker's name smaller and above, the product's name below it.
    const auto maker = placedAtHeight(textPath(font, "VANDRELL"), textX, 0.16f * h, 0.24f * h);
    font.setExtraKerningFactor(0.12f);
    const auto product = placedAtHeight(textPath(font, "CORVANE"), textX, 0.5f * h, 0.36f * h);
    g.setColour(white.withAlpha(0.72f));
    g.fillPath(maker);
    g.setColour(white);
    g.fillPath(product);
    // The width plays no part: the text's size and place come from h only.
    juce::ignoreUnused(w);
}

juce::Path powerSymbol(float w, float h)
{
    // The symbol is fitted to the smaller side, and its centre is pushed down by 4% of that side
    // to leave room for the stem. At 62×66 this gives a centre of (31, 35.48) and a radius of
    // 21.08.
    const float size = juce::jmin(w, h);
    const float cx = w / 2, cy = h / 2 + size * 0.04f;
    const float radius = size * 0.34f;
    juce::Path p;
    const float gap = juce::degreesToRadians(38.0f);
    // JUCE measures arc angles clockwise from twelve o'clock, so this leaves a 76° opening centred
    // at the top, where the stem goes.
    p.addCentredArc(cx, cy, radius, radius, 0.0f, gap, juce::MathConstants<float>::twoPi - gap,
                    true);
    // The stem starts 0.12 of the size above the ring and ends 0.2 of the radius above the centre.
    p.startNewSubPath(cx, cy - radius - size * 0.12f);
    p.lineTo(cx, cy - radius * 0.2f);
    return p;
}

void drawPower(juce::Graphics& g, float w, float h, juce::Colour c)
{
    g.setColour(c);
    g.strokePath(powerSymbol(w, h),
                 juce::PathStrokeType(juce::jmin(w, h) * 0.12f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded));
}

// A curved arrow, pointing left: an arc over the top ending in a head at the left.
void drawUndoArrow(juce::Graphics& g, float w, float h, bool mirrored)
{
    juce::Path shaft;
    const float t = h * 0.16f;
    shaft.startNewSubPath(w * 0.3f, h * 0.42f);
    shaft.cubicTo(w * 0.55f, h * 0.1f, w * 0.9f, h * 0.25f, w * 0.86f, h * 0.86f);
    juce::Path head;
    head.addTriangle(w * 0.1f, h * 0.5f, w * 0.36f, h * 0.08f, w * 0.4f, h * 0.78f);
    juce::Path arrow;
    // The shaft's stroke is turned into an outline, so that shaft and head can be filled as one
    // path in one colour.
    juce::PathStrokeType(t, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath(arrow, shaft);
    arrow.addPath(head);
    if (mirrored)
        arrow.applyTransform(juce::AffineTransform::scale(-1.0f, 1.0f).translated(w, 0.0f));
    g.setColour(white);
    g.fillPath(arrow);
}

void drawUpdate(juce::Graphics& g, float w, float h)
{
    g.setColour(colour(2));
    // The half-pixel inset keeps the circle's antialiased edge inside the image: at 20×20 it spans
    // 0.5 to 19.5.
    g.fillEllipse(0.5f, 0.5f, w - 1, h - 1);
    const float cx = w / 2, cy = h / 2, r = w * 0.26f;
    const juce::PathStrokeType stroke(w * 0.09f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::butt);
    g.setColour(white);
    for (int half = 0; half < 2; ++half)
    {
        // The second arc is the first turned by π. Each spans π − 0.9 radians, so 0.9 radians stay
        // open between them; the first runs from 0.35 to π − 0.55.
        const float start = juce::MathConstants<float>::pi * static_cast<float>(half) + 0.35f;
        const float end = start + juce::MathConstants<float>::pi - 0.9f;
        juce::Path arc;
        arc.addCentredArc(cx, cy, r, r, 0.0f, start, end, true);
        g.strokePath(arc, stroke);
        // The arc's current position is its end point, where the head sits.
        const auto tip = arc.getCurrentPosition();
        const float a = end;
        // Tangent direction at the arc's end (clockwise).
        const juce::Point<float> along{std::cos(a), std::sin(a)};
        // This is the radial direction pointing away from the centre. It matches JUCE's arc, which
        // places angle a at (cx + r·sin a, cy − r·cos a).
        const juce::Point<float> out{std::sin(a), -std::cos(a)};
        const float s = w * 0.16f;
        juce::Path head;
        // The head's tip lies ahead along the tangent by s (3.2 at a width of 20). Its base
        // reaches 1.1s outward but only 0.15s inward, so the head leans outward.
        head.addTriangle(tip + along * s, tip - out * s * 0.15f - along * s,
                         tip + out * s * 1.1f - along * s * 0.1f);
        g.fillPath(head);
    }
}

// Two rounded links interlocked along the rising diagonal.
void drawLink(juce::Graphics& g, float w, float h, juce::Colour c)
{
    const float len = w * 0.56f, thick = w * 0.3f, stroke = w * 0.09f;
    g.setColour(c);
    for (const float along : {-0.16f, 0.16f})
    {
        juce::Path link;
        // The link is centred on the origin so that it turns about its own centre. Corners of half
        // its thickness make the ends fully round.
        link.addRoundedRectangle(-len / 2, -thick / 2, len, thick, thick / 2);
        // Turning by −π/4 tilts each link toward the rising diagonal. At 100×105 the two centres
        // land at (34, 69.3) and (66, 35.7).
        link.applyTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::pi / 4)
                                .translated(w / 2 + along * w, h / 2 - along * h));
        g.strokePath(link, juce::PathStrokeType(stroke));
    }
}

void drawValueTag(juce::Graphics& g, float w, float h)
{
    juce::Path tag;
    // The point's depth is 45% of the height (27.45 at 61). The triangle's base begins 1 pixel
    // inside the rectangle, so no seam shows where they meet.
    const float point = h * 0.45f;
    tag.addRoundedRectangle(1.0f, 1.0f, w - point - 1, h - 2, 8.0f);
    tag.addTriangle(w - point - 2, 1.0f + h * 0.18f, w - 1, h / 2, w - point - 2,
                    h - 1 - h * 0.18f);
    g.setColour(white.withAlpha(0.85f));
    g.fillPath(tag);
}

void drawBubbleOutline(juce::Graphics& g, float w, float h)
{
    juce::Path bubble;
    // The body takes 72% of the height, which leaves room below for the tail, whose tip is at a
    // quarter of the width near the bottom.
    const juce::Rectangle<float> body{4.0f, 4.0f, w - 8, h * 0.72f};
    bubble.addBubble(body, {0.0f, 0.0f, w, h}, {w * 0.24f, h - 4}, 14.0f, 18.0f);
    g.setColour(white);
    g.strokePath(bubble, juce::PathStrokeType(5.0f));
}

void drawTickBox(juce::Graphics& g, float w, float h, bool ticked)
{
    // A 4-pixel inset keeps the 6-pixel outline, half of which lies outside the path, within the
    // image.
    const auto box = juce::Rectangle<float>(w, h).reduced(4.0f);
    if (!ticked)
    {
        g.setColour(white);
        g.drawRoundedRectangle(box, 22.0f, 6.0f);
        return;
    }
    g.setColour(colour(9));
    g.fillRoundedRectangle(box, 22.0f);
    juce::Path tick;
    tick.startNewSubPath(w * 0.27f, h * 0.52f);
    tick.lineTo(w * 0.44f, h * 0.69f);
    tick.lineTo(w * 0.74f, h * 0.32f);
    g.setColour(white);
    g.strokePath(tick, juce::PathStrokeType(9.0f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
}

bool writeImage(const juce::File& folder, const juce::String& name, int w, int h,
                const Paint& paint)
{
    // The image is cleared at the start, so every pixel that is not painted stays transparent in
    // the PNG.
    juce::Image image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g(image);
        g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
        paint(g, static_cast<float>(w), static_cast<float>(h));
    }
    const auto file = folder.getChildFile(name + ".png");
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first to
    // keep stale bytes out.
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out))
    {
        std::cerr << "corvane-images: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit status 2 means a usage error; 1 means a file could not be read or written.
    if (argc != 3)
    {
        std::cerr << "usage: corvane-images OUTPUT_FOLDER FONT_FILE\n";
        return 2;
    }
    // This sets up JUCE's GUI support, which the typeface and graphics code below rely on for the
    // rest of main.
    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory; an absolute one is used as it
    // is.
    const juce::File folder{juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])};
    juce::MemoryBlock fontData;
    // createDirectory also succeeds when the folder already exists.
    if (!folder.createDirectory() ||
        !juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]).loadFileAsData(fontData))
    {
        std::cerr << "corvane-images: cannot use " << argv[1] << " and " << argv[2] << "\n";
        return 1;
    }
    // The typeface is built from the font file's bytes, without installing the font; only the logo
    // uses it.
    const auto face =
        juce::Typeface::createSystemTypefaceFor(fontData.getData(), fontData.getSize());

    // These values, and face, are captured by reference; they outlive every call made in the loop
    // below.
    const auto lightBlue = colour(17).withAlpha(0.5f);
    const auto grey = colour(18);
    const std::vector<std::tuple<const char*, int, int, Paint>> images{
        {"logo", 844, 128, [&](auto& g, float w, float h) { drawLogo(g, face, w, h); }},
        {"soft_bypass_off", 62, 66,
         [](auto& g, float w, float h) { drawPower(g, w, h, colour(2)); }},
        {"soft_bypass_on", 62, 66,
         [&](auto& g, float w, float h) { drawPower(g, w, h, lightBlue); }},
        {"undo", 59, 27, [](auto& g, float w, float h) { drawUndoArrow(g, w, h, false); }},
        {"redo", 59, 27, [](auto& g, float w, float h) { drawUndoArrow(g, w, h, true); }},
        {"update", 20, 20, [](auto& g, float w, float h) { drawUpdate(g, w, h); }},
        {"link_off", 100, 105, [&](auto& g, float w, float h) { drawLink(g, w, h, grey); }},
        {"link_on", 100, 105, [](auto& g, float w, float h) { drawLink(g, w, h, colour(2)); }},
        {"value_tag", 164, 61, [](auto& g, float w, float h) { drawValueTag(g, w, h); }},
        {"bubble", 195, 113, [](auto& g, float w, float h) { drawBubbleOutline(g, w, h); }},
        {"tick_box", 89, 89, [](auto& g, float w, float h) { drawTickBox(g, w, h, false); }},
        {"ticked_box", 89, 89, [](auto& g, float w, float h) { drawTickBox(g, w, h, true); }},
    };
    // The loop stops at the first failure. Images written before it remain in the folder.
    for (const auto& [name, w, h, paint] : images)
        if (!writeImage(folder, name, w, h, paint))
            return 1;
    return 0;
}
