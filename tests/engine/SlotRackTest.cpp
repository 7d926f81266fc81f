/*
 * Drives the engine's instrument slots, insert lists and aux returns through the engine's own
 * calls and judges them by the slot contents and by the sound that comes out. A fake in-process
 * plug-in format lets hosted plug-ins be created, refused or given a latency without a real
 * binary; two tests load real VST3 builds as well. Hosted adds finish later on the message loop,
 * so those tests run the loop until the completion reports. Effect tests compare the master output
 * with a dry run, with the same effect run alone or with a computed level. Slots are generally
 * filled before prepare, and output is read after the fade-in.
 */
#include "plugins/BlockedPluginsFile.h"
#include "support/EngineFixture.h"
#include "support/OurPlugins.h"
#include "support/QuietProcessor.h"
#include "support/ToneLevel.h"

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace
{
using Instrument = BrevoxaAudioProcessor::InstrumentPlugin;
using Insert = BrevoxaAudioProcessor::InsertPlugin;
using HostedSlot = SlotRack::HostedSlot;

/** Keeps every notice shown. */
struct RecordingNotices : EngineNotices
{
    // Both lists grow together, so the same index in titles and texts belongs to one notice. A
    // test that clears one has to clear the other too.
    void showNotice (const juce::String& title, const juce::String& text) override
    {
        titles.add (title);
        texts.add (text);
    }

    juce::StringArray titles, texts;
};

// Equal temperament around note 69 at 440 Hz: note 72 gives 440 * 2^(3/12), about 523.3 Hz.
double hzOf (int note)
{
    return 440.0 * std::pow (2.0, (note - 69) / 12.0);
}

//==============================================================================
/** An in-process plug-in of the fake format below. Its kind names its buses
    and the layouts it takes: "stereo" (stereo or mono both ways), "monoIn"
    (mono in, stereo out only), "sidechain" (a second input bus, any layout),
    "latency:<samples>" (as "stereo"). It remembers how it was prepared and
    halves what passes through it. */
class FakePlugin : public QuietProcessor<juce::AudioPluginInstance>
{
public:
    // The latency is the number after the colon, so "latency:240" reports 240 samples. A kind
    // without a colon yields an empty string there, which reads as 0, so the other kinds report no
    // latency.
    explicit FakePlugin (const juce::String& kind)
        : QuietProcessor (busesOf (kind)), name (kind), isMonoIn (kind == "monoIn"),
          isSideChain (kind == "sidechain")
    {
        setLatencySamples (kind.fromFirstOccurrenceOf (":", false, false).getIntValue());
    }

    // FakeFormat asks this before it builds a plug-in, so a new kind has to be listed here as well
    // as handled in busesOf and isBusesLayoutSupported. "fail" is absent and therefore takes the
    // error path.
    static bool knows (const juce::String& kind)
    {
        return kind == "stereo" || kind == "monoIn" || kind == "sidechain"
               || kind.startsWith ("latency:");
    }

    // Sets the same three fields as FakeFormat::describe, so a description taken from an instance
    // names the same format and identifier as the one it was made from.
    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = name;
        d.pluginFormatName = "Fake";
        d.fileOrIdentifier = name;
    }

    const juce::String getName() const override { return name; }
    // Only the last preparation is remembered. Rate 0.0 and block 0 mean that none has happened,
    // since the format that creates the plug-in does not prepare it.
    void prepareToPlay (double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // A fixed half gain makes the plug-in's place in the signal path measurable: with it in
        // the master list the mix has half the level it has when bypassed.
        buffer.applyGain (0.5f);
    }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        // Only the main buses are looked at, so a change to the side-chain bus cannot cause a
        // refusal here.
        const auto in = layout.getMainInputChannelSet(), out = layout.getMainOutputChannelSet();

        // The side-chain kind accepts everything, so a side-chain layout that stays the same was
        // left alone by the caller and not protected by a refusal.
        if (isSideChain)
            return true;

        if (isMonoIn)
            return in == juce::AudioChannelSet::mono() && out == juce::AudioChannelSet::stereo();

        return in == out;
    }
    bool acceptsMidi() const override { return false; }

    double preparedRate = 0.0;
    int preparedBlock = 0;

private:
    // Static because the base class is constructed from its result before name and the flags
    // exist. "monoIn" has to start with a mono input, as that is the one layout it later agrees
    // to, and "sidechain" gets a mono second input.
    static BusesProperties busesOf (const juce::String& kind)
    {
        const auto stereo = juce::AudioChannelSet::stereo();
        const auto mono = juce::AudioChannelSet::mono();
        auto buses = BusesProperties()
                         .withInput ("In", kind == "monoIn" ? mono : stereo)
                         .withOutput ("Out", stereo);
        return kind == "sidechain" ? buses.withInput ("Side", mono) : buses;
    }

    // Holds the whole kind, including any latency suffix, because it is also reported as the
    // plug-in's identifier.
    juce::String name;
    bool isMonoIn, isSideChain;
};

/** A plug-in format living in the test process. The identifier names the
    plug-in's kind (see FakePlugin); "fail" and anything unknown make none. */
class FakeFormat : public juce::AudioPluginFormat
{
public:
    // The format name has to equal what getName returns, since the format manager picks a format
    // by comparing the two. A test changes this field to describe a plug-in for which no format
    // exists.
    static juce::PluginDescription describe (const juce::String& kind)
    {
        juce::PluginDescription d;
        d.name = kind;
        d.pluginFormatName = "Fake";
        d.fileOrIdentifier = kind;
        return d;
    }

    juce::String getName() const override { return "Fake"; }
    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>&,
                              const juce::String&) override
    {
    }
    // Every identifier is claimed, so "fail" still reaches createPluginInstance and fails there
    // instead of being turned away while a format is looked up.
    bool fileMightContainThisPluginType (const juce::String&) override { return true; }
    juce::String getNameOfPluginFromIdentifier (const juce::String& id) override { return id; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription&) override { return true; }
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return true; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override
    {
        return {};
    }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    // With false, a plug-in can also be created synchronously on the message thread, as the bus
    // layout test does. The format manager refuses such a call for formats that need the message
    // thread to keep running.
    bool
    requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override
    {
        return false;
    }

private:
    // Calls back exactly once, before it returns, with either an instance or null and an error
    // text. The rate and block size are ignored, so whoever receives the instance has to prepare
    // it.
    void createPluginInstance (const juce::PluginDescription& d, double, int,
                               PluginCreationCallback callback) override
    {
        if (FakePlugin::knows (d.fileOrIdentifier))
            callback (std::make_unique<FakePlugin> (d.fileOrIdentifier), {});
        else
            callback (nullptr, "cannot be made");
    }
};
} // namespace

