/*
 * Checks playing notes from the computer keyboard, from key code to sound. The first tests cover
 * the key tables, the limits on octave and velocity, and the path from the keyboard state into the
 * note queue, with no engine involved. The engine tests then press notes on the engine's own
 * keyboard state and run audio blocks, which carry the notes to the instrument chosen as keyboard
 * target.
 */
#include "engine/MusicalTyping.h"
#include "support/EngineFixture.h"

TEST (MusicalTyping, KeysGiveTheirNotesAtTheOctave)
{
    struct Case
    {
        const char* name;
        int keyCode, octave, note;
    };

    // The note is 12 * (octave + 1) plus the key's offset: A has offset 0, so octave 4 gives 60,
    // and the quote key has 17, so octave 8 gives 125, still a valid MIDI note. Upper and lower
    // case agree, and a key without a note gives -1.
    for (const auto& c :
         { Case{ "A at 4", 'A', 4, 60 }, Case{ "a at 4", 'a', 4, 60 }, Case{ "W at 4", 'w', 4, 61 },
           Case{ "K at 4", 'K', 4, 72 }, Case{ "' at 4", '\'', 4, 77 },
           Case{ "\" at 4", '"', 4, 77 }, Case{ ": at 4", ':', 4, 76 },
           Case{ "A at 0", 'a', 0, 12 }, Case{ "' at 8", '\'', 8, 125 }, Case{ "Z", 'z', 4, -1 },
           Case{ "B", 'B', 4, -1 }, Case{ "space", ' ', 4, -1 },
           Case{ "F1", 0x10000000 | 0xbe, 4, -1 } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (MusicalTyping::noteForKey (c.keyCode, c.octave), c.note);
    }

    EXPECT_EQ (juce::String (MusicalTyping::layoutKeys).length(), 36);

    // Z and X step the octave, C and V the velocity; a note key such as A steps neither.
    for (auto [key, octave, velocity] :
         { std::tuple{ 'z', -1, 0.0f }, std::tuple{ 'X', 1, 0.0f }, std::tuple{ 'C', 0, -0.1f },
           std::tuple{ 'v', 0, 0.1f }, std::tuple{ 'a', 0, 0.0f } })
    {
        SCOPED_TRACE (key);
        EXPECT_EQ (MusicalTyping::octaveStepForKey (key), octave);
        EXPECT_FLOAT_EQ (MusicalTyping::velocityStepForKey (key), velocity);
    }
}

TEST (MusicalTyping, OctaveAndVelocityStayWithinTheirRanges)
{
    KeyboardNoteQueue notes;
    MusicalTyping typing (notes);
    EXPECT_EQ (typing.octave.load(), 4);
    EXPECT_FLOAT_EQ (typing.velocity.load(), 0.8f);

    typing.octave = 0;
    EXPECT_EQ (typing.stepOctave (-1), 0);
    typing.octave = 8;
    EXPECT_EQ (typing.stepOctave (1), 8);
    // Velocity stays within 0.1 and 1: 0.95 + 0.1 stops at 1, and a further step stays there.
    typing.velocity = 0.1f;
    EXPECT_FLOAT_EQ (typing.stepVelocity (-0.1f), 0.1f);
    typing.velocity = 0.95f;
    EXPECT_FLOAT_EQ (typing.stepVelocity (0.1f), 1.0f);
    EXPECT_FLOAT_EQ (typing.stepVelocity (0.1f), 1.0f);
}

TEST (MusicalTyping, TheKeyboardStateFeedsTheQueue)
{
    KeyboardNoteQueue notes;
    MusicalTyping typing (notes);

    typing.keyboardState.noteOn (1, 60, 0.8f);
    typing.keyboardState.noteOff (1, 60, 0.0f);

    juce::MidiBuffer block;
    notes.removeNextBlockOfMessages (block);
    std::vector<juce::MidiMessage> messages;

    for (const auto meta : block)
        messages.push_back (meta.getMessage());

    ASSERT_EQ (messages.size(), 2u);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getChannel(), 1);
    EXPECT_EQ (messages[0].getNoteNumber(), 60);
    // 0.8 * 127 = 101.6, rounded to 102.
    EXPECT_EQ (messages[0].getVelocity(), 102);
    EXPECT_TRUE (messages[1].isNoteOff());
}

class MusicalTypingEngine : public EngineFixture
{
};

TEST_F (MusicalTypingEngine, ATypedNotePlaysTheChosenInstrument)
{
    setParameter (*engine, "TAPE_LENGTH", 0.0f);
    // Keeps button sounds out of the output, so that the peak comes from the instrument.
    setParameter (*engine, "DISABLE_SFX", 1.0f);
    engine->createTapeTracks (2);
    engine->getConsole().inputSource[1] = -1;
    engine->getConsole().outputMap[1] = 0;
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);
    engine->getConsole().inputSource[0] = 100; // slot 0's left output
    engine->getSlots().keyboardTargetSlot = 0;
    prepare();

    // Runs the given number of blocks and returns the largest magnitude on the left channel.
    const auto peak = [this] (int blocks)
    {
        juce::AudioBuffer<float> buffer (2, shape.blockSize);
        juce::MidiBuffer midi;
        float result = 0.0f;

        for (int block = 0; block < blocks; ++block)
        {
            buffer.clear();
            processBlock (buffer, midi);
            result = juce::jmax (result, buffer.getMagnitude (0, 0, shape.blockSize));
        }

        return result;
    };

    // Past the fade-in, silent.
    EXPECT_LT (peak ((int) shape.sampleRate / 4 / shape.blockSize), 1.0e-4f);
    // The silence measured just before makes the next peak attributable to this note.
    engine->getMusicalTyping().keyboardState.noteOn (MusicalTyping::midiChannel, 69, 1.0f);
    EXPECT_GT (peak (40), 1.0e-3f);
}

// A key let go while the callback stands still (a device change, a reel
// loading) still ends its note when the callback comes back.
TEST_F (MusicalTypingEngine, ANoteLetGoWhileTheCallbackStoodStillEnds)
{
    setParameter (*engine, "DISABLE_SFX", 1.0f);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    engine->getSlots().keyboardTargetSlot = 0;
    prepare();
    const auto slot = engine->getSlots().instrumentSlots.back();
    ASSERT_NE (slot->monoSynth, nullptr);

    engine->getMusicalTyping().keyboardState.noteOn (MusicalTyping::midiChannel, 60, 1.0f);
    run (shape.blockSize * 4);
    // Without a sounding note the final check would pass with nothing to end.
    ASSERT_TRUE (slot->monoSynth->isSounding());

    engine->getMusicalTyping().keyboardState.noteOff (MusicalTyping::midiChannel, 60, 0.0f);
    // Real time passes here with no block running, so the note-off has to wait in the queue until
    // the next run.
    juce::Thread::sleep (1500);
    run ((int) shape.sampleRate * 2);
    EXPECT_FALSE (slot->monoSynth->isSounding());
}
