/*
 * Checks how incoming MIDI is sorted: command messages go to a queue, events bound in the learned
 * map act on parameters, buttons or instrument controls, and the rest is played by the
 * instruments. A test writes a map file, builds an engine that reads it, sends messages through a
 * processed block and looks at the transport, the parameters or the slots. Queued commands take
 * effect only when they are drained, outside the block. The queue is one instance shared by the
 * whole process, so it is emptied before and after each test.
 */
#include "support/EngineFixture.h"
#include "support/QuietProcessor.h"

#include <vector>

namespace
{
constexpr float tolerance = 1.0e-4f;

void disarmAll (BrevoxaAudioProcessor& engine)
{
    // Clears flags left from creating the tracks, so that an armed track afterwards is the work of
    // the message under test.
    for (int t = 0; t < engine.getNumTapeTracks(); ++t)
        engine.getTapeTrack (t)->setArmed (false);
}

float normalised (BrevoxaAudioProcessor& engine, const juce::String& id)
{
    // From 0 to 1 whatever the parameter's own range, so a full controller can be compared with 1.
    return engine.parameters.getParameter (id)->getValue();
}

juce::MidiMessage commandMessage (std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data (bytes);
    return juce::MidiMessage (data.data(), (int) data.size());
}

/** An instrument slot's plug-in that keeps the status byte and sample
    position of every event it is handed, in room reserved beforehand so that
    the callback does not allocate through it. */
class RecordingPlugin : public QuietProcessor<juce::AudioPluginInstance>
{
public:
    // Later events beyond the reserved room are left out instead of growing the vector, so
    // recording does not allocate inside the callback.
    RecordingPlugin() { heard.reserve (64); }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = "Recorder";
    }
    const juce::String getName() const override { return "Recorder"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override
    {
        for (const auto meta : midi)
            if (heard.size() < heard.capacity())
                heard.emplace_back (meta.data[0], meta.samplePosition);
    }
    bool acceptsMidi() const override { return true; }

    std::vector<std::pair<int, int>> heard; // status byte, sample position
};

std::vector<std::uint16_t> takeQueuedCommands()
{
    std::vector<std::uint16_t> words;

    // pop returns false once the queue is empty, which ends the loop; the word is written only for
    // the condition to hand on.
    for (std::uint16_t word = 0; MidiIntake::RemoteCommandQueue::instance().pop (word);)
        words.push_back (word);

    return words;
}
} // namespace

class BrevoxaAudioProcessorMidiIntake : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Words left by an earlier test in the same process would otherwise be counted here.
        takeQueuedCommands();
    }

    void TearDown() override
    {
        takeQueuedCommands();
        EngineFixture::TearDown();
    }

    /** A new engine that reads this map at construction, prepared. */
    void startWithMap (const MidiLearn::Map& map)
    {
        // The file is written before the engine is created, because the map is read at
        // construction; a map written later would go unnoticed.
        ASSERT_TRUE (
            MidiLearn::writeFile (folders.appData.getChildFile ("midi_map.xml"), map).wasOk());
        createEngine();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        prepare();
    }

    void addStageKeyboard()
    {
        auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
        slot->type = BrevoxaAudioProcessor::stageKeyboardType;
        slot->stageKeyboard = std::make_unique<StageKeyboard>();
        // Prepared by hand, since the slot joins an engine that has already been prepared.
        slot->stageKeyboard->prepare (shape.sampleRate, shape.blockSize);
        // The lock is held until the function returns, so the list does not grow while a callback
        // reads it.
        const auto sl = engine->getSlots().hold();
        engine->getSlots().instrumentSlots.push_back (slot);
    }

    /** Blocks under the allocation guard, the messages in the first one; returns
        the output's peak. */
    float send (std::initializer_list<juce::MidiMessage> messages, int blocks = 1)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        // Room is taken before the blocks run, so that adding events does not allocate during
        // them.
        midi.ensureSize (8192);
        float peak = 0.0f;

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            midi.clear();

            if (block == 0)
            {
                int position = 0;

                for (const auto& m : messages)
                    midi.addEvent (m, position++);
            }

            processBlock (buffer, midi);
            // The first channel only, and the highest peak over the blocks sent.
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
        }

        return peak;
    }
};