//==============================================================================
/** The engine's slot rack with its slots and hosted plug-ins. */
class SlotRackTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setUpEngine();
    }

    /** A new engine with two tracks, no transport sounds and the fake format. */
    void setUpEngine()
    {
        // Starts from a new engine, so a test that calls this once per case begins each case with
        // empty slots and lists.
        createEngine();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->createTapeTracks (2);
        engine->getConsole().inputSource[1] = -1;
        engine->getConsole().outputMap[1] = 0;
        engine->getSlots().keyboardTargetSlot = -2; // no on-screen keyboard notes
        // The format manager takes ownership of the raw pointer. Each new engine therefore needs a
        // FakeFormat of its own.
        engine->getPluginFormatManager().addFormat (new FakeFormat());
        engine->setNotices (&notices);
    }

    SlotRack& slots() { return engine->getSlots(); }

    /** Lets the message loop run until `done` holds; fails after a long while. */
    void runMessageLoopUntil (const std::function<bool()>& done)
    {
        // The number of turns is capped at 2000 so that a completion that never comes fails the
        // test instead of hanging it.
        for (int i = 0; i < 2000 && ! done(); ++i)
            runMessageLoop (5);

        // A failed assertion returns from this helper alone; the calling test goes on and has to
        // check its own result.
        ASSERT_TRUE (done());
    }

    /** Adds a hosted plug-in through `add` and waits for its completion. */
    bool addHosted (const std::function<void (BrevoxaAudioProcessor::HostedAddDone)>& add)
    {
        // Holds -1 while pending, 0 for a failed creation and 1 for a created plug-in. The lambda
        // shares ownership because the completion could arrive after this function has given up
        // waiting and returned.
        auto outcome = std::make_shared<int> (-1);
        add ([outcome] (bool created) { *outcome = created ? 1 : 0; });
        // The completion must not run inside the call. If it did, the outcome would already be 0
        // or 1 here.
        EXPECT_EQ (*outcome, -1) << "the add returns before the plug-in exists";
        runMessageLoopUntil ([outcome] { return *outcome >= 0; });
        return *outcome == 1;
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
        // Reserves the event storage once, so adding the note later does not have to grow it.
        midi.ensureSize (1024);

        // Past the fade-in first.
        for (int start = 0; start < (int) shape.sampleRate / 4; start += shape.blockSize)
        {
            // A quarter of a second of silence is played and thrown away; at 48 kHz with blocks of
            // 256 that is 47 blocks. The guard is not used for them, whichever mode the caller
            // chose.
            block.clear();
            midi.clear();
            engine->processBlock (block, midi);
        }

        for (int start = 0; start + shape.blockSize <= out.getNumSamples();
             start += shape.blockSize)
        {
            block.clear();
            midi.clear();

            // The note starts on the first kept sample and no note-off follows, so it is held for
            // the whole recording and the level can be measured well after the attack.
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

            // The fixture's processBlock runs the callback under the allocation guard, while the
            // direct call to the engine leaves it out.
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
        // The first tenth of a second is skipped to leave out the attack. At 48 kHz, 16384 samples
        // last about 0.34 s and resolve roughly 3 Hz, which easily separates 440 Hz from its
        // neighbours at about 415 and 466 Hz.
        const auto start = (int) shape.sampleRate / 10, length = 16384;
        const auto at = levelAt (out, 0, start, length, hzOf (note), shape.sampleRate);
        // An absolute floor comes first, because among near-silent levels the ratios below could
        // hold by chance.
        EXPECT_GT (at, 1.0e-3f) << "the note is heard";
        EXPECT_GT (at, 2.0f * levelAt (out, 0, start, length, hzOf (note + 1), shape.sampleRate));
        EXPECT_GT (at, 2.0f * levelAt (out, 0, start, length, hzOf (note - 1), shape.sampleRate));
    }

    /** The master output of a steady sine on input 1. */
    juce::AudioBuffer<float> runSine()
    {
        // The sine depends on the frame index alone, so two runs carry the same input at each
        // frame and can be subtracted sample by sample. The second input channel stays silent.
        return run ((int) shape.sampleRate / 2,
                    [this] (int ch, int i)
                    {
                        return ch == 0 ? 0.1f
                                             * (float) std::sin (juce::MathConstants<double>::twoPi
                                                                 * 440.0 * i / shape.sampleRate)
                                       : 0.0f;
                    });
    }

    RecordingNotices notices;
};

//==============================================================================
TEST_F (SlotRackTest, EachBuiltInInstrumentIsAddedRoutedHeardAndRemoved)
{
    struct Case
    {
        int type;
        const char* name;
        int note;
        int heardNote; // -1 unpitched
        // Tells whether the slot owns the state object of its own type and no other.
        std::function<bool (const Instrument&)> hasOnlyItsState;
    };

    // Counts how many of the five built-in states exist. Exactly one, together with a non-null
    // state argument, means that the one made is the expected one, and the null instance rules out
    // a hosted plug-in.
    const auto only = [] (const Instrument& s, const void* state)
    {
        const void* all[] = { s.monoSynth.get(), s.rhythmMachine.get(), s.polySynth.get(),
                              s.tannerinSynth.get(), s.stageKeyboard.get() };
        int made = 0;

        for (auto* p : all)
            made += p != nullptr ? 1 : 0;

        return state != nullptr && made == 1 && s.instance == nullptr;
    };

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
        setUpEngine();

        // Every type in its own slot: slot s reaches a track as 100 + 2s only.
        for (int type = 1; type <= 5; ++type)
            engine->addBuiltInInstrument (type);

        // Has to stop the test on a mismatch, as the slot is indexed right after it.
        ASSERT_EQ (slots().instrumentSlots.size(), 5u);
        // Types were added in the order 1 to 5, so a type sits one index below its number: type 4
        // is in slot 3 and is heard through source 106.
        const auto s = c.type - 1;
        const auto& slot = *slots().instrumentSlots[(size_t) s];
        EXPECT_EQ (slot.type, c.type);
        EXPECT_EQ (slot.name, c.name);
        EXPECT_EQ (slot.presetName, "Default");
        // Channel 0 is omni, so the note that playNote sends on channel 1 reaches each new slot.
        EXPECT_EQ (slot.midiChannel.load(), 0);
        EXPECT_TRUE (c.hasOnlyItsState (slot));

        engine->getConsole().inputSource[0] = 100 + 2 * s;
        prepare();
        const auto out = playNote (c.note);

        // The rhythm machine has no pitch to look for, so for it a peak above the same floor is
        // enough.
        if (c.heardNote >= 0)
            expectPitch (out, c.heardNote);
        else
            EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 1.0e-3f);

        engine->removeInstrument (s);
        EXPECT_EQ (slots().instrumentSlots.size(), 4u);
        // The five types differ, so the absence of this one proves that the right slot was
        // removed; the count alone would not.
        EXPECT_TRUE (std::none_of (slots().instrumentSlots.begin(), slots().instrumentSlots.end(),
                                   [&] (const auto& h) { return h->type == c.type; }));
    }

    // Runs on the engine of the last case, which has four instruments left. 0 and 6 are the values
    // directly outside the built-in types 1 to 5.
    engine->addBuiltInInstrument (0);
    engine->addBuiltInInstrument (6);
    EXPECT_EQ (slots().instrumentSlots.size(), 4u) << "unknown types add nothing";
}

