/*
 * Checks typed-note playing in two ways: a shared table of cases run through a thin player
 * wrapper, and a direct test of return values, sweeping and held notes. No real keyboard takes
 * part: a lambda answers whether a key code is down by looking in an array.
 */
#include "engine/TypedNotes.h"
#include "support/TypedNoteTable.h"

namespace
{
/** TypedNotes on its own: the holder's focus loss is its release. */
class BarePlayer : public TypedNotePlayer
{
public:
    // The query keeps a reference to down, so that array has to outlive the player.
    BarePlayer (MusicalTyping& typing, const juce::Array<int>& down)
        : notes (typing, [&down] (int code) { return down.contains (code); })
    {
    }

    void keyPressed (int keyCode) override { notes.keyPressed (keyCode); }
    void keyStateChanged (bool) override { notes.sweep(); }
    void loseFocus() override { notes.releaseAll(); }
    const TypedNotes& typedNotes() const override { return notes; }

private:
    TypedNotes notes;
};
} // namespace

class TypedNotesTest : public ::testing::Test
{
protected:
    KeyboardNoteQueue queue;
    // Built from queue, so it must stay declared after it.
    MusicalTyping typing{ queue };
};

TEST_F (TypedNotesTest, PlaysTheTypedNoteTable)
{
    runTypedNoteTable (typing, [this] (const juce::Array<int>& down)
                       { return std::make_unique<BarePlayer> (typing, down); });
}

TEST_F (TypedNotesTest, TellsWhichKeysPlayAndEndsANoteTheOctaveMovedAway)
{
    juce::Array<int> down{ 'a' };
    NoteLog log;
    typing.keyboardState.addListener (&log);
    TypedNotes notes (typing, [&down] (int code) { return down.contains (code); });

    EXPECT_TRUE (notes.keyPressed ('a'));
    EXPECT_FALSE (notes.keyPressed ('z'));
    EXPECT_FALSE (notes.keyPressed (' '));
    EXPECT_TRUE (notes.isKeyDown ('a'));
    EXPECT_FALSE (notes.isKeyDown ('s'));

    // A still down gives 72 at octave 5: 60 has no key down any more.
    typing.octave = 5;
    typing.velocity = 0.5f;
    notes.sweep();
    EXPECT_EQ (log.offs, juce::Array<int> ({ 60 }));
    EXPECT_TRUE (notes.keyPressed ('a'));
    EXPECT_EQ (log.ons, juce::Array<int> ({ 60, 72 }));
    // Index 1 is the 72, the only note started after the velocity changed.
    EXPECT_FLOAT_EQ (log.velocities[1], 0.5f);

    // Another query: nothing is down.
    notes.setKeyStateQuery ([] (int) { return false; });
    EXPECT_FALSE (notes.isKeyDown ('a'));
    notes.sweep();
    EXPECT_TRUE (notes.getHeldNotes().isEmpty());
    // The log is a local and dies before the fixture's keyboard state, so it must be detached
    // here.
    typing.keyboardState.removeListener (&log);
}
