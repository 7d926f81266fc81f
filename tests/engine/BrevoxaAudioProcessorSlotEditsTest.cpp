/*
 * Tests edits to the engine's rack slots and checks two things: that the edit lands where it
 * should, and that it raises the unsaved-changes flags only when something really changed. The
 * fixture builds the same small rack before an edit, ejects the reel so the flags start cleared,
 * and then the test applies one call and inspects the slots or flags. The last test works on the
 * MIDI map instead, comparing the engine's copy in memory with the file on disk.
 */
#include "support/EngineFixture.h"

#include <functional>

namespace
{
using P = BrevoxaAudioProcessor;

/** An empty rack with the aux returns' default effects. */
void emptyRack (BrevoxaAudioProcessor& engine)
{
    juce::XmlElement none ("RACK_STATE");
    engine.readRackState (none);
    // Set after the read, so nothing the read does to the aux returns can replace these two
    // values.
    engine.getSlots().aux1BuiltIn = 1;
    engine.getSlots().aux2BuiltIn = 2;
}
} // namespace

class BrevoxaAudioProcessorSlotEdits : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        prepare();
    }

    /** Every change under test starts from this rack: two instruments, two
        inserts in each list, nothing unsaved. */
    void buildRack()
    {
        emptyRack (*engine);
        engine->addBuiltInInstrument (P::monoSynthType);
        engine->addBuiltInInstrument (P::polySynthType);

        for (const auto list : { P::inputInsertList, P::trackInsertList, P::masterInsertList })
        {
            engine->addBuiltInEffect (P::lineAmpType, 2, list);
            engine->addBuiltInEffect (P::equalizerType, 2, list);
        }

        // Runs before the eject, so that work the additions leave on the message loop cannot mark
        // the rack changed after the flags are cleared.
        runMessageLoop (20);
        engine->ejectReel(); // the rack stays, nothing unsaved
        // ASSERT macros return from the enclosing function, so this helper has to stay void.
        // Without a cleared flag here, the rows expecting false would prove nothing.
        ASSERT_FALSE (engine->hasUnsavedChanges());
    }

    /** midi_map.xml with these bindings, read by the engine. */
    void writeMidiMap (const MidiLearn::Map& map)
    {
        ASSERT_TRUE (
            MidiLearn::writeFile ((root / "appdata").getChildFile (MidiLearn::fileName), map)
                .wasOk());
        engine->loadMidiMap();
        ASSERT_EQ (engine->getMidiMap().size(), map.size());
    }
};