TEST_F (SlotRackTest, EachBuiltInEffectChangesTheSignalOnEachListUntilRemoved)
{
    struct Case
    {
        int type;
        // Applied after the add and before prepare, so the effect is prepared with these values
        // already in the slot.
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
        // Passed to addBuiltInEffect and to getInsertList alike, so both refer to the same list.
        int code;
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
    // Recorded once, before any insert exists. All later runs are compared with this one
    // recording.
    const auto dry = runSine();
    const auto dryLevel = dry.getRMSLevel (0, 0, dry.getNumSamples());
    // Both limits below are fractions of this level. With silence they would shrink to zero and
    // say nothing about the effects.
    ASSERT_GT (dryLevel, 0.01f);

    for (const auto& list : lists)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (list.name) + ", type " + juce::String (c.type));
            engine->addBuiltInEffect (c.type, 0, list.code);
            // A reference to the engine's own list, not a copy, so the check after the removal
            // sees the current content.
            auto& inserts = *slots().getInsertList (list.code);
            // Each round must find the list empty and leave it empty, since all 21 combinations of
            // list and effect share one engine.
            ASSERT_EQ (inserts.size(), 1u);
            c.set (*inserts[0]);
            prepare();

            auto wet = runSine();
            // Adding the dry run with a gain of -1 leaves the difference between the two. An
            // effect that changes only the phase or the tone shows up as well, which a comparison
            // of levels could miss.
            wet.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
            // The effect has to move the signal by more than 10 % of the dry level, well above the
            // 3 % that is allowed for drift after its removal.
            EXPECT_GT (wet.getRMSLevel (0, 0, wet.getNumSamples()), 0.1f * dryLevel);

            list.remove (*engine);
            EXPECT_TRUE (inserts.empty());
            prepare();
            // The tape's wow and flutter move on from run to run: small differences stay.
            auto after = runSine();
            after.addFrom (0, 0, dry, 0, 0, dry.getNumSamples(), -1.0f);
            EXPECT_LT (after.getRMSLevel (0, 0, after.getNumSamples()), 0.03f * dryLevel)
                << "removed, the effect is gone";
        }
}

TEST_F (SlotRackTest, RemovingOutsideTheListChangesNothingAndLaterSlotsMoveDown)
{
    for (int type : { 1, 3, 5 })
        engine->addBuiltInInstrument (type);

    // The copy shares the holders, and comparing the lists compares pointers. A slot that was
    // rebuilt with equal content would therefore count as a change.
    const auto before = slots().instrumentSlots;

    // With three instruments the valid indices are 0 to 2, so these are the nearest values outside
    // on each side.
    for (int index : { -1, 3 })
    {
        SCOPED_TRACE (index);
        engine->removeInstrument (index);
        EXPECT_EQ (slots().instrumentSlots, before);
    }

    // The insert lists are empty, so index 0 is already outside them. There is nothing to compare
    // afterwards; the calls merely have to return.
    for (int index : { -1, 0 })
    {
        engine->removeInputInsert (index);
        engine->removeTrackInsert (index);
        engine->removeMasterInsert (index);
    }

    engine->removeInstrument (0);
    ASSERT_EQ (slots().instrumentSlots.size(), 2u);
    // The remaining holders keep their identity and order, so slot 1 becomes slot 0. An index kept
    // from before the removal now names a different instrument.
    EXPECT_EQ (slots().instrumentSlots[0], before[1]);
    EXPECT_EQ (slots().instrumentSlots[1], before[2]);
}

TEST_F (SlotRackTest, ANinthInstrumentIsAddedButNotHeard)
{
    // All nine are the same type, so the position in the list is the one thing that can make a
    // difference to what is heard.
    for (int s = 0; s < 9; ++s)
        engine->addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);

    ASSERT_EQ (slots().instrumentSlots.size(), 9u);

    struct Case
    {
        int source;
        bool heard;
    };

    // By the rule 100 + 2s, source 114 is slot 7, the eighth instrument, and 116 is slot 8, the
    // ninth. The eighth shows that the limit is not set one too low.
    for (const auto& c : { Case{ 114, true }, Case{ 116, false } })
    {
        SCOPED_TRACE (c.source);
        engine->getConsole().inputSource[0] = c.source;
        prepare();
        const auto out = playNote (69);
        EXPECT_EQ (out.getMagnitude (0, 0, out.getNumSamples()) > 1.0e-3f, c.heard);
    }
}

TEST_F (SlotRackTest, ARemovedHolderLivesUntilTheMessageLoopRuns)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::polySynthType);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::tapeEchoType, 0,
                              BrevoxaAudioProcessor::masterInsertList);
    // Weak pointers watch the holders without keeping them alive. A shared pointer here would make
    // the final wait fail.
    std::weak_ptr<Instrument> instrument = slots().instrumentSlots[0];
    std::weak_ptr<Insert> insert = slots().masterInserts[0];

    engine->removeInstrument (0);
    engine->removeMasterInsert (0);
    EXPECT_TRUE (slots().instrumentSlots.empty() && slots().masterInserts.empty());
    // The lists have already let go, so something else has to own the holders until the loop runs.
    // Code that has just removed a slot must not expect its destructor to have run.
    EXPECT_FALSE (instrument.expired());
    EXPECT_FALSE (insert.expired());

    runMessageLoopUntil ([&] { return instrument.expired() && insert.expired(); });
}

TEST_F (SlotRackTest, ARhythmMachineStartsOnPatternZeroAndKeepsItsGrid)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::rhythmMachineType);
    auto& machine = *slots().instrumentSlots[0]->rhythmMachine;

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        for (int step = 0; step < 16; ++step)
            EXPECT_EQ (machine.getStep (pad, step),
                       (RhythmMachine::factoryPatterns[0][(size_t) pad] >> (15 - step)) & 1)
                << pad << " " << step;

    // One row gets a mixed pattern and another is emptied. The empty one shows that a preparation
    // does not take a row of zeros for an unset one and fill in the factory pattern again.
    machine.setRow (0, 0x1234);
    machine.setRow (3, 0);
    // Two preparations with different rates and block sizes, so the grid has to survive a real
    // change of setup and not just a repeated call.
    prepare ({ 44100.0, 128, 2, 2 });
    prepare ({ 48000.0, 256, 2, 2 });
    EXPECT_EQ (machine.getRow (0), 0x1234) << "a preparation keeps the user's steps";
    EXPECT_EQ (machine.getRow (3), 0);
}

