/*
 * Drives the typing keyboard window with made-up key presses and checks the notes, labels and
 * engine settings that result. The fixture's open() hooks a NoteLog to the engine's keyboard state
 * and replaces the window's key query with the `down` array, so a test decides which keys count as
 * held. Key presses start notes, and key state changes end those whose key is no longer in `down`.
 * WindowPlayer offers the same window to the shared typed note table. Window and engine share the
 * octave, velocity and target slot, so tests read both sides.
 */
#include "editor/MusicalTypingWindow.h"
#include "support/EngineFixture.h"
#include "support/NoteLog.h"
#include "support/Screenshots.h"
#include "support/TypedNoteTable.h"
#include "support/WindowFocus.h"

namespace
{
/** The window playing typed notes through its own key handling; losing the
    focus is another window of ours taking it. */
class WindowPlayer : public TypedNotePlayer
{
public:
    // The query keeps a reference to `down`, so the caller's array must outlive this player.
    WindowPlayer (BrevoxaAudioProcessor& engine, const juce::Array<int>& down)
        : window (new MusicalTypingWindow (engine))
    {
        window->setKeyStateQuery ([&down] (int code) { return down.contains (code); });
    }

    // A SafePointer doesn't own its component, so the window is deleted by hand. If it has already
    // gone the pointer is null and the delete does nothing.
    ~WindowPlayer() override { delete window.getComponent(); }

    void keyPressed (int keyCode) override { window->keyPressed (juce::KeyPress (keyCode)); }
    void keyStateChanged (bool isKeyDown) override { window->keyStateChanged (isKeyDown); }

    // Focus changes arrive later, through the message loop. The window must first be seen active,
    // or the second wait could succeed at once without any focus having been lost.
    void loseFocus() override
    {
        EXPECT_TRUE (runMessageLoopUntil ([this] { return window->isActiveWindow(); }));
        EXPECT_TRUE (takeFocusWithAnotherWindow ([this] { return ! window->isActiveWindow(); }));
    }

    const TypedNotes& typedNotes() const override { return window->getTypedNotes(); }

private:
    juce::Component::SafePointer<MusicalTypingWindow> window;
};
} // namespace

class MusicalTypingWindowTest : public EngineFixture
{
protected:
    // The log listens before the window exists, so it hears the first note too. `down` starts
    // empty: a key pressed without being added to it counts as released at the next key state
    // change.
    MusicalTypingWindow& open()
    {
        engine->getMusicalTyping().keyboardState.addListener (&log);
        window = new MusicalTypingWindow (*engine);
        window->setKeyStateQuery ([this] (int code) { return down.contains (code); });
        return *window;
    }

    // The window goes first, while the engine it was given still stands, and the log is unhooked
    // before the base fixture tears down. After the Escape test the pointer is already null and
    // the delete does nothing.
    void TearDown() override
    {
        delete window.getComponent();
        engine->getMusicalTyping().keyboardState.removeListener (&log);
        EngineFixture::TearDown();
    }

    // Turns null when the window deletes itself, which the Escape test relies on.
    juce::Component::SafePointer<MusicalTypingWindow> window;
    // Key codes the window is told are held; the real keyboard plays no part.
    juce::Array<int> down;
    NoteLog log;
};

