#include "app/JackMidiInput.h"
#include "app/AudioDeviceStartup.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "support/EngineFixture.h"
#include "support/JackTestDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
/** The test's own JACK client with one MIDI output port: what a controller
    or a sequencer would be. Messages queued on the message thread go out in
    the next process cycles. */
class MidiSender
{
public:
    MidiSender()
    {
        client = jack_client_open ("TamberloTestSender", JackNoStartServer, nullptr);

        if (client == nullptr)
            return;

        port = jack_port_register (client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~MidiSender()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }

    bool isOpen() const { return client != nullptr && port != nullptr; }
    juce::String getPortName() const { return jack_port_name (port); }

    void send (const juce::MidiMessage& message)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        pending.emplace_back (message.getRawData(),
                              message.getRawData() + message.getRawDataSize());
    }

private:
    static int process (jack_nframes_t numFrames, void* arg)
    {
        auto& self = *static_cast<MidiSender*> (arg);
        auto* buffer = jack_port_get_buffer (self.port, numFrames);
        jack_midi_clear_buffer (buffer);

        // A test's sender: it may wait briefly for the message thread.
        const juce::SpinLock::ScopedLockType sl (self.lock);

        for (const auto& bytes : self.pending)
            jack_midi_event_write (buffer, 0, bytes.data(), bytes.size());

        self.pending.clear();
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    juce::SpinLock lock;
    std::vector<std::vector<std::uint8_t>> pending;
};

using JackTestDevice::waitFor;

/** Sends `message` again every quarter second until the condition holds, for
    at most 5 s, as a hand on a controller would: a loaded server may drop a
    cycle, and the message with it. */
bool sendUntil (MidiSender& sender, const juce::MidiMessage& message,
                const std::function<bool()>& condition)
{
    for (int tries = 0; tries < 20; ++tries)
    {
        sender.send (message);

        if (waitFor (condition, 250))
            return true;
    }

    return condition();
}
} // namespace

// Without a server there is no port and nothing fails.
TEST (JackMidiInput, IsAbsentWithoutAServer)
{
    const auto* saved = std::getenv ("JACK_DEFAULT_SERVER");
    const juce::String server (saved != nullptr ? saved : "");
    setenv ("JACK_DEFAULT_SERVER", "tamberlo-no-such-server", 1);

    juce::MidiMessageCollector collector;
    {
        JackMidiInput input (collector, "TamberloNoServer");
        EXPECT_FALSE (input.isOpen());
        EXPECT_EQ (input.getPortName(), "");
    }

    if (server.isNotEmpty())
        setenv ("JACK_DEFAULT_SERVER", server.toRawUTF8(), 1);
    else
        unsetenv ("JACK_DEFAULT_SERVER");
}

// The engine on the JACK dummy device, fed through our JACK MIDI input by
// another client of the server: a learned controller moves its parameter, a
// note plays a built-in instrument into the master, and a command message
// waits in the remote-command queue.
TEST (JackMidiInput, LearnsAndPlaysFromARealPort)
{
    const auto* server = std::getenv ("JACK_DEFAULT_SERVER");
    ASSERT_TRUE (server != nullptr && *server != 0) << "run with the test servers started";

    TempFolder root;
    JackTestDevice::writeDeviceSettings (root / "appdata", 48000.0, 256);
    juce::AudioDeviceManager deviceManager;
    ASSERT_EQ (openStartupAudioDevice (deviceManager, root / "appdata"), "");

    BrevoxaAudioProcessor engine ({ root / "appdata", root / "library" }, EngineStartup{});
    engine.setAudioDeviceManager (&deviceManager);
    setParameter (engine, "TAPE_LENGTH", 0.0f);
    setParameter (engine, "DISABLE_SFX", 1.0f);

    // The slide instrument in slot 0, heard on track 2 through the master.
    auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
    slot->type = BrevoxaAudioProcessor::tannerinType;
    slot->tannerinSynth = std::make_unique<TannerinSynth>();
    engine.getSlots().instrumentSlots.push_back (slot);
    engine.getSlots().keyboardTargetSlot = -2;
    engine.getConsole().inputSource[0] = -1;
    engine.getConsole().inputSource[1] = 100;
    engine.getConsole().outputMap[1] = 3;

    juce::AudioProcessorPlayer player;
    player.setProcessor (&engine);
    deviceManager.addAudioCallback (&player);
    // Detached on every way out, a failed assertion included: the device must
    // not call a player or engine that is gone.
    const juce::ScopeGuard detach{ [&]
                                   {
                                       deviceManager.removeAudioCallback (&player);
                                       player.setProcessor (nullptr);
                                   } };

    JackMidiInput input (player, "TamberloMidi");
    ASSERT_TRUE (input.isOpen());
    MidiSender sender;
    ASSERT_TRUE (sender.isOpen());
    JackTestDevice::runTool ({ "jack_connect", sender.getPortName(), input.getPortName() });
    const auto connections = JackTestDevice::runTool ({ "jack_lsp", "-c", input.getPortName() });
    ASSERT_TRUE (connections.contains (sender.getPortName())) << connections;

    engine.drainRemoteCommands(); // the process's queue starts empty

    // Learn controller 7 on channel 2 for the master volume, then move it.
    engine.startMidiLearn ("MASTER_VOL");
    ASSERT_TRUE (sendUntil (sender, juce::MidiMessage::controllerEvent (2, 7, 10),
                            [&] { return engine.getMidiMap().count (2007) == 1; }));
    EXPECT_FALSE (engine.isMidiLearnActive());
    EXPECT_TRUE ((root / "appdata")
                     .getChildFile ("midi_map.xml")
                     .loadFileAsString()
                     .contains ("<BINDING cc=\"2007\" id=\"MASTER_VOL\"/>"));

    auto* master = engine.parameters.getParameter ("MASTER_VOL");
    EXPECT_TRUE (sendUntil (sender, juce::MidiMessage::controllerEvent (2, 7, 127),
                            [&] { return master->getValue() > 0.999f; }));

    // A note sounds through the instrument slot, which was silent before.
    waitFor ([] { return false; }, 300); // past the fade-in
    EXPECT_LT (engine.getMasterPeakLeft(), 0.001f);
    EXPECT_TRUE (sendUntil (sender, juce::MidiMessage::noteOn (1, 57, (std::uint8_t) 120),
                            [&] { return engine.getMasterPeakLeft() > 0.001f; }));

    // A command message (play) waits for the editor, which hands it over. It
    // is sent again while none arrived, as the others are: a loaded server
    // drops a cycle with its events, and one sent late may still come.
    const std::uint8_t play[]{ 0x7d, 'K', 'V', 'L', 1, 0 };
    EXPECT_TRUE (
        sendUntil (sender, juce::MidiMessage::createSysExMessage (play, (int) sizeof (play)),
                   [] { return MidiIntake::RemoteCommandQueue::instance().getNumWaiting() > 0; }));
    EXPECT_GE (engine.drainRemoteCommands(), 1);
    EXPECT_EQ (engine.getTransportState(), BrevoxaAudioProcessor::playing);
    engine.setTransportState (BrevoxaAudioProcessor::stopped);
}
