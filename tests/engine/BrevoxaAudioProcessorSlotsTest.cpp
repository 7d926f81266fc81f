/*
 * Drives a real engine to check how built-in instruments and effects enter its slots, shape the
 * sound and leave again. The fixture builds a two-track engine, the tests fill the rack through
 * the engine's add calls, route or set what they added, prepare, and then run blocks and measure
 * the output. Instruments are judged by the level at a note's frequency against its neighbours,
 * effects by what remains once a dry run is subtracted. Other tests look at the rack without
 * sound: index limits, holder lifetime, kept drum steps and the unsaved mark.
 */
#include "support/EngineFixture.h"

#include <cmath>
#include <functional>
#include <memory>

namespace
{
using Instrument = BrevoxaAudioProcessor::InstrumentPlugin;
using Insert = BrevoxaAudioProcessor::InsertPlugin;

/** The level of `frequency` in a stretch of one channel (Hann-windowed DFT bin). */
float levelAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
               double frequency, double sampleRate)
{
    // The caller must keep start + length inside the buffer, as no bound is checked here.
    double re = 0.0, im = 0.0;
    const auto* x = buffer.getReadPointer (channel, start);

    for (int i = 0; i < length; ++i)
    {
        // The window fades both ends of the stretch to zero, so a tone that does not fit a whole
        // number of cycles leaks little into the frequencies beside it.
        const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / length);
        const auto angle = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += window * x[i] * std::cos (angle);
        im -= window * x[i] * std::sin (angle);
    }

    // The window sums to length / 2 and a sine of amplitude A gives half of that times A, so the
    // root is A * length / 4 and the result A / 2. A sine of amplitude 0.002 therefore reads
    // 0.001.
    return (float) (2.0 * std::sqrt (re * re + im * im) / length);
}

double hzOf (int note)
{
    // Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz and note 72 about 523.25
    // Hz.
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

} // namespace