TEST_F (MusicalTypingWindowTest, OpensWithItsControlsLaidOut)
{
    auto& w = open();
    EXPECT_EQ (w.getName(), "Musical Keyboard");
    EXPECT_EQ (w.getWidth(), 600);
    EXPECT_EQ (w.getHeight(), 235);
    EXPECT_TRUE (w.isVisible());
    EXPECT_TRUE (engine->getMusicalTyping().windowOpen.load());

    auto* limits = w.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 300);
    EXPECT_EQ (limits->getMinimumHeight(), 235);
    EXPECT_EQ (limits->getMaximumWidth(), 2000);
    EXPECT_EQ (limits->getMaximumHeight(), 800);

    // Holds a reference, as a component can't be copied.
    struct Placed
    {
        juce::Component& c;
        juce::Rectangle<int> bounds;
    };

    // The bounds leave a margin of 10 in the 600 by 235 window: the keyboard ends at 10 + 580 =
    // 590 across and 80 + 145 = 225 down.
    for (const auto& p : { Placed{ w.outputLabel, { 10, 10, 60, 25 } },
                           Placed{ w.outputChoice, { 70, 10, 200, 25 } },
                           Placed{ w.qwertyButton, { 335, 10, 110, 25 } },
                           Placed{ w.focusLockButton, { 450, 10, 40, 25 } },
                           Placed{ w.keySizeButton, { 490, 10, 100, 25 } },
                           Placed{ w.octaveCaption, { 10, 45, 60, 25 } },
                           Placed{ w.octaveDownButton, { 70, 45, 25, 25 } },
                           Placed{ w.octaveValue, { 95, 45, 30, 25 } },
                           Placed{ w.octaveUpButton, { 125, 45, 25, 25 } },
                           Placed{ w.velocityCaption, { 180, 45, 70, 25 } },
                           Placed{ w.velocityDownButton, { 250, 45, 25, 25 } },
                           Placed{ w.velocityValue, { 275, 45, 40, 25 } },
                           Placed{ w.velocityUpButton, { 315, 45, 25, 25 } },
                           Placed{ w.keyboard, { 10, 80, 580, 145 } } })
    {
        SCOPED_TRACE (p.bounds.toString());
        EXPECT_EQ (p.c.getBounds(), p.bounds);
        // A control with the focus would be offered typed keys before the window and could swallow
        // them.
        EXPECT_FALSE (p.c.getWantsKeyboardFocus());
    }

    EXPECT_EQ (w.outputChoice.getItemText (0), "All Instruments (Omni)");
    // Combo box ids start at 1, as 0 means no selection, so the item at index 0 has id 1.
    EXPECT_EQ (w.outputChoice.getSelectedId(), 1);
    EXPECT_EQ (w.octaveValue.getText(), "4");
    // Velocity is kept as a fraction and shown on the MIDI scale: 0.8 * 127 = 101.6, rounded to
    // 102.
    EXPECT_EQ (w.velocityValue.getText(), "102");
    EXPECT_EQ (w.qwertyButton.getTooltip(),
               "Allows playing notes even when the main DAW interface is focused.");
    EXPECT_EQ (w.focusLockButton.getTooltip(), "Lock Keyboard Focus");
}

TEST_F (MusicalTypingWindowTest, TypedNotesPlayOnChannelOneAtTheOctave)
{
    // Only A goes into `down`. Its second press stands for key repeat: the window takes it but
    // starts no second note, so the log has one 60. The apostrophe key plays 77 and, missing from
    // `down`, counts as released from the start.
    auto& w = open();
    down.add ('a');
    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('\'')));
    EXPECT_EQ (log.ons, juce::Array<int> ({ 60, 77 }));
    EXPECT_EQ (log.channels, juce::Array<int> ({ 1, 1 }));
    EXPECT_FLOAT_EQ (log.velocities[0], 0.8f);

    // ' is up: its note ends at the next key event, A's goes on.
    w.keyStateChanged (false);
    EXPECT_EQ (log.offs, juce::Array<int> ({ 77 }));

    // At octave 5 no key gives 60 any more: it ends though A is still down.
    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('x')));
    EXPECT_EQ (engine->getMusicalTyping().octave.load(), 5);
    w.keyStateChanged (false);
    EXPECT_EQ (log.offs, juce::Array<int> ({ 77, 60 }));
    // A would now give 72, but a held key doesn't start its note again after an octave change.
    EXPECT_EQ (log.ons.size(), 2);
}

