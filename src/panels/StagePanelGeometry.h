#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything sits on the stage keyboard panel (1350 x 480, 320 more
    with its on-screen keyboard), and its knobs' value texts. Pure
    functions; any thread. */
namespace StagePanelGeometry
{
static constexpr int designWidth = 1350;
static constexpr int designHeight = 480;
static constexpr int keyboardHeight = 320;
static constexpr int numModels = 6;
static constexpr int numKnobs = 6;

struct Layout
{
    int x0 = 0, w0 = 0;
    juce::Rectangle<int> title, presetButton, midiLearnButton, keyboardButton, keyboard;
    juce::Rectangle<int> modelSelect, toneAndModulation;
    std::array<juce::Rectangle<int>, numModels> modelButtons;
    std::array<juce::Rectangle<int>, numKnobs> knobs, captions;
};

/** The keyboard band is (0, H - 320, W, 320) whether or not one is shown. */
Layout layoutOf (int width, int height);

/** A knob's value text by its unit: " dB" shows value x 12 with one decimal
    and "+" above 0 ("+6.0 dB"), " Hz" one decimal ("4.0 Hz"), none two
    decimals ("1.00"). */
juce::String formatStageKnobValue (double value, const juce::String& unit);
} // namespace StagePanelGeometry