//==============================================================================
class BrevoxaAudioProcessorSlots : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the engine setup below builds on it.
        EngineFixture::SetUp();
        setUpEngine();
    }

    /** A new engine with two tracks and no transport sounds. */
    void setUpEngine()
    {
        // Replaces the engine, so references into the previous rack must not be used after this
        // call. Tests that loop over cases call it again to start each case with empty slots.
        createEngine();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->createTapeTracks (2);
        engine->getConsole().inputSource[1] = -1;
        engine->getConsole().outputMap[1] = 0;
        engine->getSlots().keyboardTargetSlot = -2; // no on-screen keyboard notes
    }

    // Looked up on each call, so it follows the engine that setUpEngine() put in place last.
    SlotRack& slots() { return engine->getSlots(); }

    /** Lets the message loop run until `done` holds; fails after a long while. */
    void runMessageLoopUntil (const std::function<bool()>& done)
    {
        // The condition is tested before each turn and once more after the loop, so `done` must
        // bear repeated calls without side effects.
        for (int i = 0; i < 2000 && ! done(); ++i)
            runMessageLoop (5);

        // A fatal assertion in a helper leaves just the helper; the calling test goes on after it.
        ASSERT_TRUE (done());
    }

    /** Whether the callback is run under the allocation guard: hosted plug-ins
        bring their own allocations, which are not the engine's. */
    enum class Guarded
    {
        no,
        yes
    };

    /** Track 1's output after one second of `note` on channel 1, skipping the fade-in. */
    juce::AudioBuffer<float> playNote (int note, Guarded guarded = Guarded::yes)
    {
        juce::AudioBuffer<float> out (2, (int) shape.sampleRate);
        juce::AudioBuffer<float> block (2, shape.blockSize);
        juce::MidiBuffer midi;
        // Room is reserved before the loops, and clear() keeps it, so adding a small event does
        // not have to grow the buffer.
        midi.ensureSize (1024);

        // Past the fade-in first.
        for (int start = 0; start < (int) shape.sampleRate / 4; start += shape.blockSize)
        {
            // The block is both input and output of the callback. Without clearing, the output of
            // one block would be fed back as the input of the next.
            block.clear();
            midi.clear();
            // These warm-up blocks bypass the allocation guard and their output is dropped. At 48
            // kHz with blocks of 256 the loop runs 47 times, just over a quarter of a second.
            engine->processBlock (block, midi);
        }

        for (int start = 0; start + shape.blockSize <= out.getNumSamples();
             start += shape.blockSize)
        {
            block.clear();
            midi.clear();

            // The note starts on the first sample of the first kept block. No note-off follows, so
            // the key stays down for the whole recording.
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

            if (guarded == Guarded::yes)
                processBlock (block, midi);
            else
                engine->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, start, block, ch, 0, shape.blockSize);
        }

        return out;
    }

    /** Whether a note is heard at its own pitch: its frequency stands above the
        semitones on either side. */
    void expectPitch (const juce::AudioBuffer<float>& out, int note)
    {
        // The stretch begins a tenth of a second in, past the attack. At 48 kHz, 16384 samples put
        // the bins about 2.9 Hz apart, while a semitone at 440 Hz is about 25 Hz, so neighbouring
        // notes are well separated.
        const auto start = (int) shape.sampleRate / 10, length = 16384;
        const auto at = levelAt (out, 0, start, length, hzOf (note), shape.sampleRate);
        // By the scale of levelAt() this asks for a sine of amplitude above about 0.002.
        EXPECT_GT (at, 1.0e-3f) << "the note is heard";
        // A factor of two is 6 dB. Testing both neighbours catches a tuning that is a semitone off
        // in either direction as well as a broadband sound with no clear pitch.
        EXPECT_GT (at, 2.0f * levelAt (out, 0, start, length, hzOf (note + 1), shape.sampleRate));
        EXPECT_GT (at, 2.0f * levelAt (out, 0, start, length, hzOf (note - 1), shape.sampleRate));
    }

    /** The master output of a steady sine on input 1. */
    juce::AudioBuffer<float> runSine()
    {
        return run ((int) shape.sampleRate / 2,
                    [this] (int ch, int i)
                    {
                        // The value depends on i alone, so equal runs get equal input and one can
                        // be subtracted from another sample by sample. Its amplitude of 0.1 is an
                        // RMS level of about 0.071.
                        return ch == 0 ? 0.1f
                                             * (float) std::sin (juce::MathConstants<double>::twoPi
                                                                 * 440.0 * i / shape.sampleRate)
                                       : 0.0f;
                    });
    }
};

