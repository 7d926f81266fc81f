/*
 * Drives the drum pads with computer keys, the mouse and focus changes, and records the notes that
 * come out. The pads play into the keyboard state of the engine's musical typing, where a
 * listening NoteLog collects every on and off. The main rule under test is balance: one press
 * gives one note-on, and one note-off follows however the press ends. Routing to the pads' own
 * slot and the window's size are checked at the end.
 */
#include "PanelTestSupport.h"

#include "panels/DrumPadsComponent.h"
#include "panels/DrumPadsWindow.h"
#include "support/EngineFixture.h"
#include "support/NoteLog.h"

// Replaces the physical keyboard with a list of key codes held down. A test changes the list and
// then tells the component that the key state has changed, in that order, because a release is
// found by asking which keys are still down.
class DrumPadsTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->getMusicalTyping().keyboardState.addListener (&log);
    }

    void TearDown() override
    {
        // The pads end their held notes when destroyed, so they go while the log is still
        // listening and the engine still exists.
        pads.reset();
        engine->getMusicalTyping().keyboardState.removeListener (&log);
        EngineFixture::TearDown();
    }

    // Builds the pads under test, replacing earlier ones. The returned reference is good only
    // until the next call or until pads is reset. Without a slot the pads are bound to no
    // instrument.
    DrumPadsComponent& make (std::shared_ptr<SlotRack::InstrumentPlugin> slot = {})
    {
        pads = std::make_unique<DrumPadsComponent> (
            *engine, std::move (slot), [this] (int code) { return down.contains (code); });
        // 800 by 350 has the 16 to 7 shape that the window test expects.
        pads->setSize (800, 350);
        return *pads;
    }

    juce::Array<int> down;
    NoteLog log;
    std::unique_ptr<DrumPadsComponent> pads;
};

