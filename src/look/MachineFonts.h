#pragma once

#include <juce_graphics/juce_graphics.h>

/** The machine's typefaces, from free font packages (scripts/deps.sh): a mono
    face with the classic typewriter metrics for the counter, a plain sans for
    captions. A missing face falls back to the framework's default. Message thread. */
namespace MachineFonts
{
inline juce::Font counter (float height)
{
    return juce::Font ("Liberation Mono", height, juce::Font::bold);
}

inline juce::Font caption (float height, bool bold = true)
{
    return juce::Font ("DejaVu Sans", height, bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace MachineFonts
