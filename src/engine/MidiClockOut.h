#pragma once

#include "EngineParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The engine's own MIDI output: the tape-position message and the MIDI clock
    with song position, following the tape as it is heard.

    Thread contract: everything here is the audio thread's, called once per
    block after the master pair is done; the parameters are read through the
    engine's cache. */
class MidiClockOut
{
public:
    explicit MidiClockOut (const EngineParameters& paramsToUse) noexcept : params (paramsToUse) {}

    /** Adds the tape-position message (F0 7D 'K' 'V' 'L' 7F sign minutes seconds
        F7) at sample 0 when the counter has entered another quarter second since
        the last one announced. Audio thread. */
    void sendTapePositionMessage (juce::MidiBuffer& midi, double counterSeconds) noexcept;

    /** What the clock follows in this block. */
    struct Tape
    {
        double counterSeconds = 0.0; // track 1's position from the zero mark
        bool rolling = false, recording = false;
        double sampleRate = 0.0; // the engine's prepared rate
        double tempo = 120.0;    // BPM
    };

    /** Sends the block's clock pulses, or stop, song position and start or
        continue when the tape jumps or starts. Audio thread. */
    void run (juce::MidiBuffer& midi, int numSamples, const Tape& tape) noexcept;

    /** Pulses per quarter note for a MIDI_PPQN choice; 24 for anything unknown. Any thread. */
    static int clockPulsesPerQuarter (int ppqnChoice) noexcept;

private:
    const EngineParameters& params;

    double clockPosition = 0.0;      // s of tape time from the zero mark, before the offset
    float lastMidiOffset = 0.0f;     // ms the clock was last started with
    juce::int64 clockPulseCount = 0; // pulses since the start of tape time
    bool clockRunning = false;       // a start or continue went out and no stop since
    int lastQuarterSecond = -9999;   // the counter's quarter second last announced

    JUCE_DECLARE_NON_COPYABLE (MidiClockOut)
};
