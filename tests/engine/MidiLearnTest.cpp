/*
 * Checks how a MIDI message becomes a binding and how that binding then moves a parameter. A
 * message sent through the audio callback ends learning there, and the work it posts adds the
 * binding to the map once the message thread delivers it. The map is also kept in a file, so
 * several tests replace the engine and compare what the new one reads back. The last two tests
 * leave learning aside and apply control values directly to synthesizer settings and to an
 * instrument slot.
 */
#include "support/CutShortXml.h"
#include "support/EngineFixture.h"

namespace
{
// Far below one controller step, 1 / 127 or about 0.0079, so a value that is one step off fails.
constexpr float tolerance = 1.0e-4f;

// Gives the host's 0 to 1 value, not the value in the parameter's own units. The id must exist,
// because the result is dereferenced at once.
float normalised (BrevoxaAudioProcessor& engine, const juce::String& id)
{
    return engine.parameters.getParameter (id)->getValue();
}
} // namespace

class MidiLearnTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        // The base setup has to come first, since the next line already uses the engine.
        EngineFixture::SetUp();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        prepare();
    }

    juce::File mapFile() const { return folders.appData.getChildFile ("midi_map.xml"); }

    /** One block carrying the message at sample 0, under the allocation guard. */
    void send (const juce::MidiMessage& message)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        // Reserved before the guarded call, so the buffer goes into the block with room to spare.
        midi.ensureSize (1024);
        midi.addEvent (message, 0);
        processBlock (buffer, midi);
    }

    /** Arms learning, sends the message and lets the message thread bind it. */
    void learn (const juce::String& target, const juce::MidiMessage& message)
    {
        engine->startMidiLearn (target);
        send (message);
        // Without this step learning would have ended but the map would still lack the binding.
        engine->deliverPostedWork();
    }

    std::vector<std::pair<int, juce::String>> entries() const
    {
        // Copies the map in its iteration order, so a result taken from one engine can still be
        // compared after that engine is replaced.
        return { engine->getMidiMap().begin(), engine->getMidiMap().end() };
    }

    // ASSERT_TRUE needs a function returning void, and on failure it leaves this helper, not the
    // test that called it.
    void writeMapFile (const juce::String& text) { ASSERT_TRUE (mapFile().replaceWithText (text)); }
};

