#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The machine's pictures, drawn by our own code with the framework's
    graphics from fixed seeds, so that every build renders the same pixels.
    tools/picture_maker embeds them as PNG files; the tests render them again
    to check that. Any thread (each call draws into its own images). */
namespace Pictures
{
struct Spec
{
    const char* name; // the embedded file's name, "knob_ivory.png"
    int width, height;
};

/** Every picture with its size, in the order they are embedded. */
const std::vector<Spec>& all();

/** Draws the named picture; an invalid image for an unknown name. */
juce::Image render (const juce::String& name);

/** The picture as a PNG file image. */
juce::MemoryBlock encodePng (const juce::Image& image);

/** The knob strips: frames of frameSize x frameSize stacked downwards; the
    pointer turns clockwise from startAngle (frame 0) to endAngle (the last
    frame), angles in radians clockwise from 12 o'clock. */
inline constexpr int knobFrames = 128, knobFrameSize = 128;
inline constexpr float knobStartAngle = -0.8f * juce::MathConstants<float>::pi;
inline constexpr float knobEndAngle = 0.8f * juce::MathConstants<float>::pi;

/** The pointer's angle in a knob strip's frame. */
inline float knobAngle (int frame)
{
    return knobStartAngle + (knobEndAngle - knobStartAngle) * (float) frame / (knobFrames - 1);
}
} // namespace Pictures
