#include "TestPluginBase.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
/** An instrument that plays a sine at each held note's pitch, a tenth of full
    scale each unless its state (the level as a 32-bit float) says otherwise.
    It prints one line when made, so a test can tell from a process's output
    that the plug-in was created there. Its editor (a level slider on a face of
    faceColour, 320 x 200, resizable from 200 x 150 to 640 x 400) lets a host's
    test see that the plug-in's own editor is shown. */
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

    static constexpr juce::uint32 faceColour = 0xff2e8b57;

    const juce::String getName() const override { return "Tamberlo Test Sine"; }
    bool acceptsMidi() const override { return true; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    void getStateInformation (juce::MemoryBlock& state) override
    {
        const auto value = level.load();
        state.replaceAll (&value, sizeof (value));
    }

    void setStateInformation (const void* data, int size) override
    {
        float value = 0.0f;

        if (size == (int) sizeof (value))
        {
            std::memcpy (&value, data, sizeof (value));
            level = value;
        }
    }

    /** Written by the editor, read by the audio thread. */
    std::atomic<float> level{ 0.1f };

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
        const auto gain = level.load();

        for (int note = 0; note < 128; ++note)
        {
            if (! held[(size_t) note])
                continue;

            const auto step = juce::MathConstants<double>::twoPi
                              * juce::MidiMessage::getMidiNoteInHertz (note) / rate;
            auto& phase = phases[(size_t) note];

            for (int i = from; i < to; ++i)
            {
                const auto v = gain * (float) std::sin (phase);
                phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    buffer.addSample (ch, i, v);
            }
        }
    }

    double rate = 44100.0;
    std::array<bool, 128> held{};
    std::array<double, 128> phases{};
};

class SineEditor final : public juce::AudioProcessorEditor
{
public:
    explicit SineEditor (SinePlugin& p) : juce::AudioProcessorEditor (p), plugin (p)
    {
        levelSlider.setRange (0.0, 1.0);
        levelSlider.setValue (plugin.level.load(), juce::dontSendNotification);
        levelSlider.onValueChange = [this] { plugin.level = (float) levelSlider.getValue(); };
        addAndMakeVisible (levelSlider);
        setResizable (true, true);
        setResizeLimits (200, 150, 640, 400);
        setSize (320, 200);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (SinePlugin::faceColour));
        g.setColour (juce::Colours::white);
        g.drawText ("Level", getLocalBounds().removeFromTop (40), juce::Justification::centred);
    }

    void resized() override { levelSlider.setBounds (getLocalBounds().reduced (20, 60)); }

private:
    SinePlugin& plugin;
    juce::Slider levelSlider;
};

juce::AudioProcessorEditor* SinePlugin::createEditor()
{
    return new SineEditor (*this);
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new SinePlugin();
}