//==============================================================================
TEST_F (BrevoxaAudioProcessorSlots, EachBuiltInInstrumentIsAddedRoutedHeardAndRemoved)
{
    struct Case
    {
        int type;
        const char* name;
        int note;
        int heardNote; // -1 unpitched
        // Tells whether the slot holds the state object of its own type and none of the others.
        std::function<bool (const Instrument&)> hasOnlyItsState;
    };

    // With `state` set and exactly one of the five pointers set, that one must be `state`. A
    // hosted plug-in instance must be absent as well.
    const auto only = [] (const Instrument& s, const void* state)
    {
        const void* all[] = { s.monoSynth.get(), s.rhythmMachine.get(), s.polySynth.get(),
                              s.tannerinSynth.get(), s.stageKeyboard.get() };
        int made = 0;

        for (auto* p : all)
            made += p != nullptr ? 1 : 0;

        return state != nullptr && made == 1 && s.instance == nullptr;
    };

    // The note played and the note heard differ for type 4, and type 2 is checked for loudness
    // alone.
    const Case cases[] = {
        { 1, "KVL Ostrel Mono Synthesizer", 69, 69,
          [&] (const Instrument& s) { return only (s, s.monoSynth.get()); } },
        { 2, "KVL Kadrilo Rhythm", 36, -1,
          [&] (const Instrument& s) { return only (s, s.rhythmMachine.get()); } },
        { 3, "KVL Quillan Poly Synthesizer", 69, 69,
          [&] (const Instrument& s) { return only (s, s.polySynth.get()); } },
        // The slide sets the pitch (note 60 an octave up); notes open the gate.
        { 4, "KVL Veloura", 69, 72,
          [&] (const Instrument& s) { return only (s, s.tannerinSynth.get()); } },
        { 5, "KVL Stage Keyboard", 69, 69,
          [&] (const Instrument& s) { return only (s, s.stageKeyboard.get()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh engine per case keeps the slot numbers equal to type - 1, which the removal at
        // the end of the previous case would have upset.
        setUpEngine();

        // Every type in its own slot: slot s reaches a track as 100 + 2s only.
        for (int type = 1; type <= 5; ++type)
            engine->addBuiltInInstrument (type);

        ASSERT_EQ (slots().instrumentSlots.size(), 5u);
        // The types were added in the order 1 to 5, so type 4 sits in slot 3 and is reached as
        // source 106.
        const auto s = c.type - 1;
        const auto& slot = *slots().instrumentSlots[(size_t) s];
        EXPECT_EQ (slot.type, c.type);
        EXPECT_EQ (slot.name, c.name);
        EXPECT_EQ (slot.presetName, "Default");
        // Channel 0 is the starting value, and the note that playNote() sends on channel 1 has to
        // sound with it.
        EXPECT_EQ (slot.midiChannel.load(), 0);
        EXPECT_TRUE (c.hasOnlyItsState (slot));

        engine->getConsole().inputSource[0] = 100 + 2 * s;
        prepare();
        const auto out = playNote (c.note);

        if (c.heardNote >= 0)
            expectPitch (out, c.heardNote);
        else
            EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 1.0e-3f);

        // Removal goes by slot index, so the search by type afterwards proves that the right slot
        // went and not merely that the count fell.
        engine->removeInstrument (s);
        EXPECT_EQ (slots().instrumentSlots.size(), 4u);
        EXPECT_TRUE (std::none_of (slots().instrumentSlots.begin(), slots().instrumentSlots.end(),
                                   [&] (const auto& h) { return h->type == c.type; }));
    }

    // One below and one above the range of types. The engine is the one from the last case, where
    // one of five instruments was removed, hence the four expected below.
    engine->addBuiltInInstrument (0);
    engine->addBuiltInInstrument (6);
    EXPECT_EQ (slots().instrumentSlots.size(), 4u) << "unknown types add nothing";
}

TEST_F (BrevoxaAudioProcessorSlots, EachBuiltInEffectChangesTheSignalOnEachListUntilRemoved)
{
    struct Case
    {
        int type;
        // Applied to the new insert before the engine is prepared again.
        std::function<void (Insert&)> set;
    };

    // Settings under which each effect is sure to change a sine.
    const Case cases[] = {
        { 1, [] (Insert& s) { s.revMix = 1.0f; } },
        { 2, [] (Insert& s) { s.echoMix = 1.0f; } },
        { 3, [] (Insert& s) { s.laReduction = 100.0f; } },
        { 4, [] (Insert& s) { s.gainLevel = 6.0f; } },
        { 5, [] (Insert& s) { s.eqGain[2] = 9.0f; } },
        { 6,
          [] (Insert& s)
          {
              s.mfxType = MultiModulator::distortion;
              s.mfxP1 = 1.0f;
          } },
        { 7, [] (Insert& s) { s.fetInput = 24.0f; } },
    };

    struct List
    {
        const char* name;
        int code;
        // Each list has its own removal call, whereas adding takes the list's code.
        std::function<void (BrevoxaAudioProcessor&)> remove;
    };

    const List lists[] = {
        { "input inserts", BrevoxaAudioProcessor::inputInsertList,
          [] (BrevoxaAudioProcessor& e) { e.removeInputInsert (0); } },
        { "track inserts", BrevoxaAudioProcessor::trackInsertList,
          [] (BrevoxaAudioProcessor& e) { e.removeTrackInsert (0); } },
        { "master inserts", BrevoxaAudioProcessor::masterInsertList,
          [] (BrevoxaAudioProcessor& e) { e.removeMasterInsert (0); } },
    };

    prepare();
    // Taken once, before an insert exists, and used as the reference for every pairing of list and
    // effect below.
    const auto dry = runSine();
    const auto dryLevel = dry.getRMSLevel (0, 0, dry.getNumSamples());
    // Later limits are fractions of this level, so a silent reference would make them meaningless.
    ASSERT_GT (dryLevel, 0.01f);

    for (const auto& list : lists)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (list.name) + ", type " + juce::String (c.type));
            engine->addBuiltInEffect (c.type, 0, list.code);
            // Refers to the rack's own list and not a copy, so the check after the removal sees
            // the list become empty.
            auto& inserts = *slots().getInsertList (list.code);
            ASSERT_EQ (inserts.size(), 1u);
            c.set (*inserts[0]);
            prepare();

            auto wet = runSine();
            // Subtracting the dry run leaves just what the effect changed. This needs both runs to
            // have the same length and to line up in time.
            wet.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
            // With a dry level of 0.05 the difference must exceed 0.005. An effect that passes the
            // sine through unchanged fails here.
            EXPECT_GT (wet.getRMSLevel (0, 0, wet.getNumSamples()), 0.1f * dryLevel);

            list.remove (*engine);
            EXPECT_TRUE (inserts.empty());
            // Prepared again so that this run starts under the same conditions as the dry one.
            prepare();
            // The tape's wow and flutter move on from run to run: small differences stay.
            auto after = runSine();
            after.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
            // The limit lies well below the tenth demanded of a working effect, so one that is
            // still in the path cannot pass as tape movement. A leftover would also disturb the
            // following rounds, which share this engine.
            EXPECT_LT (after.getRMSLevel (0, 0, after.getNumSamples()), 0.03f * dryLevel)
                << "removed, the effect is gone";
        }
}