TEST_F (BrevoxaAudioProcessorMidiIntake, QueuesCommandMessagesAsValueAndCommandWords)
{
    startWithMap ({});

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        std::vector<std::uint16_t> queued;
    };

    // The sixth byte is the command and the seventh the value, packed as value * 256 + command:
    // 100 and 112 give 25712. An end byte in the value's place is not taken as a value, so the
    // second case queues plain 5. A different second byte, or no command byte at all, queues
    // nothing.
    const Case cases[]{
        { "command and value",
          commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 112, 100, 0xf7 }),
          { 100 * 256 + 112 } },
        { "no value byte", commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 5, 0xf7 }), { 5 } },
        { "six bytes", commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 6 }), { 6 } },
        { "another maker", commandMessage ({ 0xf0, 0x7e, 'K', 'V', 'L', 1, 1, 0xf7 }), {} },
        { "too short", commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L' }), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        send ({ c.message });
        EXPECT_EQ (takeQueuedCommands(), c.queued);
    }

    // 255 wait at most; the rest are dropped, and none reaches the instruments.
    std::vector<juce::MidiMessage> many;

    // The value stays below 100, because a data byte inside such a message must be under 128.
    for (int i = 0; i < 300; ++i)
        many.push_back (
            commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 1, (std::uint8_t) (i % 100), 0xf7 }));

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    // Larger than in send(), as 300 messages of eight bytes plus their headers share one block.
    midi.ensureSize (16384);

    for (const auto& m : many)
        midi.addEvent (m, 0);

    processBlock (buffer, midi);
    EXPECT_EQ (MidiIntake::RemoteCommandQueue::instance().getNumWaiting(), 255);
    // Returns how many were carried out, so the 45 that found no room are gone and not delayed.
    EXPECT_EQ (engine->drainRemoteCommands(), 255);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
}

TEST_F (BrevoxaAudioProcessorMidiIntake, ButtonsActFromSixtyFourAndNotesOnlyWithVelocity)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool plays;
    };

    // The cast picks the overload with a velocity from 0 to 127, so 1 is the softest note; as a
    // float, 1 would be the loudest. A note-on with velocity 0 is a release by the MIDI convention
    // and must not press the button.
    const Case cases[]{
        { "controller at 63", juce::MidiMessage::controllerEvent (1, 20, 63), false },
        { "controller at 64", juce::MidiMessage::controllerEvent (1, 20, 64), true },
        { "note-on with velocity 0", juce::MidiMessage::noteOn (1, 60, (std::uint8_t) 0), false },
        { "note-on", juce::MidiMessage::noteOn (1, 60, (std::uint8_t) 1), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Keys are channel * 1000 plus the number, with notes shifted by 128: controller 20 on
        // channel 1 is 1020, and note 60 is 1000 + 128 + 60 = 1188.
        startWithMap ({ { 1020, "play_button" }, { 1188, "play_button" } });
        send ({ c.message });
        EXPECT_EQ (engine->getTransportState(),
                   c.plays ? BrevoxaAudioProcessor::playing : BrevoxaAudioProcessor::stopped);
    }
}

TEST_F (BrevoxaAudioProcessorMidiIntake, PrefersTheChannelBindingToTheBareOne)
{
    // 3003 binds controller 3 on channel 3, and the bare 3 binds it on whatever channel has no
    // binding of its own.
    startWithMap ({ { 3, "VOL_2" }, { 3003, "VOL_1" } });
    setParameter (*engine, "VOL_1", 0.0f);
    setParameter (*engine, "VOL_2", 0.0f);
    // Read back and not assumed to be 0, because the value set is in the parameter's own range.
    const auto vol1 = normalised (*engine, "VOL_1"), vol2 = normalised (*engine, "VOL_2");

    send ({ juce::MidiMessage::controllerEvent (3, 3, 127) });
    EXPECT_NEAR (normalised (*engine, "VOL_1"), 1.0f, tolerance);
    EXPECT_NEAR (normalised (*engine, "VOL_2"), vol2, tolerance);

    setParameter (*engine, "VOL_1", 0.0f);
    // Channel 4 has no key 4003, so the bare one applies and VOL_2 moves this time.
    send ({ juce::MidiMessage::controllerEvent (4, 3, 127) });
    EXPECT_NEAR (normalised (*engine, "VOL_1"), vol1, tolerance);
    EXPECT_NEAR (normalised (*engine, "VOL_2"), 1.0f, tolerance);
}