TEST_F (SlotRackTest, TheSettersWriteTheirFieldAndMarkTheReel)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);

    // One effect goes into each list, so index 0 is valid for all the setters and index 1 lies
    // just past the end. The effects start on track 1, which differs from the 5 written later.
    for (auto code :
         { BrevoxaAudioProcessor::inputInsertList, BrevoxaAudioProcessor::trackInsertList,
           BrevoxaAudioProcessor::masterInsertList })
        engine->addBuiltInEffect (BrevoxaAudioProcessor::lineAmpType, 1, code);

    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&, int index)> set;
        // Reads the field back from the slot itself, independently of the setter.
        std::function<bool (SlotRack&)> written;
    };

    // The reel keeps each of them: a quit must ask before dropping it.
    const Case cases[] = {
        { "master bypass", [] (auto& e, int i) { e.setMasterInsertBypass (i, true); },
          [] (SlotRack& r) { return r.masterInserts[0]->bypass.load(); } },
        { "track bypass", [] (auto& e, int i) { e.setTrackInsertBypass (i, true); },
          [] (SlotRack& r) { return r.trackInserts[0]->bypass.load(); } },
        { "input target", [] (auto& e, int i) { e.setInputInsertTargetTrack (i, 5); },
          [] (SlotRack& r) { return r.inputInserts[0]->targetTrack.load() == 5; } },
        { "MIDI channel", [] (auto& e, int i) { e.setInstrumentMidiChannel (i, 16); },
          [] (SlotRack& r) { return r.instrumentSlots[0]->midiChannel.load() == 16; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->ejectReel(); // the rack stays, nothing unsaved
        ASSERT_FALSE (engine->hasUnsavedChanges());
        // The two refused indices come before the valid one. In the other order, the field and the
        // unsaved mark would already be set and a wrong write could not be told apart.
        c.set (*engine, -1);
        c.set (*engine, 1);
        EXPECT_FALSE (c.written (slots())) << "an index outside the list does nothing";
        EXPECT_FALSE (engine->hasUnsavedChanges());
        c.set (*engine, 0);
        EXPECT_TRUE (c.written (slots()));
        // Ejecting the reel cleared the mark at the start of the case, so it can only come from
        // the setter that just ran.
        EXPECT_TRUE (engine->hasUnsavedChanges());
    }
}

//==============================================================================
TEST_F (SlotRackTest, TheLatencyNoticeRule)
{
    struct Case
    {
        const char* name;
        HostedSlot slot;
        int latencySamples; // at 48 kHz
        const char* start;  // empty: no notice
        bool masterText;
    };

    // The limit of 5 ms is exclusive: 240 samples at 48 kHz are exactly 5.0 ms and give no text,
    // while 245 are 5.104 ms, shown as 5.1. Instruments get none even at 4800 samples, which is
    // 100 ms.
    const Case cases[] = {
        { "exactly 5.0 ms", HostedSlot::masterInsert, 240, "", false },
        { "5.1 ms on the master", HostedSlot::masterInsert, 245,
          "P requires 5.1ms of lookahead processing.\n\n", true },
        { "5.1 ms as track insert", HostedSlot::trackInsert, 245,
          "P requires 5.1ms of lookahead processing.\n\n", false },
        { "10 ms as input insert", HostedSlot::inputInsert, 480,
          "P requires 10.0ms of lookahead processing.\n\n", false },
        { "10 ms on an aux return", HostedSlot::auxReturn, 480,
          "P requires 10.0ms of lookahead processing.\n\n", false },
        { "none for instruments", HostedSlot::instrument, 4800, "", false },
    };

    // Both texts are spelled out in full, so a change of wording in the notice has to be repeated
    // here. The first sentence is shared, but the two differ after "Compensation".
    const juce::String master =
        "Because Tamberlo simulates a true physical tape machine, it does not use digital Delay "
        "Compensation.\n\nWhile this plugin is safe to use on the Master Fader, you may notice "
        "the visual tape head and meters lagging slightly behind the audio coming out of your "
        "speakers.";
    const juce::String elsewhere =
        "Because Tamberlo simulates a true physical tape machine, it does not use digital Delay "
        "Compensation. Using this plugin on an Aux or Track Insert will cause phase cancellation "
        "(a metallic ringing sound).\n\nFor best results, only use high-latency mastering plugins "
        "on the Master Fader.";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rule is a static function of slot kind, name, latency and rate, so it is tested
        // without creating a plug-in.
        const auto text = SlotRack::highLatencyNotice (c.slot, "P", c.latencySamples, 48000.0);

        if (juce::String (c.start).isEmpty())
            EXPECT_TRUE (text.isEmpty()) << text;
        else
            EXPECT_EQ (text, c.start + (c.masterText ? master : elsewhere));
    }
}

TEST_F (SlotRackTest, BusCandidatesFollowTheSlotAndASideChainKeepsItsLayout)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* kind;
        HostedSlot slot;
        Set in, out; // the layout the plug-in ends with
    };

    // "monoIn" refuses all layouts but its own, so it has to end as it began whichever candidates
    // its slot offers. "stereo" would also accept mono both ways, so those rows show that stereo
    // is preferred.
    const Case cases[] = {
        { "stereo", HostedSlot::masterInsert, Set::stereo(), Set::stereo() },
        { "monoIn", HostedSlot::masterInsert, Set::mono(), Set::stereo() },
        { "monoIn", HostedSlot::inputInsert, Set::mono(), Set::stereo() },
        { "stereo", HostedSlot::trackInsert, Set::stereo(), Set::stereo() },
        { "monoIn", HostedSlot::trackInsert, Set::mono(), Set::stereo() }, // kept
        { "monoIn", HostedSlot::auxReturn, Set::mono(), Set::stereo() },   // kept
        { "sidechain", HostedSlot::masterInsert, Set::stereo(), Set::stereo() },
    };

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new FakeFormat());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        juce::String error;
        auto plugin =
            formats.createPluginInstance (FakeFormat::describe (c.kind), 48000.0, 256, error);
        ASSERT_NE (plugin, nullptr);
        // Taken before the negotiation, because the bus count and the side-chain layout are
        // expected to survive it unchanged. A plug-in with one input bus gets an empty set as a
        // placeholder.
        const auto inputBuses = plugin->getBusCount (true);
        const auto sideChain = inputBuses > 1 ? plugin->getChannelLayoutOfBus (true, 1) : Set();

        // Works on a bare plug-in that has not been prepared and sits in no slot. Its result is
        // not checked here; the layouts read back below are what counts.
        SlotRack::negotiateBuses (*plugin, c.slot);
        EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), c.in);
        EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), c.out);
        EXPECT_EQ (plugin->getBusCount (true), inputBuses);

        if (inputBuses > 1)
        {
            EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 1), sideChain);
        }
    }

    juce::String error;
    auto plugin =
        formats.createPluginInstance (FakeFormat::describe ("stereo"), 48000.0, 256, error);
    EXPECT_FALSE (SlotRack::negotiateBuses (*plugin, HostedSlot::instrument))
        << "an instrument's layout is not touched";
}

TEST_F (SlotRackTest, HostedAddsFillTheirSlotWhenThePluginExists)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::polySynthType);
    // Holding the pointer allows an identity check later: replacing slot 1 must leave this very
    // holder in slot 0.
    const auto kept = slots().instrumentSlots[0];
    const auto fake = FakeFormat::describe ("stereo");

    // Made before any preparation: at 44,100 Hz and 512.
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (fake, 1, done); }));
    ASSERT_EQ (slots().instrumentSlots.size(), 2u) << "slot 1 is replaced";
    EXPECT_EQ (slots().instrumentSlots[0], kept);
    const auto& replaced = *slots().instrumentSlots[1];
    EXPECT_EQ (replaced.type, BrevoxaAudioProcessor::hostedInstrument);
    EXPECT_EQ (replaced.name, "stereo");
    EXPECT_EQ (replaced.customPath, "stereo");
    ASSERT_NE (replaced.instance, nullptr);
    EXPECT_EQ (replaced.instance->getPlayHead(), engine.get());
    // The cast to a reference throws if the instance is of another type, which fails the test
    // instead of reading unrelated memory.
    const auto& first = dynamic_cast<const FakePlugin&> (*replaced.instance);
    EXPECT_EQ (first.preparedRate, 44100.0);
    EXPECT_EQ (first.preparedBlock, 512);

    // Gives the engine a real rate and block size. Plug-ins added from here on have to be prepared
    // with those values, not with the 44,100 Hz and 512 used before.
    prepare();
    // Index -1 appends a new slot, whereas index 1 above replaced an existing one. That is why the
    // count goes from two to three.
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (fake, -1, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInputInsertPlugin (fake, 1, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addTrackInsertPlugin (fake, 0, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addMasterInsertPlugin (fake, done); }));
    // The aux index counts from zero, so 1 fills the second return and must leave the first one
    // empty.
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->setAuxReturnPlugin (1, fake, done); }));

    EXPECT_EQ (slots().instrumentSlots.size(), 3u);
    ASSERT_EQ (slots().inputInserts.size(), 1u);
    EXPECT_EQ (slots().inputInserts[0]->targetTrack.load(), 1);
    ASSERT_EQ (slots().trackInserts.size(), 1u);
    EXPECT_EQ (slots().trackInserts[0]->targetTrack.load(), 0);
    ASSERT_EQ (slots().masterInserts.size(), 1u);
    // A master insert belongs to no track, and -1 says so.
    EXPECT_EQ (slots().masterInserts[0]->targetTrack.load(), -1);
    EXPECT_EQ (slots().masterInserts[0]->customPath, "stereo");
    ASSERT_NE (slots().aux2Plugin, nullptr);
    EXPECT_EQ (slots().aux1Plugin, nullptr);
    EXPECT_EQ (slots().aux2CustomPath, "stereo");

    const auto& master = dynamic_cast<const FakePlugin&> (*slots().masterInserts[0]->instance);
    EXPECT_EQ (master.preparedRate, shape.sampleRate);
    EXPECT_EQ (master.preparedBlock, shape.blockSize);
    EXPECT_EQ (master.getPlayHead(), engine.get());

    // The master insert halves the mix.
    const auto withInsert = runSine();
    // The insert on track 0 halves the signal in both runs and cancels out of the comparison, so
    // bypassing the master insert accounts for the factor of two.
    engine->setMasterInsertBypass (0, true);
    const auto without = runSine();
    // Only the second half of each half-second run is measured, which leaves out the start-up.
    const auto from = (int) shape.sampleRate / 4, length = (int) shape.sampleRate / 4;
    EXPECT_NEAR (withInsert.getRMSLevel (0, from, length),
                 0.5f * without.getRMSLevel (0, from, length), 1.0e-4f);

    // Notices are posted and not shown at once. Without this call the list would be empty whether
    // or not one had been raised.
    engine->deliverPostedWork();
    EXPECT_TRUE (notices.titles.isEmpty()) << "no latency, no notice";
}

