#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where things sit on a built-in effect panel: the face's inner area, the
    rows of knobs, and the VU meter's scale and needle. The face is a fixed
    700 x 354 layer, scaled as a whole into its window. Any thread. */
namespace EffectPanelGeometry
{
inline constexpr int layerWidth = 700, layerHeight = 354;

/** The picture's proportions, and the window's limits that keep them. */
inline constexpr int pictureWidth = 1920, pictureHeight = 971;
inline constexpr int minWindowWidth = 500, minWindowHeight = 252;

/** The window's least size in the picture's proportions: the limits above,
    or larger where the face drawn at `leastScale` of the layer (where its
    texts still read) needs it. */
juce::Point<int> leastWindowSize (float leastScale) noexcept;

/** The rectangle over the chassis picture's face, in proportion to the layer. */
struct Inner
{
    int x0, y0, width, height;
    int cx() const noexcept { return x0 + width / 2; }
    int cy() const noexcept { return y0 + height / 2; }
    /** The title's height: 40, or less on a short face. */
    int titleHeight() const noexcept { return juce::jmin (height, 40); }
};

Inner innerArea (int layerW, int layerH) noexcept;

/** The distance between the knob columns of the reverb and the echo, for
    `visible` captions. */
int rowSpacing (int visible) noexcept;
/** The left edge of the first column. */
int rowStart (const Inner& inner, int visible) noexcept;

/** The VU meter's face (180 x 110), its pivot and the area its timer repaints. */
juce::Rectangle<int> meterFace (const Inner& inner) noexcept;
juce::Point<float> meterPivot (const Inner& inner) noexcept;
juce::Rectangle<int> meterRepaintArea (const Inner& inner) noexcept;

/** A scale mark's angle for `decibels` (radians, 0 up, clockwise). */
float scaleAngle (float decibels) noexcept;
/** The needle's angle for a gain reduction: 0 dB at the 0 mark, 20 dB at
    the -20 mark, stopped at -0.75 beyond. */
float needleAngle (float reductionDb) noexcept;
/** The smoothed meter level after one poll that read `reductionDb`. */
float smoothMeter (float level, float reductionDb) noexcept;
} // namespace EffectPanelGeometry
