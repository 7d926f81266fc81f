#pragma once

#include "devices/RhythmMachine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The rhythm machine's preset keys: "volume", "bpm", "seqLength", "swing",
    "tempoSync", "selectedPattern", the pads' "vols", "tunes" and "lens"
    (each value in the framework's float text followed by a comma), the
    sample paths "samplePath0" to "samplePath9" of the pads that have one,
    and the grid as "customSteps", 160 characters "1" or "0", pad by pad.
    Message thread. */
namespace RhythmPresetElement
{
/** A "PRESET" element holding the machine's settings. */
std::unique_ptr<juce::XmlElement> make (const RhythmMachine& machine);

/** Sets the machine from an element, each missing key taking its default;
    a factory pattern selected replaces the grid. Pad samples are loaded
    (or cleared) as the element says; returns the reasons of the samples
    that could not be loaded, one line each, empty when all were. */
juce::StringArray apply (const juce::XmlElement& element, RhythmMachine& machine,
                         juce::AudioFormatManager& formats);

/** "0.8,1,-12," for three values. */
juce::String floatList (const std::array<std::atomic<float>, RhythmMachine::numPads>& values);
} // namespace RhythmPresetElement
