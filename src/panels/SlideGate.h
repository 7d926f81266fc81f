#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TannerinSynth;

/** The slide instrument's gate as one playing surface drives it (the panel
    or the performance window, each with its own): a momentary gate button
    (GATE or "ON"), the space bar while the surface has the focus, and, with
    touch on, drags on the pitch strip. LATCH, the state's latched flag, holds
    the gate open and makes the three do nothing.

    The button's presses come in as its state changes: down opens, a return
    to normal after a press closes, and a release with the pointer still over
    the button leaves the gate open until the pointer leaves. The space bar
    shows as the button held down.

    A surface that goes away while it holds the gate closes it, as a
    keyboard's note-off would, unless LATCH holds it. Message thread. */
class SlideGate
{
public:
    /** Whether the space bar is physically held; X11 reports the keys of our
        own windows only. */
    using SpaceQuery = std::function<bool()>;

    /** Drives `synth` (may be null: then only the space bar counts as used)
        through `button`, whose onStateChange it takes. */
    SlideGate (TannerinSynth* synth, juce::Button& button,
               SpaceQuery spaceHeld = defaultSpaceQuery);
    /** Closes the gate this surface holds, unless latched. */
    ~SlideGate();

    /** LATCH switched: latched opens; unlatched closes unless the button is down. */
    void setLatched (bool latched);

    /** A drag on the pitch strip starts or ends; `touch` whether touch gating is on. */
    void stripDragStarted (bool touch);
    void stripDragEnded (bool touch);

    /** The space bar opens and holds the gate (repeats change nothing); any
        other key is not used. */
    bool keyPressed (const juce::KeyPress& key);
    /** With the space bar up, closes the gate unless latched and lets the
        button go. Never uses the key. */
    void keyStateChanged();

    /** Closes the gate if this surface holds it and LATCH does not: its
        window is closing. */
    void release();

    bool isButtonDown() const noexcept;
    bool isLatched() const noexcept;
    /** Whether this surface opened the gate and has not closed it since. */
    bool isHolding() const noexcept { return holding; }

    static bool defaultSpaceQuery();

private:
    void buttonStateChanged();
    void open();
    void close();

    TannerinSynth* synth;
    juce::Button& button;
    SpaceQuery spaceHeld;
    juce::Button::ButtonState lastState;
    bool pressedSinceNormal = false;
    bool holding = false;
};