TEST_F (SlotRackTest, AFailedOrUnknownCreationLeavesEverythingAndShowsNothing)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    prepare();

    // The two descriptions fail at different places: "fail" finds its format and gets no instance
    // from it, while this one names a format that is not registered.
    auto unknownFormat = FakeFormat::describe ("stereo");
    unknownFormat.pluginFormatName = "Nowhere";

    for (const auto& description : { FakeFormat::describe ("fail"), unknownFormat })
    {
        SCOPED_TRACE (description.pluginFormatName + " " + description.fileOrIdentifier);
        // Slot 0 is occupied and is also the target of the failed add, so this copy shows that the
        // old instrument is not taken out before its replacement exists.
        const auto instrumentsBefore = slots().instrumentSlots;

        EXPECT_FALSE (
            addHosted ([&] (auto done) { engine->addInstrumentPlugin (description, 0, done); }));
        EXPECT_FALSE (
            addHosted ([&] (auto done) { engine->addInputInsertPlugin (description, 0, done); }));
        EXPECT_FALSE (
            addHosted ([&] (auto done) { engine->addTrackInsertPlugin (description, 0, done); }));
        EXPECT_FALSE (
            addHosted ([&] (auto done) { engine->addMasterInsertPlugin (description, done); }));
        EXPECT_FALSE (
            addHosted ([&] (auto done) { engine->setAuxReturnPlugin (0, description, done); }));

        EXPECT_EQ (slots().instrumentSlots, instrumentsBefore);
        EXPECT_TRUE (slots().inputInserts.empty());
        EXPECT_TRUE (slots().trackInserts.empty());
        EXPECT_TRUE (slots().masterInserts.empty());
        EXPECT_EQ (slots().aux1Plugin, nullptr);
        EXPECT_EQ (slots().aux2Plugin, nullptr);
        EXPECT_TRUE (slots().aux1CustomPath.isEmpty());
    }

    // Delivers whatever the ten failed adds may have posted, so that the check for no notices
    // covers them.
    engine->deliverPostedWork();
    EXPECT_TRUE (notices.titles.isEmpty());

    // An add without a completion is fine too.
    engine->addMasterInsertPlugin (FakeFormat::describe ("stereo"));
    runMessageLoopUntil ([&] { return ! slots().masterInserts.empty(); });
}

TEST_F (SlotRackTest, APluginAScanOrTheLoadCheckBlockedIsNeverMade)
{
    prepare();
    const auto fake = FakeFormat::describe ("stereo");
    auto& catalogue = engine->getPluginCatalogue();

    // Blocked by a scan (the known list), then by the load check (its file).
    catalogue.knownPluginList.addToBlacklist (fake.fileOrIdentifier);
    EXPECT_FALSE (addHosted ([&] (auto done) { engine->addMasterInsertPlugin (fake, done); }));
    // Lifting the first block leaves the blocked file as the only possible cause of the refusals
    // that follow.
    catalogue.knownPluginList.removeFromBlacklist (fake.fileOrIdentifier);

    // Asserted because the adds below would succeed if the entry had not been written. The
    // catalogue is not told, so the file has to be consulted when a plug-in is added.
    ASSERT_TRUE (BlockedPluginsFile (folders.appData).add (fake.fileOrIdentifier));
    EXPECT_FALSE (addHosted ([&] (auto done) { engine->addMasterInsertPlugin (fake, done); }));
    // The check applies to instrument slots as well as to inserts.
    EXPECT_FALSE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (fake, -1, done); }));
    EXPECT_TRUE (slots().masterInserts.empty());
    EXPECT_TRUE (slots().instrumentSlots.empty());
}

TEST_F (SlotRackTest, ACreationFinishingAfterTheEngineIsGoneTellsFailure)
{
    // Shared with the completion, which runs after the engine that accepted the request has been
    // destroyed.
    auto outcome = std::make_shared<int> (-1);
    engine->addMasterInsertPlugin (FakeFormat::describe ("stereo"),
                                   [outcome] (bool created) { *outcome = created ? 1 : 0; });
    // The message loop has not run since the add, so the creation is still pending and has to
    // finish without an engine to install into.
    destroyEngine();
    runMessageLoopUntil ([outcome] { return *outcome >= 0; });
    // 0 means that the caller was told of the failure. A completion that was silently dropped
    // would leave -1 and fail in the wait above.
    EXPECT_EQ (*outcome, 0);
}

//==============================================================================
TEST_F (SlotRackTest, OurVst3InstrumentPlaysInASlot)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto description = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    ASSERT_EQ (description.name, "Tamberlo Test Sine");
    ASSERT_TRUE (description.isInstrument);

    // Occupies slot 0, so the hosted instrument lands in slot 1 and its audio has to be taken from
    // the second pair of sources.
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);
    prepare();
    ASSERT_TRUE (
        addHosted ([&] (auto done) { engine->addInstrumentPlugin (description, -1, done); }));
    ASSERT_EQ (slots().instrumentSlots.size(), 2u);
    const auto& slot = *slots().instrumentSlots[1];
    EXPECT_EQ (slot.name, "Tamberlo Test Sine");
    EXPECT_EQ (slot.customPath, description.fileOrIdentifier);
    EXPECT_EQ (slot.instance->getPlayHead(), engine.get());

    engine->getConsole().inputSource[0] = 102; // slot 1, left
    // Runs without the allocation guard, since memory taken inside the hosted plug-in would be
    // counted against the engine.
    const auto out = playNote (69, Guarded::no);
    expectPitch (out, 69);
    engine->deliverPostedWork();
    EXPECT_TRUE (notices.titles.isEmpty());
}

