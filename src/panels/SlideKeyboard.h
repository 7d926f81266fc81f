#pragma once

#include "PanelKnobs.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The four-octave keyboard drawn above the slide instrument's pitch strip.
    Every note, white or black, takes one key width K, so note n (36 to 84)
    sits at x(n) = x(36) + (n - 36) K, where the strip's thumb centre is for
    that pitch. With the lights on, the keys within a semitone of the pitch
    glow by their distance. Pure drawing; message thread. */
namespace SlideKeyboard
{
static constexpr int lowestNote = 36;
static constexpr int highestNote = 84;

/** The two places that draw it: the panel's SLIDE CONTROL section and the
    performance window. */
enum class Variant
{
    panel,
    window
};

/** What differs between the variants: tick lengths by key and thicknesses. */
struct Ticks
{
    float lengthC, lengthWhite, lengthBlack;
    float thicknessC, thicknessOthers;
};

const Ticks& ticksOf (Variant variant) noexcept;

/** The keys of an area: x(36) = area x + 12, K = (area width - 24) / 48, the
    strip's thumb travel when the strip has the area's x and width. */
struct Keys
{
    float firstX = 0.0f, keyWidth = 0.0f;

    float x (float note) const noexcept { return firstX + (note - (float) lowestNote) * keyWidth; }
};

Keys keysOf (juce::Rectangle<int> area) noexcept;

/** The panel's keyboard in its SLIDE CONTROL section: reduced by 20, then 20
    more off the top and 65 off the bottom, never below 0. */
juce::Rectangle<int> panelArea (juce::Rectangle<int> section) noexcept;

/** The window's keyboard in a content of width x height: (20, 20, W - 40, H - 160). */
juce::Rectangle<int> windowArea (int width, int height) noexcept;

bool isBlack (int note) noexcept;

/** A key light's alpha byte: 255 x f x (1 - d)^1.5 rounded, f 0.7 for white
    and 0.85 for black keys, d the distance from the pitch; 0 from d = 1. */
juce::uint8 lightAlpha (float pitch, int note) noexcept;

/** Everything a drawing needs. The window's background follows the flat
    look's theme while that is the application's default. */
struct Drawing
{
    juce::Rectangle<int> area;
    Variant variant = Variant::panel;
    bool lightsOn = true;
    float pitch = 60.0f;
    PanelKnobs::PanelLook look;
};
} // namespace SlideKeyboard

/** Draws the keyboard with its ticks under it (they reach below the area). */
void drawSlideKeyboard (juce::Graphics& g, const SlideKeyboard::Drawing& drawing);
