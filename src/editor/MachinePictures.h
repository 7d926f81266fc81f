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

/** The colour of a tape head's label on the deck: black on the vintage
    metal, where white does not read; on the light flat deck the grey deepened
    until it reads on white; `onDarkDeck` on the dark flat one. */
juce::Colour headLabelColour (const Flat* flat, juce::Colour onDarkDeck);

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float radius);
void drawGuideRoller (juce::Graphics& g, juce::Point<float> centre, const Flat* flat);
void drawFixedHead (juce::Graphics& g, float x, float y, const juce::String& label,
                    const Flat* flat);
void drawTensionArm (juce::Graphics& g, juce::Point<float> pivot, float angle, const Flat* flat);

/** The vintage pack's faint rings, every 2 units from 26 out to the pack's
    edge, kept as one picture at the screen's pixel size: a turning reel
    repaints every tick, and stroking a few dozen circles each time cost more
    than the rest of the deck. Drawn again only when a ring comes or goes or
    the scale changes, so one per reel. */
class PackRings
{
public:
    /** Draws the rings inside a pack of radius `pack` centred on `centre`. */
    void draw (juce::Graphics& g, juce::Point<float> centre, float pack);

    /** The rings as stroked circles: what the picture holds. */
    static void stroke (juce::Graphics& g, juce::Point<float> centre, float pack);

private:
    juce::Image picture;
    int ringCount = -1;
    float pixelScale = 0.0f;
};

/** A reel turned by `angle` with a tape pack of radius `pack`; `flange` is the
    vintage look's flange picture (drawn 170 units wide) and `rings` the pack's
    rings, both ignored when flat. */
void drawReel (juce::Graphics& g, juce::Point<float> centre, float pack, float angle,
               const juce::Image& flange, PackRings& rings, const Flat* flat);
} // namespace MachinePictures