TEST_F (DrumPadsTest, KeysPlayTheirNotesOnceAndEndWhenReleased)
{
    auto& p = make();

    struct Case
    {
        int key, note, pad;
    };

    // Upper and lower case are mixed on purpose, as a pad must answer to its letter either way.
    const Case cases[] = {
        { 'w', 37, 0 }, { 'E', 75, 1 }, { 't', 42, 2 }, { 'Y', 46, 3 }, { 'u', 56, 4 },
        { 'A', 36, 5 }, { 's', 38, 6 }, { 'd', 40, 7 }, { 'F', 50, 8 }, { 'g', 41, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::charToString ((juce::juce_wchar) c.key));
        // Assigning a fresh log empties it but keeps its address, so it stays registered as a
        // listener.
        log = {};
        down.add (c.key);

        // Three presses without a release stand for the system's key repeat. Each is consumed, yet
        // only the first may sound.
        for (int repeat = 0; repeat < 3; ++repeat)
            EXPECT_TRUE (p.keyPressed (juce::KeyPress (c.key)));

        EXPECT_EQ (log.ons, juce::Array<int> (c.note));
        EXPECT_EQ (log.channels, juce::Array<int> (1));
        EXPECT_TRUE (p.pad (c.pad).isDown);

        // Some key changed but this one is still in the list, so its note must go on.
        p.keyStateChanged (true);
        EXPECT_TRUE (log.offs.isEmpty());
        // The key leaves the list before the call; the other way round the component would still
        // find it held and keep the note.
        down.removeFirstMatchingValue (c.key);
        p.keyStateChanged (false);
        EXPECT_EQ (log.offs, juce::Array<int> (c.note));
        EXPECT_FALSE (p.pad (c.pad).isDown);
    }

    // Returning false lets JUCE offer an unused key to other components.
    EXPECT_FALSE (p.keyPressed (juce::KeyPress ('q')));
    EXPECT_FALSE (p.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (DrumPadsTest, VelocityStepsInSinglePrecision)
{
    auto& p = make();
    engine->getMusicalTyping().velocity = 0.8f;
    // A step of zero leaves the velocity alone and only refreshes the text: 0.8 * 127 = 101.6,
    // shown as 102.
    p.stepVelocity (0.0f);
    EXPECT_EQ (p.velocityValue.getText(), "102");

    struct Case
    {
        int key;
        std::vector<const char*> shown;
    };

    // The second row carries on from the 127 the first ends at. Steps of 0.1 stop at 1.0 above and
    // 0.1 below, hence the repeated 127 and 13. Five float steps down from 1.0 land just under
    // 0.5, so the product falls short of 63.5 and shows 63, not 64.
    const Case cases[] = {
        { 'V', { "114", "127", "127" } },
        { 'c', { "114", "102", "89", "76", "63", "51", "38", "25", "13", "13" } },
    };

    for (const auto& c : cases)
        for (const auto* expected : c.shown)
        {
            EXPECT_TRUE (p.keyPressed (juce::KeyPress (c.key)));
            EXPECT_EQ (p.velocityValue.getText(), expected);
        }

    // The pads' velocity is the typing keyboards'.
    log = {};
    p.hit (36, true);
    EXPECT_FLOAT_EQ (log.velocities[0], engine->getMusicalTyping().velocity.load());
    // Ends the note just started, so that none is held when the test finishes.
    p.hit (36, false);
}

TEST_F (DrumPadsTest, TheMouseAndFocusEndNotesAndNoneOutlivesTheWindow)
{
    auto& p = make();
    auto& kick = p.pad (5);
    kick.mouseDown (panelMouseAt (kick, { 10.0f, 10.0f }));
    EXPECT_TRUE (kick.isDown);
    // Released outside the pad: the release still goes to the pad pressed.
    kick.mouseUp (panelMouseAt (kick, { 900.0f, 10.0f }));
    EXPECT_FALSE (kick.isDown);
    EXPECT_EQ (log.ons, juce::Array<int> (36));
    EXPECT_EQ (log.offs, juce::Array<int> (36));

    struct Case
    {
        const char* name;
        juce::Component::FocusChangeType cause;
        bool released;
    };

    // Losing focus directly or by Tab ends the held note, since the key's release may go
    // elsewhere. A mouse click keeps it sounding.
    for (const auto& c : { Case{ "directly", juce::Component::focusChangedDirectly, true },
                           Case{ "by Tab", juce::Component::focusChangedByTabKey, true },
                           Case{ "by a click", juce::Component::focusChangedByMouseClick, false } })
    {
        SCOPED_TRACE (c.name);
        log = {};
        down.add ('s');
        p.keyPressed (juce::KeyPress ('s'));
        p.focusLost (c.cause);
        EXPECT_EQ (log.offs.size(), c.released ? 1 : 0);
        down.clear();
        p.keyStateChanged (false);
        // Exactly one note-off in every case: the later key release must not add a second after
        // focus has ended the note, and must supply it after the click.
        EXPECT_EQ (log.offs, juce::Array<int> (38));
    }

    // Held by a key and by the mouse when the window goes.
    log = {};
    down.add ('a');
    p.keyPressed (juce::KeyPress ('a'));
    p.pad (6).mouseDown (panelMouseAt (p.pad (6), { 5.0f, 5.0f }));
    pads.reset();
    // The order in which the two notes end is not part of the rule, so it is sorted away.
    log.offs.sort();
    EXPECT_EQ (log.offs, juce::Array<int> (36, 38));

    for (const auto note : { 36, 38 })
        EXPECT_FALSE (engine->getMusicalTyping().keyboardState.isNoteOn (1, note));
}

TEST_F (DrumPadsTest, AHitTargetsThisSlotWhichSoundsNextBlock)
{
    prepare();
    engine->addBuiltInInstrument (SlotRack::polySynthType);
    engine->addBuiltInInstrument (SlotRack::rhythmMachineType);
    // Points the keyboard at the other instrument first, so the pad has to move the target to its
    // own slot.
    engine->getSlots().keyboardTargetSlot = 0;
    auto& p = make (engine->getSlots().instrumentSlots[1]);

    p.pad (5).mouseDown (panelMouseAt (p.pad (5), { 10.0f, 10.0f }));
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1);

    // Peaks of the two slots on the instrument bus, which gives each slot a pair of channels: 0
    // for the poly synth and 2 for the rhythm machine.
    auto peaks = std::make_pair (0.0f, 0.0f);

    for (int block = 0; block < 4; ++block)
    {
        run (shape.blockSize);
        const auto& bus = engine->getSlots().getInstrumentBus();
        peaks.first = juce::jmax (peaks.first, bus.getMagnitude (0, 0, shape.blockSize));
        peaks.second = juce::jmax (peaks.second, bus.getMagnitude (2, 0, shape.blockSize));
    }

    // Exactly zero: the hit must not reach the previous target, not even in the first block.
    EXPECT_EQ (peaks.first, 0.0f);
    EXPECT_GT (peaks.second, 0.0f);
    p.pad (5).mouseUp (panelMouseAt (p.pad (5), { 10.0f, 10.0f }));

    // A press on the background between the pads targets the slot too.
    engine->getSlots().keyboardTargetSlot = 0;
    p.mouseDown (panelMouseAt (p, { 10.0f, 190.0f }));
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1);
}

TEST_F (DrumPadsTest, TheWindowOpensAtItsRememberedSizeAndKeepsIt)
{
    auto* window = new DrumPadsWindow (*engine, {});
    EXPECT_EQ (window->getName(), "Kadrilo Drum Pads");
    EXPECT_NEAR ((double) window->getWidth() / window->getHeight(), 16.0 / 7.0, 0.01);
    EXPECT_EQ (window->getContentComponent()->getWidth(), DrumPadsWindow::rememberedSize.x);
    // Five pads share a row once 80 pixels are set aside, in whole pixels: a width of 800 gives
    // 720 / 5 = 144.
    EXPECT_EQ (window->getPads().pad (0).getWidth(), (window->getWidth() - 80) / 5);
    delete window;
}
