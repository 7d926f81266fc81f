#include "TypedNotes.h"

#include "MusicalTyping.h"

TypedNotes::TypedNotes (MusicalTyping& t, KeyStateQuery isKeyDown)
    : typing (t), keyIsDown (std::move (isKeyDown))
{
}

TypedNotes::~TypedNotes()
{
    releaseAll();
}

bool TypedNotes::keyPressed (int keyCode)
{
    const auto note = MusicalTyping::noteForKey (keyCode, typing.octave.load());

    if (note < 0)
        return false;

    if (! heldNotes.contains (note))
    {
        heldNotes.add (note);
        typing.keyboardState.noteOn (MusicalTyping::midiChannel, note, typing.velocity.load());
    }

    return true;
}

void TypedNotes::sweep()
{
    for (int i = heldNotes.size(); --i >= 0;)
        if (const auto note = heldNotes[i]; ! anyKeyOfNoteDown (note))
        {
            heldNotes.remove (i);
            endNote (note);
        }
}

void TypedNotes::releaseAll()
{
    // Emptied first: a listener of the keyboard state may come back here.
    const auto held = std::exchange (heldNotes, {});

    for (const auto note : held)
        endNote (note);
}

bool TypedNotes::isKeyDown (int keyCode) const
{
    return keyIsDown != nullptr && keyIsDown (keyCode);
}

void TypedNotes::setKeyStateQuery (KeyStateQuery query)
{
    keyIsDown = std::move (query);
}

bool TypedNotes::anyKeyOfNoteDown (int note) const
{
    // At the current octave: after an octave change a held key gives another
    // note, and the old one ends.
    const auto octave = typing.octave.load();

    for (auto* key = MusicalTyping::layoutKeys; *key != 0; ++key)
        if (MusicalTyping::noteForKey (*key, octave) == note && isKeyDown (*key))
            return true;

    return false;
}

void TypedNotes::endNote (int note)
{
    typing.keyboardState.noteOff (MusicalTyping::midiChannel, note, 0.0f);
}