// The note is learned last but its key, 1188, sorts before 2007. The two targets of 2007 keep the
// order in which they were learned, VOL_1 before PAN_1, although PAN_1 comes first alphabetically.
TEST_F (MidiLearnTest, WritesTheMapFileInKeyOrderWithEqualKeysInLearnOrder)
{
    learn ("VOL_1", juce::MidiMessage::controllerEvent (2, 7, 100));
    learn ("PAN_1", juce::MidiMessage::controllerEvent (2, 7, 100));
    learn ("MUTE_1", juce::MidiMessage::noteOn (1, 60, 1.0f));

    const char* expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
                           "<GLOBAL_MIDI_MAP>\r\n"
                           "  <BINDING cc=\"1188\" id=\"MUTE_1\"/>\r\n"
                           "  <BINDING cc=\"2007\" id=\"VOL_1\"/>\r\n"
                           "  <BINDING cc=\"2007\" id=\"PAN_1\"/>\r\n"
                           "</GLOBAL_MIDI_MAP>\r\n";
    EXPECT_EQ (mapFile().loadFileAsString(), expected);

    // A new engine reads the same map back.
    const auto before = entries();
    createEngine();
    EXPECT_EQ (entries(), before);

    // Clearing rewrites the file with an empty root element; it does not delete the file.
    engine->clearMidiMappings();
    EXPECT_TRUE (engine->getMidiMap().empty());
    EXPECT_EQ (mapFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GLOBAL_MIDI_MAP/>\r\n");
}

TEST_F (MidiLearnTest, LearnsTheChannelKeyOfEachKindOfMessage)
{
    struct Case
    {
        const char* name;
        juce::MidiMessage learned;
        int key;
        juce::MidiMessage moved;
        float expected;
    };

    // Keys are channel * 1000 plus the controller number, plus 128 and the note number, or plus
    // 256 for the wheel: 2007, 1000 + 128 + 60 = 1188, and 16256. The wheel position 100 * 128 +
    // 77 counts as its upper seven bits, 100; the full 12877 / 16383 would be about 0.0014 lower
    // and fail. A note-off gives 0 whatever its release velocity.
    const Case cases[]{
        { "controller 7 on channel 2", juce::MidiMessage::controllerEvent (2, 7, 1), 2007,
          juce::MidiMessage::controllerEvent (2, 7, 64), 64.0f / 127.0f },
        { "note 60 on channel 1, then its note-off", juce::MidiMessage::noteOn (1, 60, 1.0f), 1188,
          juce::MidiMessage::noteOff (1, 60, 0.5f), 0.0f },
        { "pitch wheel on channel 16", juce::MidiMessage::pitchWheel (16, 0), 16256,
          juce::MidiMessage::pitchWheel (16, 100 * 128 + 77), 100.0f / 127.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->clearMidiMappings();
        // A start value that matches none of the expected results, so a message that moves nothing
        // cannot pass.
        setParameter (*engine, "MASTER_VOL", 0.5f);

        engine->startMidiLearn ("MASTER_VOL");
        EXPECT_TRUE (engine->isMidiLearnActive());
        send (c.learned);
        EXPECT_FALSE (engine->isMidiLearnActive()) << "learning ends in the callback";
        EXPECT_TRUE (engine->getMidiMap().empty()) << "the message thread adds the binding";

        engine->deliverPostedWork();
        EXPECT_EQ (entries(),
                   (std::vector<std::pair<int, juce::String>>{ { c.key, "MASTER_VOL" } }));
        EXPECT_EQ (engine->getMidiLearnTarget(), "");

        send (c.moved);
        EXPECT_NEAR (normalised (*engine, "MASTER_VOL"), c.expected, tolerance);
    }
}

TEST_F (MidiLearnTest, OneMessageMovesEveryTargetOfItsKeyAndLearningTwiceAddsOne)
{
    learn ("VOL_1", juce::MidiMessage::controllerEvent (1, 20, 0));
    learn ("VOL_2", juce::MidiMessage::controllerEvent (1, 20, 0));
    // The same pair of key and target again: learning ends as usual, but the map does not grow.
    learn ("VOL_2", juce::MidiMessage::controllerEvent (1, 20, 0));
    EXPECT_FALSE (engine->isMidiLearnActive());
    EXPECT_EQ (entries(),
               (std::vector<std::pair<int, juce::String>>{ { 1020, "VOL_1" }, { 1020, "VOL_2" } }));

    send (juce::MidiMessage::controllerEvent (1, 20, 127));
    EXPECT_NEAR (normalised (*engine, "VOL_1"), 1.0f, tolerance);
    EXPECT_NEAR (normalised (*engine, "VOL_2"), 1.0f, tolerance);

    // Unlearning one target leaves the other, in the file too.
    engine->removeMidiMappingsForParameter ("VOL_1");
    EXPECT_EQ (entries(), (std::vector<std::pair<int, juce::String>>{ { 1020, "VOL_2" } }));
    createEngine();
    EXPECT_EQ (entries(), (std::vector<std::pair<int, juce::String>>{ { 1020, "VOL_2" } }));
}

TEST_F (MidiLearnTest, AcceptsOnlyItsOwnRootAndReadsEveryChild)
{
    struct Case
    {
        const char* name;
        juce::String text;
        std::vector<std::pair<int, juce::String>> expected;
    };

    // The entry { 9, "old" } stands for a refused text, which leaves the earlier map in place. Ids
    // are not checked against the parameters here: "old", "z" and "b" all load.
    std::vector<Case> cases{
        { "foreign root",
          "<OTHER_MAP><BINDING cc=\"5\" id=\"VOL_1\"/></OTHER_MAP>",
          { { 9, "old" } } },
        { "not XML", "<GLOBAL_MIDI_MAP>", { { 9, "old" } } },
        { "missing id skipped, missing cc is key 0, any tag",
          "<GLOBAL_MIDI_MAP><BINDING cc=\"5\"/><BINDING id=\"VOL_1\"/>"
          "<OTHER cc=\"3007\" id=\"play_button\"/><BINDING cc=\"7\" id=\"\"/></GLOBAL_MIDI_MAP>",
          { { 0, "VOL_1" }, { 3007, "play_button" } } },
        { "equal keys in file order",
          "<GLOBAL_MIDI_MAP><BINDING cc=\"2\" id=\"b\"/><BINDING cc=\"1\" id=\"z\"/>"
          "<BINDING cc=\"2\" id=\"a\"/></GLOBAL_MIDI_MAP>",
          { { 1, "z" }, { 2, "b" }, { 2, "a" } } },
    };

    // A map cut short is no map, however much of it was written.
    for (const auto& form : CutShortXml::formsOf (
             "<GLOBAL_MIDI_MAP><BINDING cc=\"5\" id=\"VOL_1\"/></GLOBAL_MIDI_MAP>\r\n"))
        cases.push_back ({ form.name, form.text, { { 9, "old" } } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The order matters: the new engine first loads the "old" map from the file, and the
        // case's text replaces the file only afterwards, so loadMidiMap meets a map that is
        // already filled.
        MidiLearn::writeFile (mapFile(), { { 9, "old" } });
        createEngine();
        writeMapFile (c.text);
        engine->loadMidiMap();
        EXPECT_EQ (entries(), c.expected);
    }

    // A missing file leaves an empty map at start.
    mapFile().deleteFile();
    createEngine();
    EXPECT_TRUE (engine->getMidiMap().empty());
}

TEST (MidiLearnControls, TheSynthesizerTablesFollowTheirLaws)
{
    MonoSynth::Settings mono;
    const auto cutoff = MidiLearn::resolveControl (1, "CUTOFF");
    MidiLearn::applyMonoSynthControl (mono, cutoff.row, 0.0f);
    EXPECT_FLOAT_EQ (mono.cutoffHz, 20.0f);
    MidiLearn::applyMonoSynthControl (mono, cutoff.row, 1.0f);
    EXPECT_FLOAT_EQ (mono.cutoffHz, 20000.0f);

    const auto lfoTarget = MidiLearn::resolveControl (1, "LFOTARGET");
    // One controller step below the top still gives 0; full scale gives 1.
    MidiLearn::applyMonoSynthControl (mono, lfoTarget.row, 126.0f / 127.0f);
    EXPECT_EQ (mono.lfoTarget, 0);
    MidiLearn::applyMonoSynthControl (mono, lfoTarget.row, 127.0f / 127.0f);
    EXPECT_EQ (mono.lfoTarget, 1);

    PolySynth::Settings poly;
    const auto mode = MidiLearn::resolveControl (3, "O2MODE");
    MidiLearn::applyPolySynthControl (poly, mode.row, 0.5f); // m = 1
    EXPECT_TRUE (poly.osc2LowFrequency);
    EXPECT_TRUE (poly.osc2KeyTracking);
    // Both flags are on from the step before, so this shows that the control also switches them
    // off.
    MidiLearn::applyPolySynthControl (poly, mode.row, 0.7f); // m = 2
    EXPECT_FALSE (poly.osc2LowFrequency);
    EXPECT_FALSE (poly.osc2KeyTracking);

    EXPECT_EQ (MidiLearn::resolveControl (3, "CUTOFF").row, 24);
    EXPECT_EQ (MidiLearn::resolveControl (1, "cutoff").row, -1) << "keys compare exactly";
    EXPECT_EQ (MidiLearn::resolveControl (6, "VOL").row, -1);
}

TEST_F (MidiLearnTest, BuiltInControlsSetTheirSlotAndAlwaysMarkTheReelChanged)
{
    // One slot object serves all cases, although each case builds a new engine around it.
    auto slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
    slot->type = BrevoxaAudioProcessor::rhythmMachineType;
    slot->rhythmMachine = std::make_unique<RhythmMachine>();

    struct Case
    {
        const char* name;
        int slotIndex;
        const char* key;
        float x;
        bool changed;
    };

    for (const auto& c : { Case{ "pad 3 volume", 0, "V_3", 0.25f, true },
                           Case{ "pad 12 is no pad", 0, "V_12", 0.75f, true },
                           Case{ "unknown key", 0, "NOPE", 0.75f, true },
                           Case{ "no such slot", 1, "V_3", 0.75f, false } })
    {
        SCOPED_TRACE (c.name);
        createEngine();
        // createEngine discards what SetUp had set, so length and prepare are repeated.
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        prepare();
        {
            const auto sl = engine->getSlots().hold();
            engine->getSlots().instrumentSlots.push_back (slot);
        }
        // Undoes the 0.25 left in the shared slot by the first case.
        slot->rhythmMachine->padVolume[3] = 1.0f;
        EXPECT_FALSE (engine->hasUnsavedChanges());

        engine->setBuiltInControl (c.slotIndex, c.key, c.x);
        // An existing slot is enough to mark the reel changed, even when the key matches nothing;
        // a missing slot leaves it unmarked.
        EXPECT_EQ (engine->hasUnsavedChanges(), c.changed);
        EXPECT_FLOAT_EQ (slot->rhythmMachine->padVolume[3].load(),
                         juce::String (c.key) == "V_3" && c.changed ? c.x : 1.0f);
    }

    // The tempo row: 200 x + 40.
    engine->setBuiltInControl (0, "BPM", 0.5f);
    // 200 * 0.5 + 40 = 140, set in the engine of the last case, whose slot 0 is still the shared
    // one.
    EXPECT_FLOAT_EQ (slot->rhythmMachine->tempoBpm.load(), 140.0f);
}
