/*
 * Turns computer key codes into note-ons and note-offs on the shared typing keyboard state.
 * Presses are remembered by note number, not by key, so two keys giving the same note start it
 * once. sweep and releaseAll then end what is held. The MusicalTyping passed in is kept by
 * reference and must outlive this object, whose destructor still sends note-offs through it.
 */
#include "TypedNotes.h"

TypedNotes::TypedNotes (MusicalTyping& t, KeyStateQuery isKeyDown)
    : typing (t), keyIsDown (std::move (isKeyDown))
{
}

TypedNotes::TypedNotes (MusicalTyping& t, KeyStateQuery isKeyDown, KeyMap map, juce::String keys)
    : typing (t), keyIsDown (std::move (isKeyDown)), keyMap (std::move (map)),
      mapKeys (std::move (keys))
{
}

TypedNotes::~TypedNotes()
{
    releaseAll();
}

bool TypedNotes::keyPressed (int keyCode)
{
    const auto note = noteFor (keyCode);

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
    // Backwards, since removing entry i shifts the later entries down, and those have been checked
    // already.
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

int TypedNotes::noteFor (int keyCode) const
{
    // At the current octave: after an octave change a held key gives another
    // note, and the old one ends.
    return keyMap != nullptr ? keyMap (keyCode)
                             : MusicalTyping::noteForKey (keyCode, typing.octave.load());
}

bool TypedNotes::anyKeyOfNoteDown (int note) const
{
    // Asks the keys, not the press history: a note stays on while a second key that gives it is
    // still down.
    for (const auto key : mapKeys)
        if (noteFor ((int) key) == note && isKeyDown ((int) key))
            return true;

    return false;
}

void TypedNotes::endNote (int note)
{
    typing.keyboardState.noteOff (MusicalTyping::midiChannel, note, 0.0f);
}