TEST_F (BrevoxaAudioProcessorSlotEdits, EveryRackChangeTheReelKeepsMarksItChanged)
{
    struct Case
    {
        const char* name;
        std::function<void (P&)> change;
        // The expected value of both isReelChanged() and hasUnsavedChanges() after the change.
        bool marks;
    };

    // Indices count from 0 and buildRack() leaves two entries in each list, so 0 and 1 are valid
    // while 2 is just past the end and -1 just before the start. Rejected calls must leave the
    // flags alone, as must swapping entry 1 with itself. Setting aux 1 to 0 is a real change
    // because emptyRack() gave it 2.
    const Case cases[] = {
        { "built-in instrument added", [] (P& e) { e.addBuiltInInstrument (P::stageKeyboardType); },
          true },
        { "built-in effect added",
          [] (P& e) { e.addBuiltInEffect (P::tapeEchoType, 0, P::masterInsertList); }, true },
        { "instrument removed", [] (P& e) { e.removeInstrument (1); }, true },
        { "input insert removed", [] (P& e) { e.removeInputInsert (0); }, true },
        { "track insert removed", [] (P& e) { e.removeTrackInsert (1); }, true },
        { "master insert removed", [] (P& e) { e.removeMasterInsert (0); }, true },
        { "master insert bypassed", [] (P& e) { e.setMasterInsertBypass (1, true); }, true },
        { "track insert bypassed", [] (P& e) { e.setTrackInsertBypass (0, true); }, true },
        { "input insert given a track", [] (P& e) { e.setInputInsertTargetTrack (0, 5); }, true },
        { "MIDI channel set", [] (P& e) { e.setInstrumentMidiChannel (0, 3); }, true },
        { "inserts swapped", [] (P& e) { e.swapInsertSlots (P::trackInsertList, 0, 1); }, true },
        { "aux built-in set", [] (P& e) { e.setAuxReturnBuiltIn (1, 0); }, true },
        { "aux plug-in removed", [] (P& e) { e.removeAuxReturnPlugin (0); }, true },
        { "a removal outside the list", [] (P& e) { e.removeMasterInsert (2); }, false },
        { "a bypass outside the list", [] (P& e) { e.setTrackInsertBypass (-1, true); }, false },
        { "a swap with itself", [] (P& e) { e.swapInsertSlots (P::inputInsertList, 1, 1); },
          false },
        { "a swap outside the list", [] (P& e) { e.swapInsertSlots (P::masterInsertList, 0, 2); },
          false },
        { "a swap in no list", [] (P& e) { e.swapInsertSlots (7, 0, 1); }, false },
        { "an aux that is not there", [] (P& e) { e.setAuxReturnBuiltIn (2, 1); }, false },
    };

    for (const auto& c : cases)
    {
        // All rows share the same two EXPECT lines, so a failure needs the row's name to be
        // traceable.
        SCOPED_TRACE (c.name);
        // Rebuilt for each row, because a flag left set by one row would fail a later row that
        // expects false, and removals would shift the indices.
        buildRack();
        c.change (*engine);
        EXPECT_EQ (engine->isReelChanged(), c.marks);
        EXPECT_EQ (engine->hasUnsavedChanges(), c.marks);
    }
}

TEST_F (BrevoxaAudioProcessorSlotEdits, ASwapExchangesTwoEntriesOfOneListOnly)
{
    buildRack();
    // A reference, so the checks after the swap read the live slots, while the two lists below are
    // copied to keep their state from before it.
    const auto& s = engine->getSlots();
    const auto master = s.masterInserts;
    const auto input = s.inputInserts;

    engine->swapInsertSlots (P::trackInsertList, 1, 0);

    ASSERT_EQ (s.trackInserts.size(), 2u);
    EXPECT_EQ (s.trackInserts[0]->type, P::equalizerType);
    EXPECT_EQ (s.trackInserts[1]->type, P::lineAmpType);
    EXPECT_EQ (s.masterInserts, master);
    EXPECT_EQ (s.inputInserts, input);
}

TEST_F (BrevoxaAudioProcessorSlotEdits, AuxBuiltInTypesAreSetPerReturn)
{
    engine->setAuxReturnBuiltIn (0, P::tapeEchoType);
    engine->setAuxReturnBuiltIn (1, 0);
    EXPECT_EQ (engine->getSlots().aux1BuiltIn.load(), P::tapeEchoType);
    EXPECT_EQ (engine->getSlots().aux2BuiltIn.load(), 0);
}

TEST_F (BrevoxaAudioProcessorSlotEdits, MappingsWithAPrefixGoAndTheFileFollows)
{
    writeMidiMap ({ { 1007, "INST_3_synthCutoff" },
                    { 2008, "INST_3_synthRes" },
                    { 1009, "INST_1_synthCutoff" },
                    { 1010, "VOL_1" },
                    { 1011, "INST_33_x" } });

    // The trailing underscore matters: INST_3_ matches the first two bindings but not INST_33_x,
    // which a bare INST_3 would also remove.
    engine->removeMidiMappingsWithPrefix ("INST_3_");

    const MidiLearn::Map expected{ { 1009, "INST_1_synthCutoff" },
                                   { 1010, "VOL_1" },
                                   { 1011, "INST_33_x" } };
    EXPECT_EQ (engine->getMidiMap(), expected);
    // Read back from disk rather than through the engine, so a removal made only in memory would
    // fail here.
    EXPECT_EQ (MidiLearn::readFile ((root / "appdata").getChildFile (MidiLearn::fileName)),
               expected)
        << "midi_map.xml rewritten";
}
