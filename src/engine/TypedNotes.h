#pragma once

#include "MusicalTyping.h"

#include <juce_core/juce_core.h>

#include <functional>

/** The notes a computer keyboard plays: every window or panel that plays the
    instruments from the keys holds one and hands it its key presses and key
    state changes. A key gives its note through MusicalTyping::noteForKey at the
    typing octave and starts it at the typing velocity on the typing keyboard
    state (MIDI channel 1); the note is held until none of the keys that give
    it at the current octave is down any more, until the holder loses the
    keyboard focus, or until this object goes.

    Whether a key is down is asked of an injected query: the GUI passes the
    framework's `juce::KeyPress::isKeyCurrentlyDown`, which on X11 knows the
    keys of our own windows only, so a key let go over another application is
    never seen up; hence the release on focus loss. Key codes are the
    framework's, as ints. Message thread. */
class TypedNotes
{
public:
    /** Whether the key with this code is physically down now. */
    using KeyStateQuery = std::function<bool (int keyCode)>;
    /** The note a key plays, or -1 for a key that plays none. */
    using KeyMap = std::function<int (int keyCode)>;

    /** Plays the typing layout at the typing octave. */
    TypedNotes (MusicalTyping& typing, KeyStateQuery isKeyDown);
    /** Plays a fixed map instead (the drum pads' keys); `keys` lists every
        key of the map in each case it can be typed in, for the release. */
    TypedNotes (MusicalTyping& typing, KeyStateQuery isKeyDown, KeyMap map, juce::String keys);
    /** Ends every held note. */
    ~TypedNotes();

    /** A key press: starts the key's note unless it is held already (a key
        held down repeats its press). True when the key plays a note, false for
        a key that plays none (it is the caller's to use). */
    bool keyPressed (int keyCode);

    /** Ends every held note none of whose keys is down; call it on every key
        state change. */
    void sweep();

    /** Ends every held note; call it when the holder loses the keyboard focus. */
    void releaseAll();

    /** The query's answer for a key. */
    bool isKeyDown (int keyCode) const;
    /** Replaces the key-state query (a test's keys instead of the keyboard's). */
    void setKeyStateQuery (KeyStateQuery query);

    /** The held notes, in the order they started. */
    const juce::Array<int>& getHeldNotes() const noexcept { return heldNotes; }

private:
    bool anyKeyOfNoteDown (int note) const;
    int noteFor (int keyCode) const;
    void endNote (int note);

    MusicalTyping& typing;
    KeyStateQuery keyIsDown;
    KeyMap keyMap;
    juce::String mapKeys{ MusicalTyping::layoutKeys };
    juce::Array<int> heldNotes;

    JUCE_DECLARE_NON_COPYABLE (TypedNotes)
};