TEST_F (SlotRackTest, OurLatencyEffectPostsTheMasterTextOnlyAsMasterInsert)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto description = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    ASSERT_EQ (description.name, "Tamberlo Test Latency");
    // The framework's VST3 host reads a plug-in's latency before the plug-in has
    // been told the rate; ours declares 441 samples until then: 10 ms here.
    prepare ({ 44100.0, 256, 2, 2 });

    struct Case
    {
        const char* name;
        // Starts the add for its kind of slot. The lambdas hold references to the local
        // description and the fixture, so they must not outlive the test.
        std::function<void (BrevoxaAudioProcessor::HostedAddDone)> add;
        bool masterText;
    };

    const Case cases[] = {
        { "master insert", [&] (auto done) { engine->addMasterInsertPlugin (description, done); },
          true },
        { "track insert", [&] (auto done) { engine->addTrackInsertPlugin (description, 0, done); },
          false },
        { "aux return", [&] (auto done) { engine->setAuxReturnPlugin (0, description, done); },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Clears the notices of the case before, so that the comparison below can demand exactly
        // one. The plug-ins themselves stay in place, which the checks after the loop rely on.
        notices.titles.clear();
        notices.texts.clear();
        ASSERT_TRUE (addHosted (c.add));
        engine->deliverPostedWork();

        ASSERT_EQ (notices.titles, juce::StringArray ("High Latency Plugin"));
        EXPECT_TRUE (notices.texts[0].startsWith (
            "Tamberlo Test Latency requires 10.0ms of lookahead processing.\n\n"))
            << notices.texts[0];
        // This phrase occurs in the master text alone, so finding it or not tells the two texts
        // apart.
        EXPECT_EQ (notices.texts[0].contains ("safe to use on the Master Fader"), c.masterText);
    }

    EXPECT_EQ (slots().masterInserts.size(), 1u) << "the slot is installed all the same";
    EXPECT_EQ (slots().trackInserts.size(), 1u);
    EXPECT_NE (slots().aux1Plugin, nullptr);
}

//==============================================================================
TEST_F (SlotRackTest, ThePlayHeadReportsTheTapeAndTheLoopOnlyWhileItIsOn)
{
    prepare();
    engine->setProjectTempo (90.0, 3, 8);
    // No blocks are processed in this test, so the tape stays at 10 seconds whatever transport
    // state a case sets.
    engine->getTapeTrack (0)->setPositionSeconds (10.0);

    struct Case
    {
        const char* name;
        int state;
        bool loopOn;
        bool playing, recording;
    };

    const Case cases[] = {
        { "stopped, loop off", BrevoxaAudioProcessor::stopped, false, false, false },
        { "playing, loop on", BrevoxaAudioProcessor::playing, true, true, false },
        { "recording, loop off", BrevoxaAudioProcessor::recording, false, true, true },
        { "recording, loop on", BrevoxaAudioProcessor::recording, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The loop points are stored in each case, including those with the loop off, so their
        // absence from the position below is due to the switch.
        engine->setLoopPoints (2.0, 6.5, c.loopOn);
        engine->setTransportState (c.state);
        const auto position = engine->getPosition();
        ASSERT_TRUE (position.hasValue());

        EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), 10.0);
        EXPECT_EQ (*position->getTimeInSamples(), (juce::int64) (10.0 * shape.sampleRate));
        // 10 s at 90 beats per minute are 15 quarter notes. The 3/8 time signature does not enter
        // into the result.
        EXPECT_DOUBLE_EQ (*position->getPpqPosition(), 10.0 / 60.0 * 90.0);
        EXPECT_DOUBLE_EQ (*position->getBpm(), 90.0);
        EXPECT_EQ (position->getTimeSignature()->numerator, 3);
        EXPECT_EQ (position->getTimeSignature()->denominator, 8);
        EXPECT_EQ (position->getIsPlaying(), c.playing);
        EXPECT_EQ (position->getIsRecording(), c.recording);
        EXPECT_EQ (position->getIsLooping(), c.loopOn);
        EXPECT_EQ (position->getLoopPoints().hasValue(), c.loopOn);

        if (c.loopOn)
        {
            // The loop points go in as quarter notes and come out unconverted, so the tempo of 90
            // must not affect them.
            EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqStart, 2.0);
            EXPECT_DOUBLE_EQ (position->getLoopPoints()->ppqEnd, 6.5);
        }

        // These fields are left unset on purpose of the contract checked here: a plug-in sees them
        // as absent and not as zero.
        EXPECT_FALSE (position->getBarCount().hasValue());
        EXPECT_FALSE (position->getPpqPositionOfLastBarStart().hasValue());
        EXPECT_FALSE (position->getHostTimeNs().hasValue());
        EXPECT_FALSE (position->getFrameRate().hasValue());
        // Returns to stopped so that the next case enters its state from the same starting point.
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
    }
}

TEST_F (SlotRackTest, RendersABuiltInInstrumentOnItsMidiChannelIntoATrack)
{
    struct Case
    {
        const char* name;
        int slotChannel;
        bool heard;
    };

    for (const auto& c : { Case{ "omni", 0, true }, Case{ "its channel", 1, true },
                           Case{ "another channel", 2, false } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        engine->createTapeTracks (2);

        // Builds the holder by hand, without addBuiltInInstrument, so type, state object and MIDI
        // channel all have to be set before it joins the list.
        auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
        slot->type = BrevoxaAudioProcessor::stageKeyboardType;
        slot->stageKeyboard = std::make_unique<StageKeyboard>();
        slot->midiChannel = c.slotChannel;
        {
            // The hold lives just for this inner block. It covers the change to the list and is
            // given up before prepare and the audio blocks run.
            const auto sl = engine->getSlots().hold();
            engine->getSlots().instrumentSlots.push_back (slot);
        }

        engine->getConsole().inputSource[0] = 100; // slot 0, left
        engine->getConsole().inputSource[1] = -1;
        engine->getSlots().keyboardTargetSlot = -2; // no on-screen keyboard notes
        prepare();
        // Lets the fade-in pass, so that the level of the note is not judged while the output is
        // still rising.
        run (fadeSamples());

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        float peak = 0.0f;

        // Twenty blocks of 256 are 5120 samples, about 0.1 s at 48 kHz, which is enough to catch
        // the attack of the note.
        for (int block = 0; block < 20; ++block)
        {
            buffer.clear();
            midi.clear();

            // The note goes out on channel 1, so a slot on 0 (omni) or 1 must sound and a slot on
            // 2 must stay silent.
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

            processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, 256));
        }

        if (c.heard)
            EXPECT_GT (peak, 0.001f);
        else
            EXPECT_LT (peak, 1.0e-6f);
    }
}

//==============================================================================
namespace
{
// A monitored input reaches the master inserts through the drive (2), the
// centre of the pan law and the master headroom.
const float toMasterInsert = 2.0f * std::cos (0.5f * 1.5708f) * 0.35f;

using Slot = BrevoxaAudioProcessor::InsertPlugin;

/** Runs a slot's effect on its own over `seconds` of a constant level, in the
    engine's block size, and returns the last sample: what the engine's master
    insert should settle to. */
float settleAlone (BrevoxaAudioProcessor& engine, Slot& alone, float level, double rate, int block,
                   double seconds)
{
    juce::AudioBuffer<float> buffer (2, block);
    float last = 0.0f;

    // Whole blocks are run until the time is covered, so the last one may go past it: one second
    // at 48 kHz in blocks of 256 takes 188 blocks.
    for (int done = 0; done < (int) (seconds * rate); done += block)
    {
        // The effect works in place, so the buffer has to be filled with the input level again
        // before each block. Otherwise the effect would process its own output.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, block);

        engine.getSlots().processBuiltInInsert (alone, buffer, engine.getProjectTempo());
        last = buffer.getSample (0, block - 1);
    }

    return last;
}
} // namespace

