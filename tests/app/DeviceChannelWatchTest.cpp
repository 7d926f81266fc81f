#include "app/DeviceChannelWatch.h"
#include "app/AudioDeviceStartup.h"
#include "support/JackTestDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace
{
/** What the watch told. */
struct Told
{
    DeviceChannelWatch::Tell recorder()
    {
        return [this] (const juce::String& title, const juce::String& text)
        {
            titles.add (title);
            texts.add (text);
        };
    }

    juce::StringArray titles, texts;
};
} // namespace

/** Counts the blocks a device hands it, and their outputs. */
struct CountingCallback : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            juce::FloatVectorOperations::clear (outputs[ch], numSamples);

        outputsSeen = numOutputs;
        ++blocks;
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::atomic<int> blocks{ 0 }, outputsSeen{ 0 };
};

// A client that holds the server up while the device opens, on a server that
// waits for late clients as qjackctl sets it up: the device reads its ports'
// connections, at once and again as the server reports them, before the
// server's graph shows them. Without the watch it would show no channel, and
// call nothing, for good.
TEST (DeviceChannelWatch, ADeviceOpenedBesideAStalledServerGetsItsChannelsAndPlays)
{
    JackTestDevice::PrivateServer server (500);
    ASSERT_TRUE (server.isRunning());

    JackTestDevice::StallingClient stalling (200, 3000);
    ASSERT_TRUE (stalling.isRunning());

    // As the application starts it, with a player that costs nothing to start.
    TempFolder root;
    CountingCallback player;
    juce::AudioDeviceManager deviceManager;
    deviceManager.addAudioCallback (&player);
    auto* device = JackTestDevice::openDevice (deviceManager, root.get());
    ASSERT_NE (device, nullptr);
    Told told;
    DeviceChannelWatch watch (deviceManager, told.recorder());

    // Nothing runs silent: the player gets blocks, with both outputs.
    EXPECT_TRUE (JackTestDevice::waitFor ([&] { return player.blocks > 0; }, 60000))
        << device->getActiveOutputChannels().countNumberOfSetBits() << " outputs active";
    EXPECT_EQ (player.outputsSeen, 2);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_TRUE (told.titles.isEmpty()) << told.texts.joinIntoString ("\n");

    deviceManager.removeAudioCallback (&player);
}

TEST (DeviceChannelWatch, ADeviceWhoseOutputsStayUnconnectedIsToldOfOnce)
{
    ASSERT_TRUE (JackTestDevice::serverNamed())
        << "run through scripts/test, which starts a JACK server";

    TempFolder root;
    juce::AudioDeviceManager deviceManager;
    ASSERT_NE (JackTestDevice::openDevice (deviceManager, root.get()), nullptr);

    Told told;
    DeviceChannelWatch::Timing timing;
    timing.settleMs = 3000;
    DeviceChannelWatch watch (deviceManager, told.recorder(), timing);

    // Someone takes the outputs' connections away: nothing the watch can mend.
    for (const auto* port : { "1", "2" })
        JackTestDevice::runTool ({ "jack_disconnect", juce::String ("Tamberlo:out_") + port,
                                   juce::String ("system:playback_") + port });

    ASSERT_TRUE (JackTestDevice::waitFor ([&] { return ! told.titles.isEmpty(); }, 60000));
    EXPECT_FALSE (watch.isWatching());
    ASSERT_EQ (told.titles, juce::StringArray ("No Audio Outputs"));
    EXPECT_TRUE (told.texts[0].contains ("\"system\"")) << told.texts[0];
    EXPECT_TRUE (told.texts[0].contains (audioSettingsWay())) << told.texts[0];
}
