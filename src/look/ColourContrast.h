#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <initializer_list>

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

/** The ratio small text (captions of about 12 px and less) is given, with a
    margin for its smoothed edges, which never reach its full colour. */
static constexpr float readableSmallText = 5.5f;

/** `preferred` drawn over `background` when it reads there, else `fallback`. */
inline juce::Colour readableOn (juce::Colour background, juce::Colour preferred,
                                juce::Colour fallback) noexcept
{
    return ratio (background.overlaidWith (preferred), background) >= readableText ? preferred
                                                                                   : fallback;
}

/** The colour nearest `preferred` that reads on each of `grounds` (opaque
    colours) with at least `minRatio`: `preferred` itself when it does, else
    `preferred` mixed with black or with white, whichever takes the smaller
    share, by the smallest share that reads; black or white when no mix
    reads. The mix keeps the hue, as a deeper or paler shade of the same ink. */
inline juce::Colour nearestReadable (juce::Colour preferred,
                                     std::initializer_list<juce::Colour> grounds,
                                     float minRatio = readableText) noexcept
{
    const auto worstRatio = [grounds] (juce::Colour text)
    {
        auto worst = 21.0f;

        for (const auto ground : grounds)
            worst = juce::jmin (worst, ratio (text, ground));

        return worst;
    };

    if (worstRatio (preferred) >= minRatio)
        return preferred;

    auto nearest = worstRatio (juce::Colours::black) >= worstRatio (juce::Colours::white)
                       ? juce::Colours::black
                       : juce::Colours::white;
    auto nearestShare = 1.0f;

    for (const auto end : { juce::Colours::black, juce::Colours::white })
    {
        if (worstRatio (end) < minRatio)
            continue;

        // Past the share where the text crosses its ground the ratio only
        // grows, on every ground: a bisection finds the least share that reads.
        auto low = 0.0f, high = 1.0f;

        for (int step = 0; step < 12; ++step)
        {
            const auto middle = (low + high) / 2.0f;
            (worstRatio (preferred.interpolatedWith (end, middle)) >= minRatio ? high : low) =
                middle;
        }

        if (high < nearestShare)
        {
            nearestShare = high;
            nearest = preferred.interpolatedWith (end, high);
        }
    }

    return nearest;
}
} // namespace ColourContrast
