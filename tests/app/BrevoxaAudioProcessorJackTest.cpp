#include "app/AudioDeviceStartup.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "support/EngineFixture.h"
#include "support/JackTestDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>

namespace
{
/** Lets posted work run while the device plays. */
void waitWhileRunning (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

// The engine on the JACK dummy device with its first output wired back to its
// first input: an instrument plays through the master, and track 1 records what
// comes back from the server.
TEST (BrevoxaAudioProcessorOnJack, RecordsItsOwnOutputAndMeasuresTheLoop)
{
    const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
    ASSERT_TRUE (server != nullptr && *server != 0) << "run with the test servers started";

    TempFolder root;
    JackTestDevice::writeDeviceSettings (root / "appdata", 48000.0, 256);
    juce::AudioDeviceManager deviceManager;
    ASSERT_EQ (openStartupAudioDevice (deviceManager, root / "appdata"), "");
    ASSERT_NE (deviceManager.getCurrentAudioDevice(), nullptr);
    JackTestDevice::waitForActiveChannels (*deviceManager.getCurrentAudioDevice(), 2, 2);
    ASSERT_GE (
        deviceManager.getCurrentAudioDevice()->getActiveInputChannels().countNumberOfSetBits(), 1);

    BrevoxaAudioProcessor engine ({ root / "appdata", root / "library" }, EngineStartup{});
    engine.setAudioDeviceManager (&deviceManager);
    setParameter (engine, "TAPE_LENGTH", 0.0f);
    setParameter (engine, "DISABLE_SFX", 1.0f);

    // A held note of the slide instrument in slot 0, heard on track 2 through the
    // master; track 1 records device input 1 and sends nothing out, so nothing feeds back.
    auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
    slot->type = BrevoxaAudioProcessor::tannerinType;
    slot->tannerinSynth = std::make_unique<TannerinSynth>();
    engine.getSlots().instrumentSlots.push_back (slot);
    engine.getConsole().inputSource[0] = 0;
    engine.getConsole().outputMap[0] = 0;
    engine.getConsole().inputSource[1] = 100;
    engine.getConsole().outputMap[1] = 3;

    juce::AudioProcessorPlayer player;
    player.setProcessor (&engine);
    deviceManager.addAudioCallback (&player);
    ASSERT_EQ (engine.getSampleRate(), 48000.0);

    // Wire the loop through the server: out_1 to in_1 only.
    JackTestDevice::runTool ({ "jack_disconnect", "system:capture_1", "Tamberlo:in_1" });
    JackTestDevice::runTool ({ "jack_connect", "Tamberlo:out_1", "Tamberlo:in_1" });
    const auto connections = JackTestDevice::runTool ({ "jack_lsp", "-c", "Tamberlo:in_1" });
    ASSERT_TRUE (connections.contains ("Tamberlo:out_1")) << connections;

    engine.getSlots().keyboardNotes.addMessageToQueue (juce::MidiMessage::noteOn (1, 57, 1.0f));
    waitWhileRunning (500); // past the fade-in

    auto* track = engine.getTapeTrack (0);
    auto* device = deviceManager.getCurrentAudioDevice();
    track->setArmed (true);
    const auto xrunsBeforeRecording = device->getXRunCount();
    engine.setTransportState (BrevoxaAudioProcessor::recording);
    waitWhileRunning (2000);
    engine.setTransportState (BrevoxaAudioProcessor::stopped);
    waitWhileRunning (300);
    const auto recordedWithoutXruns = device->getXRunCount() == xrunsBeforeRecording;

    {
        // The callback goes on running while stopped; with the slot lock held
        // its blocks are silent and leave the tape alone.
        const auto slots = engine.getSlots().hold();
        const auto recorded = track->getRecordedExtent();
        EXPECT_GT (recorded, 48000) << "about two seconds of tape are recorded";
        ASSERT_GT (recorded, 0);
        const auto& tape = track->getTapeBuffer();

        // A cycle the client finishes late reaches the server as silence, so on
        // a busy machine only some blocks come back: the loudest one shows the
        // loop, and without dropped cycles the whole middle of the take does.
        auto loudestBlock = 0.0f;
        for (int start = 0; start + 256 <= recorded; start += 256)
            loudestBlock = juce::jmax (loudestBlock, tape.getRMSLevel (0, start, 256));
        EXPECT_GT (loudestBlock, 0.01f) << "what came back through the server is on the tape";

        if (recordedWithoutXruns)
        {
            EXPECT_GT (tape.getRMSLevel (0, recorded / 2, juce::jmin (24000, recorded / 2)), 0.01f)
                << "every cycle came back, so the middle of the take holds the note";
        }
        EXPECT_TRUE (track->isDirty());
    }

    // The loopback measurement hears its burst come back through the server. A
    // dropped cycle lengthens the loop it hears, so the loop's length is checked
    // on a measurement the server ran without one; a busy machine gets a few tries.
    auto measuredWithoutXruns = false;
    for (int attempt = 0; attempt < 5 && ! measuredWithoutXruns; ++attempt)
    {
        setParameter (engine, "REC_OFFSET", 4999.0f);
        const auto xrunsBeforeMeasuring = device->getXRunCount();
        engine.startLoopbackMeasurement();

        for (int i = 0; i < 60 && engine.getConsole().latencyMeasureActive.load(); ++i)
            waitWhileRunning (50);

        ASSERT_FALSE (engine.getConsole().latencyMeasureActive.load());
        const auto measured = engine.parameters.getRawParameterValue ("REC_OFFSET")->load();
        measuredWithoutXruns = device->getXRunCount() == xrunsBeforeMeasuring;

        if (! measuredWithoutXruns && measured == 4999.0f)
            continue; // the burst itself was dropped

        const auto loopSamples = measured + (float) engine.getDeviceLatencySamples();
        EXPECT_NE (measured, 4999.0f) << "a result was posted";
        EXPECT_GT (loopSamples, 0.0f);

        if (measuredWithoutXruns)
        {
            EXPECT_LT (loopSamples, 4.0f * 256.0f)
                << "JACK loops a block back within a few periods";
        }
    }

    deviceManager.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}
