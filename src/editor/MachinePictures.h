#pragma once

#include <juce_graphics/juce_graphics.h>

/** The drawn parts of the machine's deck, in deck units, for both looks: the
    head block's parts, the arms and the reels (the vintage look's pictures
    come from its look). Message thread. */
namespace MachinePictures
{
/** Colours that depend on the flat theme's mode. */
struct Flat
{
    bool dark = true;
    juce::Colour pick (juce::uint32 darkColour, juce::uint32 lightColour) const noexcept
    {
        return juce::Colour (dark ? darkColour : lightColour);
    }
};

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius);
void drawGuideRoller (juce::Graphics& g, juce::Point<float> centre, const Flat* flat);
void drawFixedHead (juce::Graphics& g, float x, float y, const juce::String& label,
                    const Flat* flat);
void drawTensionArm (juce::Graphics& g, juce::Point<float> pivot, float angle, const Flat* flat);

/** A reel turned by `angle` with a tape pack of radius `pack`; `flange` is the
    vintage look's flange picture (drawn 170 units wide), ignored when flat. */
void drawReel (juce::Graphics& g, juce::Point<float> centre, float pack, float angle,
               const juce::Image& flange, const Flat* flat);
} // namespace MachinePictures
