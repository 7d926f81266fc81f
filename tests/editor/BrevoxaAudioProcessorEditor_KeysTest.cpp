/*
 * Calls the editor's key handling directly and checks what reaches the engine: transport states,
 * typed notes and captured shortcuts. Which keys are physically down is answered from an array the
 * test fills, so a release is played by emptying the array and then calling keyStateChanged. All
 * tests but the last share a fixture that connects this array and a note log before the first
 * press. The last one runs a shared table of typed notes through an editor whose window really
 * holds the keyboard focus, since losing that focus is part of what a player can do.
 */
#include "EditorFixture.h"

#include "editor/MusicalTypingWindow.h"
#include "support/NoteLog.h"
#include "support/TypedNoteTable.h"
#include "support/WindowFocus.h"

namespace
{
const auto ctrl = juce::ModifierKeys::ctrlModifier;

/** An editor with the keyboard focus in a window of its own, playing typed
    notes through its key handling; losing the focus is another window of
    ours taking it. */
class EditorPlayer : public TypedNotePlayer
{
public:
    // The query keeps a reference to the caller's array, so the array must outlive this player.
    // Keys the caller adds or removes later are seen at the next query without telling the editor.
    EditorPlayer (BrevoxaAudioProcessor& engine, const juce::Array<int>& down) : editor (engine)
    {
        editor.setKeyStateQuery ([&down] (int code) { return down.contains (code); });
        editor.setSize (EditorLayout::designWidth / 2, EditorLayout::designHeight / 2);
        // The window only borrows the editor and takes its size from it, which is why the editor's
        // size is set first.
        window.setContentNonOwned (&editor, true);
        window.addToDesktop (window.getDesktopWindowStyleFlags());
        window.setVisible (true);
        // Other tests' windows on the shared display may take the focus
        // meanwhile: the window asks for it again until it holds it.
        EXPECT_TRUE (runMessageLoopUntil (
            [this]
            {
                // Passing true also accepts the focus in a child of the editor, so the loop does
                // not pull it away from a control inside.
                if (! editor.hasKeyboardFocus (true))
                {
                    window.toFront (true);
                    editor.grabKeyboardFocus();
                }

                return editor.hasKeyboardFocus (true);
            }));
    }

    // Builds the press without modifiers or a text character; the result is dropped, as only the
    // notes matter to the player.
    void keyPressed (int keyCode) override { editor.keyPressed (juce::KeyPress (keyCode)); }
    void keyStateChanged (bool isKeyDown) override { editor.keyStateChanged (isKeyDown); }

    void loseFocus() override
    {
        // The condition is the reverse of the constructor's: met once neither the editor nor any
        // child of it has the focus.
        EXPECT_TRUE (
            takeFocusWithAnotherWindow ([this] { return ! editor.hasKeyboardFocus (true); }));
    }

    const TypedNotes& typedNotes() const override { return editor.getTypedNotes(); }

private:
    // Declared before the window so that it is destroyed after it; the window would otherwise
    // still point to a deleted content component.
    BrevoxaAudioProcessorEditor editor;
    juce::DocumentWindow window{ "Editor", juce::Colours::black, 0 };
};
} // namespace

class EditorKeysTest : public EditorTest
{
protected:
    BrevoxaAudioProcessorEditor& makeKeyEditor()
    {
        auto& e = makeEditor (1, true);
        e.setKeyStateQuery ([this] (int code) { return down.contains (code); });
        engine->getMusicalTyping().keyboardState.addListener (&notes);
        return e;
    }

    void TearDown() override
    {
        // Needs the engine, so it runs ahead of the base teardown, and it takes the log out before
        // the fixture's members are destroyed. In the last test the log was never added; removing
        // an unknown listener changes nothing.
        engine->getMusicalTyping().keyboardState.removeListener (&notes);
        EditorTest::TearDown();
    }

    juce::File shortcutsFile() const { return folders.appData.getChildFile ("shortcuts.xml"); }

    juce::Array<int> down; // the keys the query reports down
    NoteLog notes;
};

