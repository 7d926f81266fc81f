#include "TestPluginBase.h"

#include <cstdlib>

namespace
{
/** A plug-in whose processor dies while it is made: only a scanner process may
    open it, never a test process. */
class AbortPlugin final : public TestPluginBase
{
public:
    AbortPlugin()
        : TestPluginBase (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        std::abort();
    }

    const juce::String getName() const override { return "Tamberlo Test Abort"; }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AbortPlugin();
}
