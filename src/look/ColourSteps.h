#pragma once

#include <juce_graphics/juce_graphics.h>

/** Brightening and darkening by a fixed factor per colour component, as the
    hardware looks' figures give them; alpha stays. Any thread. */
namespace ColourSteps
{
/** Each of red, green and blue times `factor`. */
inline juce::Colour scaled (juce::Colour c, float factor)
{
    auto f = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v * factor)); };
    return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
}

/** Each component c becomes 255 - (255 - c) x factor. */
inline juce::Colour brightened (juce::Colour c, float factor)
{
    auto f = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (255.0f - (float) v) * factor)); };
    return juce::Colour (f (c.getRed()), f (c.getGreen()), f (c.getBlue()), c.getAlpha());
}
} // namespace ColourSteps