TEST_F (EditorKeysTest, TheFirstEditorWritesTheDefaultShortcuts)
{
    auto& e = makeKeyEditor();
    // Merely building the editor must have written the file; nothing has been bound or saved by
    // hand yet.
    ASSERT_TRUE (shortcutsFile().existsAsFile());
    EXPECT_EQ (e.getKeyBinding ("Play / Stop"), juce::KeyPress (juce::KeyPress::spaceKey));
    EXPECT_EQ (e.getKeyBinding ("Record Arm").getKeyCode(), 82);
    EXPECT_EQ (e.getKeyBinding ("Toggle Full Screen").getKeyCode(), 268435656);
    // Code 0 is that of a default-constructed KeyPress: Rewind starts without a key, so tests that
    // need one capture it first.
    EXPECT_EQ (e.getKeyBinding ("Rewind").getKeyCode(), 0);
}

TEST_F (EditorKeysTest, ACaptureTakesAnyKeyAndDoesNothingElse)
{
    auto& e = makeKeyEditor();
    auto called = 0;
    e.beginShortcutCapture ("RTZ", [&] { ++called; });
    // Escape becomes the binding instead of ending the capture; calling a capture off takes
    // cancelShortcutCapture, as further down.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (called, 1);
    // The capture ends with the one key it took, so the next press is an ordinary shortcut again.
    EXPECT_TRUE (e.getPendingCaptureAction().isEmpty());
    EXPECT_EQ (e.getKeyBinding ("RTZ"), juce::KeyPress (juce::KeyPress::escapeKey));
    // The binding is on disk as soon as the press returns. Key codes are stored in decimal, and
    // Escape is 27.
    EXPECT_TRUE (shortcutsFile().loadFileAsString().contains ("action=\"RTZ\" code=\"27\""));

    // The captured space does not also play.
    e.beginShortcutCapture ("Rewind", {});
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    e.beginShortcutCapture ("Fast Forward", [&] { ++called; });
    e.cancelShortcutCapture();
    // Lower-case r finds the default binding stored as 82 because KeyPress compares letter keys
    // without regard to case. The count stays at 1: a cancelled capture does not run its callback.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('r')));
    EXPECT_EQ (called, 1);
    EXPECT_TRUE (engine->isRecordReady()) << "after a cancelled capture R arms as bound";
}

TEST_F (EditorKeysTest, TypingPlaysPlainNoteKeysAndLeavesModifiedOnesToTheShortcuts)
{
    auto& e = makeKeyEditor();
    // Gives S two shortcuts, plain for Record Arm and with Ctrl for Play / Stop, so that typing
    // has something to take the key away from. An empty callback is fine; the key is still bound.
    e.beginShortcutCapture ("Record Arm", {});
    e.keyPressed (juce::KeyPress ('s'));
    e.beginShortcutCapture ("Play / Stop", {});
    e.keyPressed (juce::KeyPress ('s', ctrl, 0));
    engine->getMusicalTyping().globalQwerty = true;

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', 0, 's')));
    // S lies two semitones above A, which sounds 60 at the starting octave, hence 62.
    EXPECT_EQ (notes.ons, juce::Array<int> ({ 62 }));
    EXPECT_EQ (notes.channels, juce::Array<int> ({ 1 }));
    EXPECT_FLOAT_EQ (notes.velocities[0], 0.8f);
    // The typed note used the press up: Record Arm, bound to the same plain key, did not run.
    EXPECT_FALSE (engine->isRecordReady());

    // With Ctrl held the press is no note even while typing is on, so the count of notes stays at
    // 1 and the shortcut starts playback.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_EQ (notes.ons.size(), 1);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);

    // With typing off, the very press that played 62 falls through to its shortcut and arms
    // recording.
    engine->getMusicalTyping().globalQwerty = false;
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', 0, 's')));
    EXPECT_TRUE (engine->isRecordReady());
}