TEST_F (BrevoxaAudioProcessorMidiIntake, UnboundEventsPlayTheInstrumentsAndBoundOnesDoNot)
{
    struct Case
    {
        const char* name;
        MidiLearn::Map map;
        bool heard;
    };

    // The first map is not empty: 1061 is controller 61, which must not be confused with note 60.
    // In the second, 1188 is that very note.
    for (const auto& c : { Case{ "unbound", { { 1061, "play_button" } }, true },
                           Case{ "bound", { { 1188, "VOL_2" } }, false } })
    {
        SCOPED_TRACE (c.name);
        startWithMap (c.map);
        engine->createTapeTracks (2);
        prepare();
        addStageKeyboard();
        engine->getConsole().inputSource[0] = 100;
        engine->getConsole().inputSource[1] = -1;
        engine->getSlots().keyboardTargetSlot = -2;
        // Forty blocks of 256 are 10240 samples, so a quiet result afterwards is not just the
        // engine still fading in.
        send ({}, 40); // past the fade-in

        // The note falls in the first of 20 blocks, and the peak is taken over the 5120 samples
        // that follow.
        const auto peak = send ({ juce::MidiMessage::noteOn (1, 60, 1.0f) }, 20);

        if (c.heard)
            EXPECT_GT (peak, 0.001f);
        else
            EXPECT_LT (peak, 1.0e-6f);
    }
}

TEST_F (BrevoxaAudioProcessorMidiIntake,
        InstrumentControlsReachTheKeyboardTargetElseEverySlotOfTheType)
{
    struct Case
    {
        const char* name;
        const char* target;
        int keyboardTarget;
        float expected0, expected1;
        bool changed;
    };

    // Both slots are stage keyboards. A target of 1 moves the drive of the second alone, -1 moves
    // both, and a control of a type that has no slot changes neither of them.
    for (const auto& c : { Case{ "keyboard target", "INST_5_DRIVE", 1, 0.0f, 1.0f, true },
                           Case{ "no target", "INST_5_DRIVE", -1, 1.0f, 1.0f, true },
                           Case{ "no slot of the type", "INST_4_VOL", 1, 0.0f, 0.0f, false } })
    {
        SCOPED_TRACE (c.name);
        startWithMap ({ { 1030, c.target } });
        addStageKeyboard();
        addStageKeyboard();
        engine->getSlots().keyboardTargetSlot = c.keyboardTarget;

        send ({ juce::MidiMessage::controllerEvent (1, 30, 127) });
        const auto& slots = engine->getSlots().instrumentSlots;
        EXPECT_FLOAT_EQ (slots[0]->stageKeyboard->drive.load(), c.expected0);
        EXPECT_FLOAT_EQ (slots[1]->stageKeyboard->drive.load(), c.expected1);
        // The last case also shows that putting the slots in by hand does not mark the reel, so in
        // the other two the mark comes from the control.
        EXPECT_EQ (engine->hasUnsavedChanges(), c.changed);
    }
}

TEST_F (BrevoxaAudioProcessorMidiIntake, InstrumentControlsReachBothSynthesizerSlots)
{
    startWithMap ({ { 1031, "INST_1_CUTOFF" }, { 1032, "INST_3_CUTOFF" } });
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::polySynthType);

    // Both messages share one block. The ends of the controller reach the ends of the range: 127
    // gives 20000 Hz and 0 gives 20 Hz.
    send ({ juce::MidiMessage::controllerEvent (1, 31, 127),
            juce::MidiMessage::controllerEvent (1, 32, 0) });
    const auto& slots = engine->getSlots().instrumentSlots;
    ASSERT_EQ (slots.size(), 2u);
    EXPECT_FLOAT_EQ (slots[0]->monoSynth->settings.cutoffHz, 20000.0f);
    EXPECT_FLOAT_EQ (slots[1]->polySynth->settings.cutoffHz, 20.0f);
}