TEST_F (BrevoxaAudioProcessorSlots, RemovingOutsideTheListChangesNothingAndLaterSlotsMoveDown)
{
    for (int type : { 1, 3, 5 })
        engine->addBuiltInInstrument (type);

    // A copy of the shared pointers. Comparing with it checks identity, so a slot rebuilt with
    // equal contents would still fail.
    const auto before = slots().instrumentSlots;

    // The nearest indices outside the valid range of 0 to 2.
    for (int index : { -1, 3 })
    {
        SCOPED_TRACE (index);
        engine->removeInstrument (index);
        EXPECT_EQ (slots().instrumentSlots, before);
    }

    // The insert lists are empty here, so index 0 is out of range too; the calls just have to
    // return.
    for (int index : { -1, 0 })
    {
        engine->removeInputInsert (index);
        engine->removeTrackInsert (index);
        engine->removeMasterInsert (index);
    }

    engine->removeInstrument (0);
    ASSERT_EQ (slots().instrumentSlots.size(), 2u);
    // The remaining holders keep their order and move down one index, which changes the source
    // number a track needs to reach them: the slot reached as 102 is now 100.
    EXPECT_EQ (slots().instrumentSlots[0], before[1]);
    EXPECT_EQ (slots().instrumentSlots[1], before[2]);
}

TEST_F (BrevoxaAudioProcessorSlots, ANinthInstrumentIsAddedButNotHeard)
{
    // The same type in all nine slots, so a difference in sound can come from the slot's place
    // alone.
    for (int s = 0; s < 9; ++s)
        engine->addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);

    ASSERT_EQ (slots().instrumentSlots.size(), 9u);

    struct Case
    {
        int source;
        bool heard;
    };

    // Source 114 is 100 + 2 * 7, the eighth slot, and 116 is 100 + 2 * 8, the ninth.
    for (const auto& c : { Case{ 114, true }, Case{ 116, false } })
    {
        SCOPED_TRACE (c.source);
        engine->getConsole().inputSource[0] = c.source;
        prepare();
        const auto out = playNote (69);
        EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()) > 1.0e-3f, c.heard);
    }
}

