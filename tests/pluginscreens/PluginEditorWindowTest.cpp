/*
 * Checks how a plug-in editor window treats keys, how high on the screen it may sit and when no
 * window is made. The fixture gives the window two hooks: a test for held keys that reads the
 * `down` set, and a forwarder that logs the keys passed on. Tests set the MusicalTyping state,
 * call the key handlers directly and read the sounding notes from keyboardState, so no real
 * keyboard is involved.
 */
#include "pluginscreens/PluginEditorWindow.h"
#include "support/EngineFixture.h"

#include <set>

namespace
{
/** An editor that records the keys handed to it. */
struct KeyLog
{
    juce::Array<juce::KeyPress> keys;
};
} // namespace

class PluginEditorWindowTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        // The window's two hooks capture this fixture, so it goes first; after a test that made no
        // window or deleted its own, the pointer is null and this does nothing.
        delete window.getComponent();
        typing().windowOpen = false;
        EngineFixture::TearDown();
    }

    MusicalTyping& typing() { return engine->getMusicalTyping(); }

    PluginEditorWindow& makeWindow()
    {
        auto* w = new PluginEditorWindow ("Plug", *engine,
                                          [this] (int key) { return down.count (key) > 0; });
        w->keyPressForwarder = [this] (const juce::KeyPress& key)
        {
            forwarded.keys.add (key);
            return true;
        };
        // Only the newest window is tracked, so an earlier one has to be deleted before the next
        // call, as the case loop does.
        window = w;
        return *w;
    }

    bool noteOn (int note) { return typing().keyboardState.isNoteOn (1, note); }

    juce::Component::SafePointer<PluginEditorWindow> window;
    // The keys the window is told are held. Tests act out a release by taking keys out of this
    // set.
    std::set<int> down;
    KeyLog forwarded;
};

TEST_F (PluginEditorWindowTest, KeysPlayStepAndForward)
{
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        bool typingOn;
        int octave;
        float velocity;
        int note; // expected to sound, -1 for none
        int octaveAfter;
        float velocityAfter;
        bool forwarded;
    };

    const auto plain = [] (int c) { return juce::KeyPress (c, {}, (juce::juce_wchar) c); };
    // A note is 12 x octave + 12 + the key's offset, so the quote key at octave 0 gives 29 from an
    // offset of 17. At the limits 0 and 8, Z and X leave the octave as it is but still count as
    // used, so they are not forwarded.
    const Case cases[] = {
        // 12 x 4 + 12 + 12: the table's offset of k is 12.
        { "k at octave 4", plain ('k'), true, 4, 0.8f, 72, 4, 0.8f, false },
        { "a at octave 4", plain ('a'), true, 4, 0.8f, 60, 4, 0.8f, false },
        { "quote at octave 0", plain ('\''), true, 0, 0.8f, 29, 0, 0.8f, false },
        { "Z at octave 0", plain ('z'), true, 0, 0.8f, -1, 0, 0.8f, false },
        { "X at octave 8", plain ('X'), true, 8, 0.8f, -1, 8, 0.8f, false },
        { "Z at octave 5", plain ('Z'), true, 5, 0.8f, -1, 4, 0.8f, false },
        { "V at 0.95", plain ('v'), true, 4, 0.95f, -1, 4, 1.0f, false },
        { "C at 0.15", plain ('c'), true, 4, 0.15f, -1, 4, 0.1f, false },
        { "Ctrl+S", juce::KeyPress ('s', juce::ModifierKeys::ctrlModifier, 's'), true, 4, 0.8f, -1,
          4, 0.8f, true },
        { "a with typing off", plain ('a'), false, 4, 0.8f, -1, 4, 0.8f, true },
        { "a key that plays nothing", plain ('q'), true, 4, 0.8f, -1, 4, 0.8f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& w = makeWindow();
        typing().windowOpen = c.typingOn;
        typing().octave = c.octave;
        typing().velocity = c.velocity;
        forwarded.keys.clear();

        w.keyPressed (c.key);

        EXPECT_EQ (typing().octave.load(), c.octaveAfter);
        EXPECT_NEAR (typing().velocity.load(), c.velocityAfter, 1.0e-6f);
        EXPECT_EQ (forwarded.keys.size(), c.forwarded ? 1 : 0);

        // Goes through all 128 MIDI notes, so a stray extra note fails the case too; with -1, none
        // may sound.
        for (int n = 0; n < 128; ++n)
            EXPECT_EQ (noteOn (n), n == c.note) << n;

        delete window.getComponent();
        EXPECT_FALSE (c.note >= 0 && noteOn (c.note)) << "a closed window leaves no note";
    }
}

TEST_F (PluginEditorWindowTest, AHeldKeysRepeatPlaysNothingMoreAndItsReleaseEndsTheNote)
{
    auto& w = makeWindow();
    typing().windowOpen = true;
    typing().octave = 4;
    // Both cases are listed so that the key counts as held whichever form of the letter the window
    // asks about.
    down = { 'k', 'K' };
    const juce::KeyPress k ('k', {}, 'k');

    // The second press stands for the keyboard's auto-repeat; the held list must still contain 72
    // just once.
    w.keyPressed (k);
    w.keyPressed (k);
    EXPECT_EQ (w.getTypedNotes().getHeldNotes(), juce::Array<int> ({ 72 }));

    w.keyStateChanged (true);
    EXPECT_TRUE (noteOn (72)) << "still held";

    // keyStateChanged() does not say which key moved, so the window has to ask again about the
    // keys it holds; the set is emptied before the call.
    down.clear();
    w.keyStateChanged (false);
    EXPECT_FALSE (noteOn (72));
    EXPECT_TRUE (w.getTypedNotes().getHeldNotes().isEmpty());
}

TEST_F (PluginEditorWindowTest, LosingTheFocusEndsHeldNotes)
{
    auto& w = makeWindow();
    typing().windowOpen = true;
    // The key stays down to the end of the test, so it is the loss of focus that ends the note and
    // not a release.
    down = { 'a' };
    w.keyPressed (juce::KeyPress ('a', {}, 'a'));
    ASSERT_TRUE (noteOn (60));

    w.activeWindowStatusChanged(); // never shown, so not the active window
    EXPECT_FALSE (noteOn (60));
}

TEST_F (PluginEditorWindowTest, ItsTopStaysBelowTheLimit)
{
    auto& w = makeWindow();
    w.setSize (300, 200);
    w.addToDesktop (w.getDesktopWindowStyleFlags());

    // The lowest allowed y is 35: a top at 10 is pushed down to it and one at 200 is left alone,
    // with x and width untouched in both cases.
    for (const auto& [y, expected] : { std::pair (10, 35), std::pair (200, 200) })
    {
        SCOPED_TRACE (y);
        w.setTopLeftPosition (120, y);
        EXPECT_EQ (w.getY(), expected);
        EXPECT_EQ (w.getX(), 120);
        EXPECT_EQ (w.getWidth(), 300);
    }
}

TEST_F (PluginEditorWindowTest, OpeningWithoutAnEditorOrProcessorMakesNoWindow)
{
    juce::GenericAudioProcessorEditor* none = nullptr;
    EXPECT_EQ (openPluginEditorWindow (*engine, none, engine.get(), {}), nullptr);
    EXPECT_EQ (PluginEditorWindow::openEditor (*engine, nullptr, "INS_WIN_0"), nullptr);
    // The id is the address in hexadecimal, so two effects that exist at the same time cannot
    // share a window.
    EXPECT_EQ (PluginEditorWindow::windowId ((const void*) 0xabc0), "INS_WIN_abc0");
}