TEST_F (EditorKeysTest, OctaveAndVelocityKeysStopAtTheirEnds)
{
    auto& e = makeKeyEditor();
    auto& typing = engine->getMusicalTyping();
    typing.globalQwerty = true;

    struct Case
    {
        const char* name;
        int key, octave;
        float velocity;
        int expectedOctave;
        float expectedVelocity;
    };

    // Each value is tried at or near an end. X takes octave 4 to 5, but Z at 0 and X at 8 leave it
    // alone. C brings velocity 0.15 no lower than 0.1 and V brings 0.95 no higher than 1.0, so a
    // step that would overshoot lands on the end. Capital and small letters are mixed because both
    // must work.
    for (const auto& c :
         { Case{ "Z at 0", 'z', 0, 0.5f, 0, 0.5f }, Case{ "X at 8", 'X', 8, 0.5f, 8, 0.5f },
           Case{ "X at 4", 'x', 4, 0.5f, 5, 0.5f }, Case{ "C at 0.1", 'c', 4, 0.1f, 4, 0.1f },
           Case{ "C at 0.15", 'C', 4, 0.15f, 4, 0.1f }, Case{ "V at 1.0", 'v', 4, 1.0f, 4, 1.0f },
           Case{ "V at 0.95", 'V', 4, 0.95f, 4, 1.0f } })
    {
        SCOPED_TRACE (c.name);
        typing.octave = c.octave;
        typing.velocity = c.velocity;
        // The press counts as handled even when the value cannot move, so it does not go on to a
        // shortcut.
        EXPECT_TRUE (e.keyPressed (juce::KeyPress (c.key)));
        EXPECT_EQ (typing.octave.load(), c.expectedOctave);
        EXPECT_FLOAT_EQ (typing.velocity.load(), c.expectedVelocity);
    }

    // The four control keys must not sound, although they are letters in the typing layout's
    // reach.
    EXPECT_TRUE (notes.ons.isEmpty());
}

TEST_F (EditorKeysTest, AHeldKeyStartsItsNoteOnceAndEndsItWhenLetGo)
{
    auto& e = makeKeyEditor();
    engine->getMusicalTyping().globalQwerty = true;

    // The key is reported down before its press, as on a real keyboard; the query then agrees with
    // the press when the state is checked.
    down.add ('a');
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('a')));
    // A second press without a release is what auto-repeat sends: it is used up, but starts no
    // second note.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (e.keyStateChanged (true));
    EXPECT_EQ (notes.ons, juce::Array<int> ({ 60 }));
    EXPECT_TRUE (notes.offs.isEmpty());

    // K is an octave above A: changing the octave while A is held ends the
    // note only once no key of that note is down.
    e.keyPressed (juce::KeyPress ('x'));
    down.clear();
    EXPECT_FALSE (e.keyStateChanged (false));
    // After X, A would start a note an octave higher, yet the off is for 60: the release ends the
    // note that was started, not the one the key means now.
    EXPECT_EQ (notes.offs, juce::Array<int> ({ 60 }));
    EXPECT_TRUE (e.getHeldNotes().isEmpty());
}

TEST_F (EditorKeysTest, ABindingWithCtrlNeedsCtrl)
{
    auto& e = makeKeyEditor();
    e.beginShortcutCapture ("Play / Stop", {});
    e.keyPressed (juce::KeyPress ('p', ctrl, 0));

    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('p', 0, 'p')));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
    // An action holds a single key, so capturing Ctrl+P took Space away from Play / Stop.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    // The capital P matches the binding made with a small one; only the modifier has to agree
    // exactly.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('P', ctrl, 0)));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
}

TEST_F (EditorKeysTest, MomentaryWindingLastsWhileItsKeyIsDown)
{
    auto& e = makeKeyEditor();
    setParameter (*engine, "MOMENTARY_TRANSPORT", 1.0f);
    e.beginShortcutCapture ("Rewind", {});
    e.keyPressed (juce::KeyPress ('q'));
    // Puts the tape at 30 seconds so that there is something to rewind; at zero the wind could be
    // over before it is checked.
    engine->getTapeTrack (0)->setPositionSeconds (30.0);

    down.add ('q');
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('q')));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::rewinding);
    // A change of key state while Q is still reported down, such as another key going down, must
    // not end the wind.
    e.keyStateChanged (true);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::rewinding);
    down.clear();
    e.keyStateChanged (false);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    // Stopped and started again by something else: the release leaves it be.
    e.keyPressed (juce::KeyPress ('q'));
    // Stands for a transport change from elsewhere between press and release. The release stops
    // only a wind that is still running, so playback goes on.
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    e.keyStateChanged (false);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);

    // Space stops a wind.
    engine->setTransportState (BrevoxaAudioProcessor::rewinding);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);

    // Without momentary transport the key toggles.
    setParameter (*engine, "MOMENTARY_TRANSPORT", 0.0f);
    e.keyPressed (juce::KeyPress ('q'));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::rewinding);
    e.keyStateChanged (false);
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::rewinding);
    e.keyPressed (juce::KeyPress ('q'));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::stopped);
}