TEST_F (BrevoxaAudioProcessorSlots, ARemovedHolderLivesUntilTheMessageLoopRuns)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::polySynthType);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::tapeEchoType, 0,
                              BrevoxaAudioProcessor::masterInsertList);
    // Weak pointers watch the holders without keeping them alive. A shared pointer here would stop
    // them from ever expiring.
    std::weak_ptr<Instrument> instrument = slots().instrumentSlots[0];
    std::weak_ptr<Insert> insert = slots().masterInserts[0];

    engine->removeInstrument (0);
    engine->removeMasterInsert (0);
    // The lists let go at once, but the holders must outlast the removal calls themselves. No
    // message loop has run yet, so nothing may have freed them.
    EXPECT_TRUE (slots().instrumentSlots.empty() && slots().masterInserts.empty());
    EXPECT_FALSE (instrument.expired());
    EXPECT_FALSE (insert.expired());

    runMessageLoopUntil ([&] { return instrument.expired() && insert.expired(); });
}

TEST_F (BrevoxaAudioProcessorSlots, ARhythmMachineStartsOnPatternZeroAndKeepsItsGrid)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::rhythmMachineType);
    auto& machine = *slots().instrumentSlots[0]->rhythmMachine;

    // A pattern row is a 16-bit word with step 0 in the highest bit: 0x8000 has step 0 on, and
    // 0x0001 has step 15 on.
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (machine.getStep (pad, step),
                       (RhythmMachine::factoryPatterns[0][(size_t) pad] >> (15 - step)) & 1)
                << pad << " " << step;

    machine.setRow (0, 0x1234);
    // An emptied row is tested as well, because it must not be taken for an unset one and
    // refilled.
    machine.setRow (3, 0);
    // The two shapes differ in both rate and block size, so the second call is a real change and
    // not a repeat.
    prepare ({ 44100.0, 128, 2, 2 });
    prepare ({ 48000.0, 256, 2, 2 });
    EXPECT_EQ (machine.getRow (0), 0x1234) << "a preparation keeps the user's steps";
    EXPECT_EQ (machine.getRow (3), 0);
}

TEST_F (BrevoxaAudioProcessorSlots, TheSettersWriteTheirFieldAndOnlyTheChannelMarksTheReel)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);

    // One entry in every list makes index 0 valid and index 1 the first one past the end.
    for (auto code :
         { BrevoxaAudioProcessor::inputInsertList, BrevoxaAudioProcessor::trackInsertList,
           BrevoxaAudioProcessor::masterInsertList })
        engine->addBuiltInEffect (BrevoxaAudioProcessor::lineAmpType, 1, code);

    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&, int index)> set;
        std::function<bool (SlotRack&)> written;
        // Whether the setter should leave the engine with unsaved changes.
        bool marksReel;
    };

    // The MIDI channel has to stay last: it leaves the engine marked, and each round starts by
    // asserting that it is not.
    const Case cases[] = {
        { "master bypass", [] (auto& e, int i) { e.setMasterInsertBypass (i, true); },
          [] (SlotRack& r) { return r.masterInserts[0]->bypass.load(); }, false },
        { "track bypass", [] (auto& e, int i) { e.setTrackInsertBypass (i, true); },
          [] (SlotRack& r) { return r.trackInserts[0]->bypass.load(); }, false },
        { "input target", [] (auto& e, int i) { e.setInputInsertTargetTrack (i, 5); },
          [] (SlotRack& r) { return r.inputInserts[0]->targetTrack.load() == 5; }, false },
        { "MIDI channel", [] (auto& e, int i) { e.setInstrumentMidiChannel (i, 16); },
          [] (SlotRack& r) { return r.instrumentSlots[0]->midiChannel.load() == 16; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // In the first round this also shows that adding the instrument and the inserts did not
        // mark the reel.
        ASSERT_FALSE (engine->hasUnsavedChanges());
        // Both bad indices are tried before the good one, as the field would otherwise already
        // hold the new value.
        c.set (*engine, -1);
        c.set (*engine, 1);
        EXPECT_FALSE (c.written (slots())) << "an index outside the list does nothing";
        EXPECT_FALSE (engine->hasUnsavedChanges());
        c.set (*engine, 0);
        EXPECT_TRUE (c.written (slots()));
        EXPECT_EQ (engine->hasUnsavedChanges(), c.marksReel);
    }
}
