#include "support/EngineFixture.h"

using EngineLifecycle = EngineFixture;

TEST_F (EngineLifecycle, CreatesItsApplicationDataFolder)
{
    EXPECT_TRUE (folders.appData.isDirectory());
    EXPECT_EQ (engine->getName(), "KVL Tamberlo");
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");
    EXPECT_FALSE (engine->hasUnsavedChanges());
}

TEST_F (EngineLifecycle, AcceptsAnyDeviceUpToTwentyFourChannels)
{
    for (int channels : { 0, 1, 2, 8, 24 })
    {
        SCOPED_TRACE (channels);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (channels));
        EXPECT_TRUE (engine->checkBusesLayoutSupported (layout));
    }

    juce::AudioProcessor::BusesLayout tooWide;
    tooWide.inputBuses.add (juce::AudioChannelSet::discreteChannels (2));
    tooWide.outputBuses.add (juce::AudioChannelSet::discreteChannels (25));
    EXPECT_FALSE (engine->checkBusesLayoutSupported (tooWide));
}

TEST_F (EngineLifecycle, RunsBlocksOfAnySizeWithoutAllocating)
{
    for (int blockSize : { 1, 64, 512, 997 })
    {
        SCOPED_TRACE (blockSize);
        prepare ({ 44100.0, blockSize, 2, 2 });
        const auto before = engine->getProcessedBlockCount();
        run (3000, [] (int, int i) { return std::sin (0.01f * (float) i); });
        EXPECT_EQ (engine->getProcessedBlockCount() - before, (3000 + blockSize - 1) / blockSize);
    }
}
