#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>

/** Legibility of text against what lies behind it, after the Web Content
    Accessibility Guidelines: text needs a contrast ratio of 4.5 or more.
    Pure functions; any thread. */
namespace ColourContrast
{
/** The relative luminance (0 black to 1 white) of the colour's red, green and
    blue, each linearised from sRGB. Alpha is ignored: blend first. */
inline float luminance (juce::Colour c) noexcept
{
    const auto linear = [] (juce::uint8 v)
    {
        const auto s = (float) v / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow ((s + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen())
           + 0.0722f * linear (c.getBlue());
}

/** The contrast ratio of two opaque colours, from 1 (equal) to 21 (black on white). */
inline float ratio (juce::Colour a, juce::Colour b) noexcept
{
    const auto la = luminance (a), lb = luminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

/** The smallest ratio text should have. */
static constexpr float readableText = 4.5f;

/** `preferred` drawn over `background` when it reads there, else `fallback`. */
inline juce::Colour readableOn (juce::Colour background, juce::Colour preferred,
                                juce::Colour fallback) noexcept
{
    return ratio (background.overlaidWith (preferred), background) >= readableText ? preferred
                                                                                   : fallback;
}
} // namespace ColourContrast
