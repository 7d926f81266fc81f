#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** Where everything sits on the slide instrument panel, designed at
    1350 x 500 and laid out for any size by the same figures, and the
    title band shared with the stage keyboard panel. Pure functions; any
    thread. */
namespace SlidePanelGeometry
{
static constexpr int designWidth = 1350;
static constexpr int designHeight = 500;

/** The panel's inner band, from the background picture's proportions. */
struct Frame
{
    int x0 = 0, w0 = 0, ty = 0;
    int right() const noexcept { return x0 + w0; }
};

Frame frameOf (int width, int height) noexcept;

/** One knob and its caption. */
struct KnobPlace
{
    juce::Rectangle<int> knob, caption;
};

/** A row of knobs across a section, each centred in its share of the width,
    `offset` below the section's top, its caption 18 above the knob. */
std::vector<KnobPlace> knobRow (juce::Rectangle<int> section, int count, int offset);

enum Section
{
    global,
    slideControl,
    oscillators,
    filter,
    filterEnvelope,
    ampEnvelope,
    numSections
};

/** The sections' titles, in Section order. */
extern const std::array<const char*, numSections> sectionTitles;

struct Layout
{
    Frame frame;
    juce::Rectangle<int> title, presetButton, midiLearnButton;
    std::array<juce::Rectangle<int>, numSections> sections;
    juce::Rectangle<int> strip, keyboard, touchButton, lightsButton, keyboardButton, gateButton,
        latchButton;
    /** The 21 knobs in panel order (MASTER ... amp RELEASE) with their captions. */
    std::vector<KnobPlace> knobs;
    /** WAVE 1, WAVE 2 and TYPE with their captions. */
    std::array<KnobPlace, 3> boxes;
};

Layout layoutOf (int width, int height);
} // namespace SlidePanelGeometry
