#include "TestPluginBase.h"

namespace
{
/** An effect that declares 10 ms of latency at any rate and passes its input
    through unchanged: the host's latency rules are what is under test. Its
    state is whatever bytes it was last given, handed back as they came. */
class LatencyPlugin final : public TestPluginBase
{
public:
    static constexpr double latencySeconds = 0.010;

    LatencyPlugin()
        : TestPluginBase (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        setLatencySamples (juce::roundToInt (latencySeconds * 44100.0));
    }

    const juce::String getName() const override { return "Tamberlo Test Latency"; }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        const auto out = layouts.getMainOutputChannelSet();
        return (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono())
               && (in == out || (in == juce::AudioChannelSet::mono() && ! out.isDisabled()));
    }

    void prepareToPlay (double sampleRate, int) override
    {
        setLatencySamples (juce::roundToInt (latencySeconds * sampleRate));
    }

    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    void getStateInformation (juce::MemoryBlock& state) override { state = stored; }
    void setStateInformation (const void* data, int size) override
    {
        stored.replaceAll (data, (size_t) juce::jmax (0, size));
    }

private:
    juce::MemoryBlock stored;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new LatencyPlugin();
}
