#pragma once

#include "devices/TannerinSynth.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

/** The slide instrument panel's controls as one table: the strip, the 21
    knobs in panel order and the three choice boxes, each with its caption,
    component ID (its MIDI-learn key), range and unit, the state field it
    shows and writes, and its preset key with the default an absent key
    takes. Construction, edits, the poll, presets and the tests all read it.
    Pure data and functions; message thread for the state. */
namespace SlidePanelControls
{
enum class Kind
{
    strip,
    knob,
    choice
};

struct Control
{
    Kind kind;
    const char* caption;
    const char* id;
    double minimum, maximum, skew, interval;
    const char* unit;
    std::atomic<float> TannerinSynth::*floatField; // one of the two is set
    std::atomic<int> TannerinSynth::*intField;
    const char* presetKey; // null for the strip
    double presetDefault;
    bool filterItems; // a choice of filter types rather than waves

    double valueIn (const TannerinSynth& synth) const noexcept;
    /** Stores a control's value: floats as they are, integers truncated. */
    void store (TannerinSynth& synth, double value) const noexcept;
};

static constexpr int numKnobs = 21;
static constexpr int numChoices = 3;
static constexpr int numControls = 1 + numKnobs + numChoices;

/** Row 0 the strip, rows 1-21 the knobs, rows 22-24 WAVE 1, WAVE 2 and TYPE. */
extern const std::array<Control, numControls> table;

/** The items of a choice box, ids from 1. */
juce::StringArray choiceItems (const Control& control);

/** The preset key of the touch switch, which is no state field. */
inline constexpr const char* autoGateKey = "autoGate";

/** The panel's preset element "PRESET": the 24 keys of the state in the
    file's order, integers as integers, then "autoGate" 0 or 1. The pitch,
    latch and lights are not in it. */
std::unique_ptr<juce::XmlElement> makePresetElement (const TannerinSynth& synth, bool autoGate);

/** Reads every key of makePresetElement into the state, an absent one taking
    its default; returns "autoGate" (false when absent). The pitch, latch and
    lights stay. */
bool applyPresetElement (TannerinSynth& synth, const juce::XmlElement& element);
} // namespace SlidePanelControls
