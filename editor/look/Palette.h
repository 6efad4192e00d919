// The editor's colours: the 23 interface colours, the look and feel's own colour identifiers and
// the few other fixed colours the drawing uses. Colour literals live here and nowhere else.
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstddef>

namespace zv::xq
{

// The look and feel's colour identifiers, beside JUCE's own.
enum LookAndFeelColourIds : int
{
    accentColourId = 10000,
    accentEndColourId = 10001,
    outlineColourId = 10002,
    panelBackgroundColourId = 10003
};

namespace palette
{
inline constexpr std::array<juce::uint32, 23> argb{
    0xff7b2168, 0xffc01d6c, 0xffd22c24, 0xffa92096, 0xffff196b, 0xff02243b, 0xff36fff5, 0xff4200ff,
    0xff2ecef8, 0xff021929, 0xff1e2f3b, 0xff147ec1, 0xff233743, 0xff223039, 0xff4e5961, 0xff1c2b35,
    0xff1f3441, 0xffb2dbf8, 0xff5d798f, 0xff4f81a3, 0xff515d65, 0xffdedbdb, 0xff01111d};

inline constexpr std::size_t size = argb.size();

// Palette colour `index` (0 to 22).
inline juce::Colour colour(std::size_t index)
{
    return juce::Colour(argb.at(index));
}
} // namespace palette

// Fixed colours outside the palette.
namespace colours
{
inline constexpr juce::uint32 lightText = 0xffd3d3d3; // labels, text boxes, zero marks
inline constexpr juce::uint32 slateGrey = 0xff708090; // text highlight and caret
inline constexpr juce::uint32 accentEnd = 0xffff4500; // end of the meter gradient
inline constexpr juce::uint32 transparentWhite = 0x00ffffff;
inline constexpr juce::uint32 transparentBlack = 0x00000000;
inline constexpr juce::uint32 white = 0xffffffff;
inline constexpr juce::uint32 dimmedWhite = 0x99ffffff; // text of buttons that are off
inline constexpr juce::uint32 tabText = 0xff9ea3a7;
inline constexpr juce::uint32 tabFrontText = 0xff011625;
inline constexpr juce::uint32 tabOutline = 0xff2b4759;
inline constexpr juce::uint32 tabInner = 0xff1b303f;
inline constexpr juce::uint32 menuHighlightedText = 0xff021928;
inline constexpr juce::uint32 switchTrack = 0xff2d4757;
inline constexpr juce::uint32 bubbleShadow = 0x26000000;
inline constexpr juce::uint32 brightYellow = 0xffffff00; // the thumb highlight leans towards it

// The product's editor repaints the default look and feel with these.
inline constexpr juce::uint32 productAccent = 0xffbf0009;
inline constexpr juce::uint32 productAccentEnd = 0xffff5400;
} // namespace colours

} // namespace zv::xq
