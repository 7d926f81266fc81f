#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

/** Compares rendered audio with a golden file under tests/data/golden, bit for
    bit, and reports the first sample that differs. With TAMBERLO_WRITE_GOLDEN=1
    in the environment it writes the file instead (and the test passes): do that
    only for a change of sound that is meant, and review the new files. */
namespace GoldenAudio
{
/** The golden folder in the source tree. */
juce::File folder();

/** The check: a 32-bit float WAV of `audio` at `sampleRate` named `name`.wav. */
void expectMatches (const juce::String& name, const juce::AudioBuffer<float>& audio,
                    double sampleRate);
} // namespace GoldenAudio