TEST_F (MusicalTypingWindowTest, OctaveAndVelocityStayInRangeAndShowInTheLabels)
{
    auto& w = open();

    struct Case
    {
        const char* name;
        // Its onClick is called directly, so the effect is there at once, without the message loop
        // that triggerClick needs.
        juce::Button* button;
        int key, presses;
        const char* octave;
        const char* velocity;
    };

    // The rows share one window and build on each other, so their order matters. From octave 4,
    // six presses of Z stop at 0, then ten of X stop at 8, and the velocity rows still expect that
    // 8. The press counts go beyond the range on purpose. The lowest velocity shows as 13, from
    // 0.1 * 127 = 12.7.
    for (const auto& c : { Case{ "down to 0", &w.octaveDownButton, 'z', 6, "0", "102" },
                           Case{ "up to 8", &w.octaveUpButton, 'x', 10, "8", "102" },
                           Case{ "velocity down to 0.1", &w.velocityDownButton, 'c', 9, "8", "13" },
                           Case{ "velocity up to 1.0", &w.velocityUpButton, 'v', 11, "8", "127" } })
    {
        SCOPED_TRACE (c.name);

        // Presses at the end of the range must still return true, or the key would count as unused
        // and could be passed on.
        for (int i = 0; i < c.presses; ++i)
            EXPECT_TRUE (w.keyPressed (juce::KeyPress (c.key)));

        EXPECT_EQ (w.octaveValue.getText(), c.octave);
        EXPECT_EQ (w.velocityValue.getText(), c.velocity);

        // The buttons stop at the same ends.
        c.button->onClick();
        EXPECT_EQ (w.octaveValue.getText(), c.octave);
        EXPECT_EQ (w.velocityValue.getText(), c.velocity);
    }

    EXPECT_EQ (engine->getMusicalTyping().octave.load(), 8);
    EXPECT_FLOAT_EQ (engine->getMusicalTyping().velocity.load(), 1.0f);
    EXPECT_EQ (KeyboardStrip::velocityText (0.8f), "102");
    // Z, X, C and V only change settings and must never sound a note.
    EXPECT_TRUE (log.ons.isEmpty());
}

TEST_F (MusicalTypingWindowTest, KeySizesCycleAndSmallKeysShowAnOctaveLower)
{
    auto& w = open();

    // The size is the run's: start from S whatever an earlier window left.
    while (w.keySizeButton.getButtonText() != "Key Size: S")
        w.cycleKeySize();

    EXPECT_EQ (w.keyboard.getLowestVisibleKey(), 48);

    struct Case
    {
        const char* caption;
        float width;
        int lowestKey;
    };

    // The first step from S must give M, and the last row proves that the cycle wraps from XL back
    // to S. The lowest key is 48 for S and 60 for the wider sizes.
    for (const auto& c : { Case{ "Key Size: M", 55.0f, 60 }, Case{ "Key Size: L", 75.0f, 60 },
                           Case{ "Key Size: XL", 95.0f, 60 }, Case{ "Key Size: S", 35.0f, 48 } })
    {
        SCOPED_TRACE (c.caption);
        w.cycleKeySize();
        EXPECT_EQ (w.keySizeButton.getButtonText(), c.caption);
        EXPECT_FLOAT_EQ (w.keyboard.getKeyWidth(), c.width);
        EXPECT_EQ (w.keyboard.getLowestVisibleKey(), c.lowestKey);
        EXPECT_EQ (KeyboardStrip::keySizeCaption (c.width), c.caption);
    }
}

TEST_F (MusicalTypingWindowTest, OutputChoicesFollowTheSlotsAndOnlyTheUserSetsTheTarget)
{
    // A target of -1 means all instruments and shows as id 1. Slots follow from id 2, so choosing
    // id 3 below sets slot 1.
    engine->getSlots().keyboardTargetSlot = -1;
    auto& w = open();
    EXPECT_EQ (w.outputChoice.getSelectedId(), 1);

    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::polySynthType);
    // Without a name the list falls back to a number counted from 1: slot 1 reads "Instrument 2".
    engine->getSlots().instrumentSlots[1]->name = {};
    w.refreshOutputChoices();
    EXPECT_EQ (w.outputChoice.getNumItems(), 3);
    EXPECT_EQ (w.outputChoice.getItemText (1), "KVL Ostrel Mono Synthesizer");
    EXPECT_EQ (w.outputChoice.getItemText (2), "Instrument 2");
    EXPECT_EQ (w.outputChoice.getSelectedId(), 1);

    // The synchronous notification runs the change handler before this returns, so the target can
    // be checked on the next line.
    w.outputChoice.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1);

    // Removed from the back, so that index 0 still means the same instrument.
    engine->removeInstrument (1);
    engine->removeInstrument (0);
    runMessageLoop (20);

    // Within ten ticks (a second) the list has only the omni choice again.
    for (int tick = 0; tick < 10; ++tick)
        w.runTimerTick();

    // The list falls back to showing omni, yet the target stays at 1: a refresh that wrote its
    // selection back would lose the user's choice.
    EXPECT_EQ (w.outputChoice.getNumItems(), 1);
    EXPECT_EQ (w.outputChoice.getSelectedId(), 1);
    EXPECT_EQ (engine->getSlots().keyboardTargetSlot.load(), 1) << "no notification";
}

