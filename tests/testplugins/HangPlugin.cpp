#include "TestPluginBase.h"

#include <atomic>

namespace
{
/** A plug-in whose processor is never finished: its constructor waits for
    ever. Only a scanner process may open it, never a test process. */
class HangPlugin final : public TestPluginBase
{
public:
    HangPlugin()
        : TestPluginBase (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        static std::atomic<bool> released{ false };

        while (! released.load())
            juce::Thread::sleep (100);
    }

    const juce::String getName() const override { return "Tamberlo Test Hang"; }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new HangPlugin();
}
