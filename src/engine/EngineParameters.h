#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** The raw values of every parameter of the engine's tree, looked up once so
    that the audio thread never searches a parameter by its ID. Each member is
    named after its ID (VARISPEED -> varispeed, VOL_n -> vol[n - 1]); values are
    unnormalised, switches are on above 0.5 and choices are truncated indices.

    Built on the message thread from a tree that outlives it; the pointers stay
    valid for the tree's lifetime, including after its state is replaced. */
class EngineParameters
{
public:
    static constexpr int numTracks = 24;

    using Value = std::atomic<float>*;
    using PerTrack = std::array<Value, numTracks>;

    /** Message thread. Every ID must exist in the tree (a missing one is a
        programmer error, caught by the assertion and the layout tests). */
    explicit EngineParameters (juce::AudioProcessorValueTreeState& tree);

    Value time, disableElastic, format, disableNoise, drive, age, noise, wow, flutter, tapeLength,
        varispeed, reverse, digitalFinger, recOffset, directMon, syncLock, lightGui, showWave,
        autoWave, soundOnSound, punchIn, autoPunch, punchMuteMon, punchMonVol, preRoll, postRoll,
        rollTime, punchLoop, punchXfade, punchXfadeMs, calibration, disableAutoDisarm,
        momentaryTransport, midiClock, midiPpqn, midiOffset, autoSaveInterval, disableSfx,
        masterVol, aux1Return, aux2Return, aux1Pan, aux2Pan, aux1Mute, aux2Mute, intRevType,
        intRevDecay, intRevDamp, intRevMix, intRevPan, intEchoTime, intEchoFb, intEchoAge,
        intEchoMix, intEchoPan, intEchoSync, intEchoDrive, intMfxType, intMfxP1, intMfxP2,
        intMfxSync, armGrab, armAngle, degradeOn, degradeRate;

    /** Strip controls, indexed by track number - 1. */
    PerTrack trim, eqPre, eqHigh, eqMidFreq, eqMidGain, eqLow, aux1, aux2, vol, mute, solo, pan,
        phase, mon;

    Value showTips, clickVol, scrub;
};

/** Reading a cached value where a tree may lack the parameter. Any thread. */
namespace EngineValues
{
/** The value, or `fallback` when there is no such parameter. */
inline float valueOr (const std::atomic<float>* value, float fallback) noexcept
{
    return value != nullptr ? value->load (std::memory_order_relaxed) : fallback;
}

/** A switch: on above 0.5; off when there is no such parameter. */
inline bool isOn (const std::atomic<float>* value) noexcept
{
    return valueOr (value, 0.0f) > 0.5f;
}
} // namespace EngineValues