TEST_F (EditorKeysTest, TheMenusFileKeysWorkUnlessABindingTakesThem)
{
    auto& e = makeKeyEditor();
    auto saves = 0;
    // Replaces the button's own handler, so the key is seen to click the button while nothing is
    // really saved.
    e.saveButton.onClick = [&] { ++saves; };

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', ctrl, 0)));
    // Lets a click that travels through the message queue arrive before the count is read.
    runMessageLoop (20);
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('o', ctrl, 0)));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    // Ctrl+O and Ctrl+Shift+S opened a chooser and a question: answered with
    // nothing, so that none outlives the test.
    EXPECT_GE (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessageLoop (50);

    e.beginShortcutCapture ("RTZ", {});
    // Binds RTZ to the menu's save key. The press below then locates to zero from 30 seconds, and
    // the count of saves stays at 1 because bindings are asked before the menu's keys.
    e.keyPressed (juce::KeyPress ('s', ctrl, 0));
    engine->getTapeTrack (0)->setPositionSeconds (30.0);
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('s', ctrl, 0)));
    runMessageLoop (20);
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (engine->isLocatingToZero());

    // Like their menu items, the save keys need a reel.
    engine->setCurrentReelName ("Untitled");
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('s', ctrl | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('o', ctrl, 0)));
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    runMessageLoop (50);
}

TEST_F (EditorKeysTest, DropsWantAnAudioFileAndHandOnEveryPathSorted)
{
    auto& e = makeKeyEditor();
    juce::StringArray handed;
    // Puts a recorder in place of whatever opens an import, so the paths can be read back without
    // a dialog.
    e.setImportOpener ([&] (const juce::StringArray& paths) { handed = paths; });

    struct Case
    {
        const char* name;
        juce::StringArray paths;
        bool wanted;
    };

    // The extension is what follows the last dot of the file name, whatever its case: "/t/wav" has
    // none, and the dot in "/t/a.wav/take" belongs to a folder. One audio file makes the whole
    // drag wanted.
    for (const auto& c : { Case{ "text alone", { "/t/notes.txt" }, false },
                           Case{ "no extension", { "/t/wav" }, false },
                           Case{ "dot in a folder", { "/t/a.wav/take" }, false },
                           Case{ "capitals", { "/t/X.WAV" }, true },
                           Case{ "each kind", { "/t/a.aiff", "/t/b.mp3", "/t/c.FLAC" }, true },
                           Case{ "text with wave", { "/t/notes.txt", "/t/X.WAV" }, true } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (e.isInterestedInFileDrag (c.paths), c.wanted);
    }

    e.filesDropped ({ "/t/notes.txt", "/t/X.WAV", "/t/B.wav" }, 0, 0);
    // The sort respects case, so capitals come first: B, X, then n. Ignoring case would put
    // notes.txt in the middle. The text file is handed on too, not filtered out.
    EXPECT_EQ (handed, juce::StringArray ({ "/t/B.wav", "/t/X.WAV", "/t/notes.txt" }));
    handed.clear();
    e.filesDropped ({}, 0, 0);
    EXPECT_TRUE (handed.isEmpty());
}

TEST_F (EditorKeysTest, TheMusicalKeyboardShortcutOpensOneWindow)
{
    auto& e = makeKeyEditor();
    e.beginShortcutCapture ("Musical Keyboard", {});
    e.keyPressed (juce::KeyPress ('m', ctrl, 0));

    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('m', ctrl, 0)));
    auto* window = dynamic_cast<MusicalTypingWindow*> (e.getMusicalTypingWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (engine->getMusicalTyping().windowOpen.load());
    // Asks for the window again by its menu command while it is open; the same pointer must come
    // back, not a second window.
    e.performMenuAction (61, -1);
    EXPECT_EQ (e.getMusicalTypingWindow(), window);

    // Keys the window does not play reach the editor's shortcuts.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::playing);
}

TEST_F (EditorKeysTest, PlaysTheTypedNoteTableThroughItsKeys)
{
    // This test does not go through the fixture's makeKeyEditor, so it prepares the track and the
    // reel name itself.
    engine->createTapeTracks (1);
    engine->setCurrentReelName ("Session");
    engine->getMusicalTyping().globalQwerty = true;
    // Each call of the factory builds a new editor and window on the same engine, reading the
    // table's own array of held keys by reference.
    runTypedNoteTable (engine->getMusicalTyping(), [this] (const juce::Array<int>& keysDown)
                       { return std::make_unique<EditorPlayer> (*engine, keysDown); });
}
