#pragma once

#include "devices/TannerinSynth.h"

/** Renders one short block, after which the gate presses made so far have
    reached the instrument; returns whether its gate is open. The synth must
    be prepared for 64 samples or more. */
inline bool gateOpenAfterABlock (TannerinSynth& synth)
{
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    synth.processBlock (buffer, {});
    return synth.isGateOpen();
}