TEST_F (MusicalTypingWindowTest, CtrlAndAltKeysAndUnplayedKeysGoToTheForwarder)
{
    auto& w = open();
    juce::Array<juce::KeyPress> forwarded;
    // The forwarder's true becomes the result of keyPressed. S and A would play notes on their
    // own; with Ctrl or Alt they must reach the forwarder and leave the log empty.
    w.keyPressForwarder = [&] (const juce::KeyPress& key)
    {
        forwarded.add (key);
        return true;
    };

    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_TRUE (w.keyPressed (juce::KeyPress ('a', juce::ModifierKeys::altModifier, 0)));
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (forwarded.size(), 3);
    EXPECT_TRUE (log.ons.isEmpty());

    // With nobody to forward to, an unplayed key must be reported as unused.
    w.keyPressForwarder = nullptr;
    EXPECT_FALSE (w.keyPressed (juce::KeyPress ('b')));
}

TEST_F (MusicalTypingWindowTest, LosingTheFocusEndsEveryNote)
{
    auto& w = open();
    // The keys stay in `down` throughout, so the loss of focus alone can end the notes, not a
    // release.
    down.addArray ({ 'a', 's', 'd' });

    for (auto key : { 'a', 's', 'd' })
        w.keyPressed (juce::KeyPress (key));

    EXPECT_EQ (w.getHeldNotes().size(), 3);

    // Another window takes the focus, as a click into it would.
    juce::DocumentWindow other ("Other", juce::Colours::grey, 0);
    other.setBounds (0, 0, 200, 100);
    other.addToDesktop (other.getDesktopWindowStyleFlags());
    other.setVisible (true);
    other.grabKeyboardFocus();
    // The focus change arrives as a message from the system, so the loop has to run before the
    // window can react.
    runMessageLoop (200);

    EXPECT_FALSE (w.isActiveWindow());
    EXPECT_TRUE (w.getHeldNotes().isEmpty());
    EXPECT_EQ (log.offs, juce::Array<int> ({ 60, 62, 64 }));
}

TEST_F (MusicalTypingWindowTest, EscapeClosesAndTheEngineHearsOfIt)
{
    auto& w = open();
    EXPECT_TRUE (w.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (w.isVisible());
    ASSERT_NE (window.getComponent(), nullptr); // deleted by a message, not in the key press
    // Lets the posted deletion run; the SafePointer then reads null.
    runMessageLoop (50);
    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_FALSE (engine->getMusicalTyping().windowOpen.load());
}

TEST_F (MusicalTypingWindowTest, GlobalQwertyIsTheEnginesSwitch)
{
    // Set before the window opens, as the button takes its first state from the engine.
    engine->getMusicalTyping().globalQwerty = true;
    auto& w = open();
    EXPECT_TRUE (w.qwertyButton.getToggleState());
    // triggerClick only posts the click, so the engine's switch changes once the message loop has
    // run.
    w.qwertyButton.triggerClick();
    runMessageLoop (20);
    EXPECT_FALSE (engine->getMusicalTyping().globalQwerty.load());
}

TEST_F (MusicalTypingWindowTest, PaintsForReview)
{
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::stageKeyboardType);
    auto& w = open();
    w.keyPressed (juce::KeyPress ('a'));
    w.keyPressed (juce::KeyPress ('g'));
    runMessageLoop (50);

    const auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    // At scale 1.0 image pixels match window coordinates. (3, 3) lies in the margin, as the
    // controls start at 10, so it shows the bare background.
    EXPECT_EQ (image.getPixelAt (3, 3), juce::Colour (0xff000000));
    EXPECT_TRUE (Screenshots::save (image, "musical-keyboard"));
}

TEST_F (MusicalTypingWindowTest, PlaysTheTypedNoteTableThroughItsKeys)
{
    // The table gets a factory rather than a window, so it can build players around its own array
    // of held keys, all on this test's engine.
    runTypedNoteTable (engine->getMusicalTyping(), [this] (const juce::Array<int>& keysDown)
                       { return std::make_unique<WindowPlayer> (*engine, keysDown); });
}
