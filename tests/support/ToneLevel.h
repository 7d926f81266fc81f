#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The level of `frequency` in a stretch of one channel: the amplitude of a
    steady sine there, from one Hann-windowed DFT bin. */
inline float levelAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                      double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    const auto* x = buffer.getReadPointer (channel, start);

    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
        const auto angle = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += window * x[i] * std::cos (angle);
        im -= window * x[i] * std::sin (angle);
    }

    return (float) (2.0 * std::sqrt (re * re + im * im) / length);
}