/** The built-in effects in the insert lists and aux returns. */
class SlotRackEffects : public EngineFixture
{
protected:
    // Several tests call this again inside their loops to get a fresh engine, so whatever a case
    // has set on the old one is gone.
    void SetUp() override
    {
        EngineFixture::SetUp();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->createTapeTracks (2);
        engine->getConsole().outputMap[1] = 0;
    }

    /** The master output after `seconds` of a constant input on input 1. */
    float settledOutput (float input, double seconds)
    {
        const auto out = run ((int) (seconds * shape.sampleRate),
                              [=] (int ch, int) { return ch == 0 ? input : 0.0f; });
        // The input is constant, so the last sample shows the settled gain of the path once
        // smoothing and envelopes have run out. The caller picks a duration long enough for that.
        return out.getSample (0, out.getNumSamples() - 1);
    }
};

TEST_F (SlotRackEffects, AddsEachBuiltInEffectWithItsNameAndState)
{
    struct Case
    {
        int type;
        const char* name;
        std::function<bool (const Slot&)> hasState;
    };

    const Case cases[] = {
        { 1, "KVL Analog Reverb", [] (const Slot& s) { return s.analogReverb != nullptr; } },
        { 2, "KVL Tape Echo", [] (const Slot& s) { return s.tapeEcho != nullptr; } },
        { 3, "KVL Opto Comp", [] (const Slot& s) { return s.optoCompressor != nullptr; } },
        { 4, "KVL Line Amp", [] (const Slot& s) { return s.lineAmp != nullptr; } },
        { 5, "KVL Equalizer", [] (const Slot& s) { return s.equalizer != nullptr; } },
        { 6, "KVL Multi-Modulator", [] (const Slot& s) { return s.multiModulator != nullptr; } },
        { 7, "KVL Tovrik", [] (const Slot& s) { return s.fetCompressor != nullptr; } },
    };

    // All seven effects pile up in the track list of one engine, so each check looks at the last
    // entry.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->addBuiltInEffect (c.type, 1, BrevoxaAudioProcessor::trackInsertList);
        ASSERT_FALSE (engine->getSlots().trackInserts.empty());
        const auto& slot = *engine->getSlots().trackInserts.back();
        EXPECT_EQ (slot.type, c.type);
        EXPECT_EQ (slot.name, c.name);
        EXPECT_EQ (slot.targetTrack.load(), 1);
        EXPECT_TRUE (c.hasState (slot));
    }

    // Track 3 is passed on purpose, to show that the master list ignores it and stores -1.
    engine->addBuiltInEffect (5, 3, BrevoxaAudioProcessor::masterInsertList);
    EXPECT_EQ (engine->getSlots().masterInserts.back()->targetTrack.load(), -1)
        << "master inserts have no track";

    // The sizes of both lists are added up, so an effect that landed in the wrong one would be
    // noticed too.
    const auto before =
        engine->getSlots().trackInserts.size() + engine->getSlots().inputInserts.size();
    engine->addBuiltInEffect (0, 0, BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (8, 0, BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (4, 0, 2);
    EXPECT_EQ (engine->getSlots().trackInserts.size() + engine->getSlots().inputInserts.size(),
               before)
        << "unknown types and list codes add nothing";
}

TEST_F (SlotRackEffects, MasterInsertsSettleWhereTheEffectAloneSettles)
{
    struct Case
    {
        const char* name;
        int type;
        std::function<void (Slot&)> set;
    };

    const Case cases[] = {
        { "line amp +6 dB", 4, [] (Slot& s) { s.gainLevel = 6.0f; } },
        { "line amp off", 4, [] (Slot& s) { s.gainLevel = -120.0f; } },
        { "equalizer low shelf +9 dB", 5, [] (Slot& s) { s.eqGain[0] = 9.0f; } },
        { "opto limiting", 3,
          [] (Slot& s)
          {
              s.laReduction = 100.0f;
              s.laMode = 1;
          } },
        { "FET at 20:1 driven", 7,
          [] (Slot& s)
          {
              s.fetInput = 12.0f;
              s.fetRatio = 3;
          } },
        { "distortion", 6,
          [] (Slot& s)
          {
              s.mfxType = MultiModulator::distortion;
              s.mfxP1 = 1.0f;
              s.mfxP2 = 1.0f;
          } },
    };

    constexpr float input = 0.4f;
    constexpr double seconds = 1.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        engine->addBuiltInEffect (c.type, -1, BrevoxaAudioProcessor::masterInsertList);
        c.set (*engine->getSlots().masterInserts.back());
        prepare();
        // Measured while the list holds a single insert. The reference slot is added afterwards
        // and so cannot colour this result.
        const auto heard = settledOutput (input, seconds);

        // A second slot of the same effect, run alone on the level the master insert sees.
        engine->addBuiltInEffect (c.type, -1, BrevoxaAudioProcessor::masterInsertList);
        // The new slot starts with fresh state and gets the same settings, so both instances
        // settle from the same beginning.
        auto* slot = engine->getSlots().masterInserts.back().get();
        c.set (*slot);
        // The master insert sees the input after the gains of the path: 0.4 times about 0.495 is
        // about 0.198.
        const auto expected = settleAlone (*engine, *slot, input * toMasterInsert, shape.sampleRate,
                                           shape.blockSize, seconds);

        // The absolute part keeps the check usable when the expected value is close to zero, as
        // with the amp turned off. At an expected 0.395 the whole tolerance is about 0.0005.
        EXPECT_NEAR (heard, expected, 1.0e-4f + 1.0e-3f * std::abs (expected));
        EXPECT_TRUE (std::isfinite (heard));
    }
}

TEST_F (SlotRackEffects, InputAndTrackInsertsActOnTheirTargetTrackOnly)
{
    struct Case
    {
        const char* name;
        int listCode, targetTrack;
        bool bypass;
        // 6 dB is a factor of 10^(6/20), or 1.9953. Bypassed or aimed at the other track, the
        // insert must leave the level at 1.
        float gain; // expected level against no insert
    };

    for (const auto& c :
         { Case{ "input insert", BrevoxaAudioProcessor::inputInsertList, 0, false, 1.9953f },
           Case{ "track insert", BrevoxaAudioProcessor::trackInsertList, 0, false, 1.9953f },
           Case{ "bypassed", BrevoxaAudioProcessor::trackInsertList, 0, true, 1.0f },
           Case{ "another track", BrevoxaAudioProcessor::trackInsertList, 1, false, 1.0f } })
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        engine->addBuiltInEffect (4, c.targetTrack, c.listCode);
        auto& slot = c.listCode == BrevoxaAudioProcessor::inputInsertList
                         ? *engine->getSlots().inputInserts.back()
                         : *engine->getSlots().trackInserts.back();
        slot.gainLevel = 6.0f;
        slot.bypass = c.bypass;
        prepare();

        const auto heard = settledOutput (0.1f, 0.5);
        // The input is 0.1, so the expected output is about 0.0495 without a working insert and
        // about 0.0988 with one.
        EXPECT_NEAR (heard, 0.1f * toMasterInsert * c.gain, 1.0e-5f);
    }
}

// The panels write the effect values on the message thread while the callback
// reads them: every one of them must be a lock-free atomic.
template <typename Field, typename Value>
constexpr bool isAtomic = std::is_same_v<std::remove_all_extents_t<Field>, std::atomic<Value>>;

