#pragma once

#include <juce_graphics/juce_graphics.h>

/** The drawn parts of the machine's deck, in deck units, for both looks: the
    chassis, the head block's parts, the arms and the reels. Each element is
    drawn by our own code. Message thread. */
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

/** The well the reels, arms and heads sit in, in design units: round the
    area the deck's presses act on. The dust cover's glass lies over it. */
inline juce::Rectangle<float> deckWell() noexcept
{
    return { 892.0f, 62.0f, 690.0f, 352.0f };
}

/** The vintage chassis over the canvas rectangle: a dark console bed, a
    brushed deck plate and the deck window the reels turn in. */
void drawVintageChassis (juce::Graphics& g, juce::Rectangle<float> canvas);

/** Strips of masking tape on the vintage chassis, over the canvas rectangle. */
void drawMaskingTape (juce::Graphics& g, juce::Rectangle<float> canvas);

/** The wall behind the tape room, filling `area`. */
void drawTapeRoomWall (juce::Graphics& g, juce::Rectangle<float> area);

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius);
void drawGuideRoller (juce::Graphics& g, juce::Point<float> centre, const Flat* flat);
void drawFixedHead (juce::Graphics& g, float x, float y, const juce::String& label,
                    const Flat* flat);
void drawTensionArm (juce::Graphics& g, juce::Point<float> pivot, float angle, const Flat* flat);

/** A reel turned by `angle` with a tape pack of radius `pack`; `flange` is the
    vintage look's flange picture (drawn 170 units wide), ignored when flat. */
void drawReel (juce::Graphics& g, juce::Point<float> centre, float pack, float angle,
               const juce::Image& flange, const Flat* flat);

/** The vintage reel flange: a light grey disc with three cut-outs, `size`
    pixels square, transparent around it. */
juce::Image makeReelFlange (int size);
} // namespace MachinePictures
