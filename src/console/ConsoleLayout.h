#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where the console's and the channel strips' controls sit, in both looks.
    Pure functions of the size and the look; any thread. */
namespace ConsoleLayout
{
/** A channel strip's controls in strip coordinates. */
struct Strip
{
    juce::Rectangle<int> io;
    std::array<juce::Rectangle<int>, 8>
        knobs; // trim, high, mid freq, mid gain, low, aux 1, aux 2, pan
    juce::Rectangle<int> pre, ins;
    juce::Rectangle<int> autoButton, phase, mute, solo, monitor, arm;
    juce::Rectangle<int> fader, name;
    float nameTiltDegrees = 0.0f; // about the name label's centre
};

static constexpr int meterHeight = 50;
static constexpr const char* knobCaptions[8] = { "TRIM", "HIGH",  "FREQ",  "MID",
                                                 "LOW",  "AUX 1", "AUX 2", "PAN" };

Strip strip (int width, int height, bool flat, int trackIndex);

/** The area a strip's timer repaints: its meter. */
inline juce::Rectangle<int> stripMeterArea (int width, int height)
{
    return { 0, 0, width, juce::jmin (height, 52) };
}

/** One aux return column of the console's master column. */
struct AuxColumn
{
    int x = 0, y = 0, width = 0, faderHeight = 0;
    juce::Rectangle<int> autoButton, mute, fader, pan;
};

struct Console
{
    int masterWidth = 0;
    juce::Rectangle<int> rack;
    std::array<AuxColumn, 2> aux;
    std::array<juce::Rectangle<int>, 8> strips;
};

Console console (int width, int height, bool flat);

/** The master meter box and the area the console's timer repaints. */
juce::Rectangle<int> meterBox (bool flat);
inline juce::Rectangle<int> consoleMeterArea()
{
    return { 15, 30, 150, 175 };
}
} // namespace ConsoleLayout
