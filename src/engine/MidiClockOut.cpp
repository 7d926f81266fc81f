#include "MidiClockOut.h"

#include <cmath>

namespace
{
// MIDI real-time and common messages.
constexpr juce::uint8 timingClock = 0xf8, start = 0xfa, continueFromPosition = 0xfb, stop = 0xfc,
                      songPosition = 0xf2;

constexpr double resyncWindowSeconds = 0.1; // further off, the clock re-bases on the tape
constexpr float offsetChangeMs = 0.5f;
constexpr double largestCounterSeconds = 1.0e8; // far beyond any tape; keeps ints in range

void addByte (juce::MidiBuffer& midi, juce::uint8 status, int sample) noexcept
{
    midi.addEvent (&status, 1, sample);
}

/** Stop, song position, then start or continue: the outside sequencer locates
    to the tape's sixteenth note and plays on from there. Three messages in
    order at samples 0, 1 and 2, never past the block. */
void addRestart (juce::MidiBuffer& midi, int sixteenths, juce::uint8 startOrContinue,
                 int lastSample) noexcept
{
    const juce::uint8 position[] = { songPosition, (juce::uint8) (sixteenths & 0x7f),
                                     (juce::uint8) ((sixteenths >> 7) & 0x7f) };
    addByte (midi, stop, 0);
    midi.addEvent (position, 3, juce::jmin (1, lastSample));
    addByte (midi, startOrContinue, juce::jmin (2, lastSample));
}

using EngineValues::isOn;
using EngineValues::valueOr;
} // namespace

int MidiClockOut::clockPulsesPerQuarter (int ppqnChoice) noexcept
{
    switch (ppqnChoice)
    {
    case 1:
        return 48;
    case 2:
        return 96;
    case 3:
        return 12;
    default:
        return 24;
    }
}

void MidiClockOut::sendTapePositionMessage (juce::MidiBuffer& midi, double counterSeconds) noexcept
{
    auto t = counterSeconds;
    t = std::isfinite (t) ? juce::jlimit (-largestCounterSeconds, largestCounterSeconds, t) : 0.0;

    const auto quarter = (int) std::floor (4.0 * t);

    if (quarter == lastQuarterSecond)
        return;

    lastQuarterSecond = quarter;
    const auto seconds = (int) std::abs (std::floor (t));

    // F0 7D 'K' 'V' 'L' 7F: the non-commercial maker number and our tag.
    const juce::uint8 message[] = { 0xf0,
                                    0x7d,
                                    'K',
                                    'V',
                                    'L',
                                    0x7f,
                                    (juce::uint8) (t < 0.0 ? 1 : 0),
                                    (juce::uint8) ((seconds / 60) & 0x7f),
                                    (juce::uint8) (seconds % 60),
                                    0xf7 };
    midi.addEvent (message, (int) sizeof (message), 0);
}

void MidiClockOut::run (juce::MidiBuffer& midi, int numSamples, const Tape& tape) noexcept
{
    const auto lastSample = juce::jmax (0, numSamples - 1);

    if (! isOn (params.midiClock))
    {
        if (clockRunning)
        {
            addByte (midi, stop, 0);
            clockRunning = false;
        }

        return;
    }

    const auto rolling = tape.rolling;

    // The clock follows what is heard: from the play head, or from the record
    // head while recording or punching.
    const auto punchMode = isOn (params.punchIn) || isOn (params.autoPunch);
    const auto headGapSeconds =
        tape.recording || punchMode ? 0.0 : valueOr (params.time, 0.0f) / 1000.0;

    const auto offsetMs = valueOr (params.midiOffset, 0.0f);
    const auto offsetChanged = std::abs (offsetMs - lastMidiOffset) > offsetChangeMs;

    if (offsetChanged)
        lastMidiOffset = offsetMs;

    auto step = numSamples / juce::jmax (tape.sampleRate, 1.0)
                * (rolling ? (double) valueOr (params.varispeed, 1.0f) : 0.0);

    if (isOn (params.reverse))
        step = -step;

    auto now = tape.counterSeconds - headGapSeconds;
    now = std::isfinite (now) ? juce::jlimit (-largestCounterSeconds, largestCounterSeconds, now)
                              : 0.0;

    // Between blocks the clock runs on its own, so that the pulses stay even
    // while the tape wavers; a jump, a wind or a stop re-bases it on the tape.
    if (rolling && std::abs (clockPosition - now) <= resyncWindowSeconds)
        clockPosition += step;
    else
        clockPosition = now;

    if (! rolling)
    {
        if (clockRunning)
        {
            addByte (midi, stop, 0);
            clockRunning = false;
        }

        return;
    }

    const auto p = offsetMs / 1000.0 + clockPosition;

    if (p < 0.0)
        return; // the clock waits until the tape passes the offset zero

    const auto m = clockPulsesPerQuarter ((int) valueOr (params.midiPpqn, 0.0f));
    const auto tempo = juce::jlimit (0.0, 1.0e4, tape.tempo);
    const auto beats = juce::jmin (tempo / 60.0 * p, largestCounterSeconds);
    const auto pulses = beats * m;
    const auto sixteenths = juce::jmax (0, (int) juce::jmin (beats * 4.0, 2.0e9));
    const auto pulsesAtPosition = (juce::int64) (m * 0.25 * sixteenths);

    if (clockRunning && ! offsetChanged)
    {
        const auto d = pulses - (double) clockPulseCount;

        if (d < -(m * 0.5) || d > m)
        {
            addRestart (midi, sixteenths, continueFromPosition, lastSample);
            clockPulseCount = pulsesAtPosition;
            return;
        }

        const auto k = (juce::int64) pulses - clockPulseCount;

        for (juce::int64 i = 0; i < k; ++i)
        {
            const auto position =
                (int) juce::jlimit ((juce::int64) 0, (juce::int64) lastSample, i * numSamples / k);
            addByte (midi, timingClock, position);
            ++clockPulseCount;
        }

        return;
    }

    addRestart (midi, sixteenths, sixteenths == 0 ? start : continueFromPosition, lastSample);
    clockPulseCount = pulsesAtPosition;
    clockRunning = true;
}
