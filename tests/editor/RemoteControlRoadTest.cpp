#include "EditorFixture.h"

#include "engine/MidiIntake.h"

#include <vector>

/** A remote control's message travels from the MIDI input through the audio
    callback's queue to the editor's status timer, which performs it. */
class RemoteControlRoad : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();

        // The queue is the process's: nothing another test left may arrive here.
        std::uint16_t word = 0;
        while (MidiIntake::RemoteCommandQueue::instance().pop (word))
        {
        }
    }

    /** A machine of `tracks` short tracks at a low rate, so that prepared
        tape stays small. */
    BrevoxaAudioProcessorEditor& makeMachine (int tracks)
    {
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        auto& e = makeEditor (tracks, false);
        prepare ({ 22050.0, 256, 2, 2 });
        return e;
    }

    /** F0 7D 'K' 'V' 'L' command [value] F7 through one audio block. */
    void send (std::vector<std::vector<juce::uint8>> messages)
    {
        juce::AudioBuffer<float> block (2, shape.blockSize);
        block.clear();
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        for (auto& body : messages)
        {
            body.insert (body.begin(), { 0x7d, 'K', 'V', 'L' });
            const auto message =
                juce::MidiMessage::createSysExMessage (body.data(), (int) body.size());
            midi.addEvent (message, 0);
        }

        processBlock (block, midi);
    }

    float varispeed() const
    {
        return engine->parameters.getRawParameterValue ("VARISPEED")->load();
    }
};

TEST_F (RemoteControlRoad, PlayArrivesAtTheNextTimerTick)
{
    auto& e = makeMachine (1);
    ASSERT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    send ({ { 0x01 } });
    // Queued by the callback, performed only on the message thread.
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    EXPECT_EQ (MidiIntake::RemoteCommandQueue::instance().getNumWaiting(), 1);

    e.runStatusTick();
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
    EXPECT_EQ (MidiIntake::RemoteCommandQueue::instance().getNumWaiting(), 0);
    EXPECT_TRUE (e.playButton.getToggleState());
}

TEST_F (RemoteControlRoad, HalfSpeedTwiceReturnsToNormalSpeed)
{
    auto& e = makeMachine (1);
    ASSERT_NEAR (varispeed(), 1.0f, 1.0e-3f);

    send ({ { 0x73, 0x7f } });
    e.runStatusTick();
    EXPECT_NEAR (varispeed(), 0.5f, 1.0e-3f);

    send ({ { 0x73, 0x7f } });
    e.runStatusTick();
    EXPECT_NEAR (varispeed(), 1.0f, 1.0e-3f);
}

TEST_F (RemoteControlRoad, ArmingATrackBeyondTheReelDoesNothing)
{
    auto& e = makeMachine (4);

    // 20 arms track 5, which a four-track reel lacks; 17 arms track 2.
    send ({ { 20 }, { 17 } });
    e.runStatusTick();

    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (engine->getTapeTrack (t)->isArmed(), t == 1) << "track " << t + 1;

    EXPECT_EQ (engine->getNumTapeTracks(), 4);
}