TEST_F (BrevoxaAudioProcessorMidiIntake, ArmButtonsToggleTracksOfTheReel)
{
    startWithMap ({ { 1040, "ARM_2" }, { 1041, "ARM_9" } });
    disarmAll (*engine);
    // Each press at 127 toggles, with no release sent in between: the first arms track 2 and the
    // same message again disarms it.
    send ({ juce::MidiMessage::controllerEvent (1, 40, 127) });
    EXPECT_TRUE (engine->getTapeTrack (1)->isArmed());
    send ({ juce::MidiMessage::controllerEvent (1, 40, 127) });
    EXPECT_FALSE (engine->getTapeTrack (1)->isArmed());

    send ({ juce::MidiMessage::controllerEvent (1, 41, 127) }); // no ninth track: nothing
    for (int t = 0; t < engine->getNumTapeTracks(); ++t)
        EXPECT_FALSE (engine->getTapeTrack (t)->isArmed());
}

TEST_F (BrevoxaAudioProcessorMidiIntake, RemoteCommandsDriveTheMachine)
{
    startWithMap ({});

    // Arm: only for a track the reel has.
    engine->createTapeTracks (4);
    disarmAll (*engine);
    // Command 20 arms the fifth track, index 4, which a reel of four does not have.
    engine->performRemoteCommand (20, 0);
    for (int t = 0; t < 4; ++t)
        EXPECT_FALSE (engine->getTapeTrack (t)->isArmed());

    engine->createTapeTracks (8);
    // Creating tracks may change the flags, so they are cleared again before the command is
    // repeated.
    disarmAll (*engine);
    engine->performRemoteCommand (20, 0);
    EXPECT_TRUE (engine->getTapeTrack (4)->isArmed());

    // Master volume from the value, both ends.
    engine->performRemoteCommand (112, 127);
    EXPECT_FLOAT_EQ (normalised (*engine, "MASTER_VOL"), 1.0f);
    engine->performRemoteCommand (112, 0);
    EXPECT_FLOAT_EQ (normalised (*engine, "MASTER_VOL"), 0.0f);

    // Mute toggles.
    engine->performRemoteCommand (40, 0);
    // The value sent is 0 both times, so the command itself flips the mute and the value plays no
    // part.
    EXPECT_FLOAT_EQ (normalised (*engine, "MUTE_1"), 1.0f);
    engine->performRemoteCommand (40, 0);
    EXPECT_FLOAT_EQ (normalised (*engine, "MUTE_1"), 0.0f);

    // Varispeed to half speed and back to normal.
    const auto speed = [this]
    { return engine->parameters.getRawParameterValue ("VARISPEED")->load(); };
    // The same command goes both ways: from normal speed to half, and from half back to normal.
    engine->performRemoteCommand (115, 0);
    EXPECT_NEAR (speed(), 0.5f, 1.0e-3f);
    engine->performRemoteCommand (115, 0);
    EXPECT_NEAR (speed(), 1.0f, 1.0e-3f);

    // Through the queue, as the editor's timer drains it.
    send ({ commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 1, 0, 0xf7 }) });
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    EXPECT_EQ (engine->drainRemoteCommands(), 1);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
    engine->performRemoteCommand (2, 0);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
}

TEST_F (BrevoxaAudioProcessorMidiIntake, InstrumentsHearTheOtherEventsAtTheirOwnPositions)
{
    startWithMap ({ { 1020, "VOL_1" } });
    auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
    auto plugin = std::make_unique<RecordingPlugin>();
    // Taken before the move, which hands over the pointer and leaves the object in place; the slot
    // then keeps it alive to the end of the test.
    auto& recorder = *plugin;
    slot->instance = std::move (plugin);
    {
        // Scoped so that the lock is released before the block below is processed.
        const auto sl = engine->getSlots().hold();
        engine->getSlots().instrumentSlots.push_back (slot);
    }
    engine->getSlots().keyboardTargetSlot = -2;

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, 5), 20);              // bound
    midi.addEvent (commandMessage ({ 0xf0, 0x7d, 'K', 'V', 'L', 1, 0, 0xf7 }), 30); // command
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 20, 5), 40);    // unbound channel
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 9), 200); // no key
    processBlock (buffer, midi);

    // The bound controller at 20 and the command at 30 are missing, and the others keep their
    // positions. The status bytes are note-on on channel 1, controller on channel 2, since 2020
    // has no binding, and channel pressure on channel 1.
    EXPECT_EQ (recorder.heard,
               (std::vector<std::pair<int, int>>{ { 0x90, 10 }, { 0xb1, 40 }, { 0xd0, 200 } }));
}