// The array extents are stripped first, so eqGain is judged by its element type. Turning one of
// these fields into a plain value, or changing its type, stops the build here.
static_assert (isAtomic<decltype (Slot::revDecay), float>);
static_assert (isAtomic<decltype (Slot::revType), int>);
static_assert (isAtomic<decltype (Slot::echoSync), bool>);
static_assert (isAtomic<decltype (Slot::eqGain), float>);
static_assert (isAtomic<decltype (Slot::fetRatio), int>);
static_assert (isAtomic<decltype (Slot::mfxP2), float>);

TEST_F (SlotRackEffects, APanelMayTurnAnInsertWhileBlocksRun)
{
    engine->addBuiltInEffect (4, -1, BrevoxaAudioProcessor::masterInsertList);
    auto& slot = *engine->getSlots().masterInserts.back();
    prepare();

    // A panel thread turns the amp up and down while the callback runs; the
    // value it leaves is the one heard once the amp has glided there.
    std::atomic<bool> done{ false };
    std::thread panel (
        [&]
        {
            // Writes without pause until told to stop, which makes it likely that a write
            // coincides with a read in the callback.
            for (int k = 0; ! done.load(); ++k)
                slot.gainLevel = (k % 2 == 0) ? 12.0f : -12.0f;
        });

    // The returned level is ignored, because it depends on how the two threads happened to
    // interleave.
    settledOutput (0.1f, 0.1);
    done = true;
    // The join has to come before the final write. A panel thread still running could overwrite
    // the 6 dB with plus or minus 12.
    panel.join();

    slot.gainLevel = 6.0f;
    EXPECT_NEAR (settledOutput (0.1f, 0.5), 0.1f * toMasterInsert * 1.9953f, 1.0e-5f);
}

TEST_F (SlotRackEffects, PreparingAtANewRateRetunesTheEffects)
{
    engine->addBuiltInEffect (5, -1, BrevoxaAudioProcessor::masterInsertList);
    // The rate goes up and then down again, so an effect that took over a rate only once would
    // fail the second check.
    prepare ({ 96000.0, 512, 2, 2 });
    EXPECT_EQ (engine->getSlots().masterInserts.back()->equalizer->getSampleRate(), 96000.0);
    prepare ({ 44100.0, 128, 2, 2 });
    EXPECT_EQ (engine->getSlots().masterInserts.back()->equalizer->getSampleRate(), 44100.0);
}

TEST_F (SlotRackEffects, AuxReturnsRingThroughTheirBuiltInReverbAndEcho)
{
    struct Case
    {
        const char* name;
        int aux; // 1 or 2
        int builtIn;
    };

    for (const auto& c : { Case{ "reverb", 1, BrevoxaAudioProcessor::analogReverbType },
                           Case{ "echo", 2, BrevoxaAudioProcessor::tapeEchoType },
                           Case{ "no effect", 1, BrevoxaAudioProcessor::hostedEffect } })
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        // The track reaches the master through its send only.
        engine->getConsole().outputMap[0] = 0;
        // The send and the return have to belong to the same aux, so this choice and the one of
        // the built-in effect below both depend on c.aux.
        setParameter (*engine, c.aux == 1 ? "AUX1_1" : "AUX2_1", 1.0f);
        setParameter (*engine, "INT_REV_MIX", 1.0f);
        setParameter (*engine, "INT_ECHO_MIX", 1.0f);
        setParameter (*engine, "INT_ECHO_FB", 0.0f);
        setParameter (*engine, "INT_ECHO_TIME", 100.0f);
        setParameter (*engine, "INT_ECHO_AGE", 0.0f); // clean tape: no wow
        (c.aux == 1 ? engine->getSlots().aux1BuiltIn : engine->getSlots().aux2BuiltIn) = c.builtIn;
        prepare();
        // Runs half a second of silence first, so that the impulse does not fall into the fade-in.
        run ((int) shape.sampleRate / 2);

        const auto out = run ((int) shape.sampleRate,
                              [] (int ch, int i) { return ch == 0 && i == 0 ? 0.5f : 0.0f; });
        // The echo time was set to 100 ms, so at 48 kHz the repeat is due 4800 samples after the
        // impulse.
        const auto echoAt = (int) (0.1 * shape.sampleRate);

        if (c.builtIn == BrevoxaAudioProcessor::hostedEffect)
        {
            // The first 100 samples are left out because the impulse itself may pass there. After
            // it, practically nothing may remain.
            EXPECT_LT (out.getMagnitude (0, 100, out.getNumSamples() - 100), 1.0e-9f)
                << "a return without an effect passes only the impulse itself";
        }
        else if (c.builtIn == BrevoxaAudioProcessor::tapeEchoType)
        {
            // Searches for the largest sample by magnitude, so a repeat with inverted polarity is
            // found as well.
            auto peakAt = 0;

            for (int i = 1; i < out.getNumSamples(); ++i)
                if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peakAt)))
                    peakAt = i;

            EXPECT_NEAR (peakAt, echoAt, 3);
            // Makes sure that the repeat stands alone: what comes before it has to stay below a
            // tenth of the peak. Ten samples of margin keep its rising edge out.
            EXPECT_LT (out.getMagnitude (0, 0, echoAt - 10),
                       0.1f * out.getMagnitude (0, 0, out.getNumSamples()));
        }
        else
        {
            // The window begins at 0.1 s and lasts 0.3 s, long after the impulse, so a level in it
            // can only be a tail. The other output channel is checked too, although the impulse
            // entered on one input.
            EXPECT_GT (out.getRMSLevel (0, echoAt, echoAt * 3), 1.0e-4f) << "the reverb rings on";
            EXPECT_GT (out.getRMSLevel (1, echoAt, echoAt * 3), 1.0e-4f);
        }
    }
}

TEST_F (SlotRackEffects, AnEchoInsertTakesItsTimeFromTheSlot)
{
    // Prepared before the insert exists, unlike most tests here, so the add itself has to leave
    // the echo ready to run at the current rate.
    prepare();
    engine->addBuiltInEffect (BrevoxaAudioProcessor::tapeEchoType, 0,
                              BrevoxaAudioProcessor::trackInsertList);
    auto& slot = *engine->getSlots().trackInserts.back();
    slot.echoTime = 50.0f;
    slot.echoFb = 0.0f;
    // With the mix fully on the echo, the impulse at sample 0 must not come through louder than
    // its repeat, or the peak would be found there.
    slot.echoMix = 1.0f;
    slot.echoAge = 0; // clean tape

    juce::AudioBuffer<float> block (2, shape.blockSize);
    // Stays at -1 if the effect gives out nothing but silence, which then fails the final check.
    int peakAt = -1;
    float peak = 0.0f;

    // Covers a tenth of a second, twice the echo time, so the repeat falls well inside the search.
    for (int start = 0; start < shape.sampleRate / 10; start += shape.blockSize)
    {
        block.clear();

        if (start == 0)
            block.setSample (0, 0, 1.0f);

        // Calls the effect directly, so the peak position contains no delay from the tape or the
        // rest of the signal path.
        engine->getSlots().processBuiltInInsert (slot, block, engine->getProjectTempo());

        for (int i = 0; i < shape.blockSize; ++i)
            if (std::abs (block.getSample (0, i)) > peak)
            {
                peak = std::abs (block.getSample (0, i));
                peakAt = start + i;
            }
    }

    // 50 ms are 2400 samples at 48 kHz. The three samples of tolerance leave room for a delay that
    // falls between samples.
    EXPECT_NEAR (peakAt, (int) (0.05 * shape.sampleRate), 3);
}
