#include "TestPluginBase.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
/** An instrument that plays a sine at each held note's pitch, a tenth of full
    scale each unless its state (the level as a 32-bit float) says otherwise.
    It prints one line when made, so a test can tell from a process's output
    that the plug-in was created there. */
class SinePlugin final : public TestPluginBase
{
public:
    SinePlugin()
        : TestPluginBase (
            BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        std::printf ("Tamberlo Test Sine created\n");
        std::fflush (stdout);
    }

    const juce::String getName() const override { return "Tamberlo Test Sine"; }
    bool acceptsMidi() const override { return true; }

    void getStateInformation (juce::MemoryBlock& state) override
    {
        state.replaceAll (&level, sizeof (level));
    }

    void setStateInformation (const void* data, int size) override
    {
        if (size == (int) sizeof (level))
            std::memcpy (&level, data, sizeof (level));
    }

    void prepareToPlay (double sampleRate, int) override
    {
        rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        held.fill (false);
        phases.fill (0.0);
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        auto start = 0;

        for (const auto meta : midi)
        {
            render (buffer, start, meta.samplePosition);
            start = juce::jmax (start, meta.samplePosition);
            const auto m = meta.getMessage();

            if (m.isNoteOn())
                held[(size_t) m.getNoteNumber()] = true;
            else if (m.isNoteOff())
                held[(size_t) m.getNoteNumber()] = false;
            else if (m.isAllNotesOff() || m.isAllSoundOff())
                held.fill (false);
        }

        render (buffer, start, buffer.getNumSamples());
    }

private:
    void render (juce::AudioBuffer<float>& buffer, int from, int to)
    {
        for (int note = 0; note < 128; ++note)
        {
            if (! held[(size_t) note])
                continue;

            const auto step = juce::MathConstants<double>::twoPi
                              * juce::MidiMessage::getMidiNoteInHertz (note) / rate;
            auto& phase = phases[(size_t) note];

            for (int i = from; i < to; ++i)
            {
                const auto v = level * (float) std::sin (phase);
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample (ch, i, v);
            }
        }
    }

    double rate = 44100.0;
    float level = 0.1f;
    std::array<bool, 128> held{};
    std::array<double, 128> phases{};
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SinePlugin();
}
