/*
 * Computes pixel positions and needle angles for the effect panels from plain numbers and keeps no
 * state. The inner area comes first: the knob columns and the meter's face are placed from it, and
 * the pivot from the face. Angles are worked out apart from the layout.
 */
#include "EffectPanelGeometry.h"

#include <cmath>

namespace EffectPanelGeometry
{
juce::Point<int> leastWindowSize (float leastScale) noexcept
{
    // The face fills the window's width at the picture's proportions.
    const auto width =
        juce::jmax (minWindowWidth, (int) std::ceil ((double) layerWidth * leastScale));
    // The height follows the width already chosen: a scale of 1 gives 700, then 700 x 971 / 1920 =
    // 354.01, rounded up to 355.
    const auto height = juce::jmax (
        minWindowHeight, (int) std::ceil ((double) width * pictureHeight / pictureWidth));
    return { width, height };
}

Inner innerArea (int w, int h) noexcept
{
    // The chassis picture's face: (157, 65, 1626 x 837) of 1920 x 971.
    return { (int) (w * 0.08177083), (int) (h * 0.0669413), (int) (w * 0.846875),
             (int) (h * 0.86199796) };
}

int rowSpacing (int visible) noexcept
{
    return visible == 4 ? 135 : visible <= 5 ? 115 : 95;
}

int rowStart (const Inner& inner, int visible) noexcept
{
    // Four columns span 3 x 135 = 405, so the first starts 202 + 45 = 247 left of the centre.
    return inner.cx() - (visible - 1) * rowSpacing (visible) / 2 - 45;
}

juce::Rectangle<int> meterFace (const Inner& inner) noexcept
{
    const auto t = inner.titleHeight();
    return { inner.cx() - 90, (inner.y0 + t) + (inner.height - t) / 2 - 75, 180, 110 };
}

juce::Point<float> meterPivot (const Inner& inner) noexcept
{
    const auto face = meterFace (inner);
    return { (float) face.getX() + 90.0f, (float) face.getY() + 150.0f };
}

juce::Rectangle<int> meterRepaintArea (const Inner& inner) noexcept
{
    return { inner.cx() - 105, inner.cy() - 90, 210, 140 };
}

float scaleAngle (float v) noexcept
{
    // Marks must not lie below -20, where the power's base turns negative and gives NaN; both
    // branches meet at 0.4 for 0 dB.
    if (v <= 0.0f)
        return std::pow ((v + 20.0f) / 20.0f, 0.6f) * 1.05f - 0.65f;

    return (v / 3.0f) * (0.65f - 0.4f) + 0.4f;
}

float needleAngle (float reductionDb) noexcept
{
    return juce::jlimit (-0.75f, 0.65f, 0.4f - reductionDb * 1.05f / 20.0f);
}

float smoothMeter (float level, float reductionDb) noexcept
{
    return level + (reductionDb - level) * 0.3f;
}
} // namespace EffectPanelGeometry
