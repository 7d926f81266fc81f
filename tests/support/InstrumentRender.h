#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

/** Helpers for instrument tests: render a built-in instrument into a plain
    vector the way the engine calls it, and measure what came out. */
namespace InstrumentRender
{
/** Renders numSamples of channel 0 in blocks of blockSize into a cleared
    stereo buffer; `midi` is handed over with the first block. */
template <typename Instrument>
std::vector<float> render (Instrument& instrument, int numSamples,
                           const juce::MidiBuffer& midi = {}, int blockSize = 256)
{
    std::vector<float> out;
    out.reserve ((size_t) numSamples);
    juce::AudioBuffer<float> buffer (2, blockSize);
    const juce::MidiBuffer none;
    auto first = true;

    while ((int) out.size() < numSamples)
    {
        const auto n = juce::jmin (blockSize, numSamples - (int) out.size());
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        instrument.processBlock (buffer, first ? midi : none);
        first = false;
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    return out;
}

/** The equal-tempered frequency of a MIDI note, in double precision. */
inline double hzOf (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

/** The sample index at a time. */
inline size_t sampleAt (double seconds, double sampleRate)
{
    return (size_t) (seconds * sampleRate);
}

inline juce::MidiBuffer events (std::initializer_list<juce::MidiMessage> messages)
{
    juce::MidiBuffer midi;
    for (const auto& m : messages)
        midi.addEvent (m, 0);
    return midi;
}

inline juce::MidiMessage on (int note, int velocity = 100)
{
    return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity);
}

inline juce::MidiMessage off (int note)
{
    return juce::MidiMessage::noteOff (1, note);
}

inline juce::MidiMessage controller (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, value);
}

/** Times (in samples, interpolated) where the signal crosses zero upwards. */
inline std::vector<double> risingCrossings (const std::vector<float>& x, size_t from, size_t to)
{
    std::vector<double> times;
    for (auto i = juce::jmax<size_t> (from, 1); i < juce::jmin (to, x.size()); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            times.push_back ((double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]));
    return times;
}

/** Mean frequency from rising zero crossings between two sample indices. */
inline double frequency (const std::vector<float>& x, double sampleRate, size_t from, size_t to)
{
    const auto t = risingCrossings (x, from, to);
    if (t.size() < 2)
        return 0.0;
    return (double) (t.size() - 1) * sampleRate / (t.back() - t.front());
}

/** Frequency from the one period that contains sample `at`. */
inline double frequencyAt (const std::vector<float>& x, double sampleRate, size_t at)
{
    const auto t = risingCrossings (x, at > 4000 ? at - 4000 : 0, at + 4000);
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i] >= (double) at)
            return sampleRate / (t[i] - t[i - 1]);
    return 0.0;
}

inline double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = juce::jmin (to, x.size());
    for (auto i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline float peak (const std::vector<float>& x, size_t from, size_t to)
{
    float p = 0.0f;
    for (auto i = from; i < juce::jmin (to, x.size()); ++i)
        p = juce::jmax (p, std::abs (x[i]));
    return p;
}

/** Power of one frequency (Goertzel), normalised so a unit sine gives 0.25. */
inline double goertzelPower (const std::vector<float>& x, double sampleRate, double hz, size_t from,
                             size_t to)
{
    const auto w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    const auto c = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    to = juce::jmin (to, x.size());
    for (auto i = from; i < to; ++i)
    {
        const auto s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const auto n = (double) (to - from);
    return (s1 * s1 + s2 * s2 - c * s1 * s2) / (n * n);
}

/** True when every sample is finite, within the limit and not denormal. */
inline bool isClean (const std::vector<float>& x, float limit)
{
    for (auto v : x)
        if (! std::isfinite (v) || std::abs (v) > limit
            || (v != 0.0f && std::abs (v) < std::numeric_limits<float>::min()))
            return false;
    return true;
}

/** A state element with every attribute of `state` changed: whole numbers
    one up, the others halved. */
inline juce::XmlElement withEverySettingChanged (const juce::XmlElement& state)
{
    juce::XmlElement changed (state.getTagName());

    for (int i = 0; i < state.getNumAttributes(); ++i)
    {
        const auto value = state.getAttributeValue (i);

        if (value.containsChar ('.') || value.containsChar ('e'))
            changed.setAttribute (state.getAttributeName (i), value.getDoubleValue() * 0.5);
        else
            changed.setAttribute (state.getAttributeName (i), value.getIntValue() + 1);
    }

    return changed;
}

/** Renders held notes block after block on a second thread, as the audio
    thread does, while this thread runs `change` `times` times, as the panel
    and learned controllers do; returns whether every sample stayed finite.
    Under ThreadSanitizer a setting that is not an atomic fails here. */
template <typename Instrument, typename Change>
bool renderWhileChanging (Instrument& instrument, int times, Change&& change)
{
    std::atomic<bool> done{ false }, finite{ true };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer notes;
            notes.addEvent (juce::MidiMessage::noteOn (1, 48, 1.0f), 0);
            notes.addEvent (juce::MidiMessage::noteOn (1, 55, 1.0f), 0);
            auto first = true;

            while (! done)
            {
                buffer.clear();
                instrument.processBlock (buffer, first ? notes : juce::MidiBuffer());
                first = false;

                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (0, i)))
                        finite = false;
            }
        });

    for (int i = 0; i < times; ++i)
        change (i);

    done = true;
    audio.join();
    return finite;
}

/** renderWhileChanging with `read` (the synthesizer's state reader)
    switching every setting between its defaults and other values, and the
    cutoff moving as a learned controller would move it. */
template <typename Synth, typename Read>
bool renderWhileStatesAlternate (Synth& synth, Read&& read)
{
    juce::XmlElement defaults ("PRESET");
    synth.writeState (defaults);
    const auto changed = withEverySettingChanged (defaults);

    return renderWhileChanging (synth, 3000,
                                [&] (int i)
                                {
                                    read (i % 2 == 0 ? changed : defaults);
                                    synth.settings.cutoffHz = 300.0f + (float) i;
                                });
}
} // namespace InstrumentRender
