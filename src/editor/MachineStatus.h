#pragma once

#include <juce_graphics/juce_graphics.h>

/** What the machine's counter, lamps and captions show, as pure functions of
    engine values and the clock; the editor's status timer applies them.
    Any thread. */
namespace MachineStatus
{
/** "-" before the zero point, whole minutes (at least two digits), ":" and
    whole seconds: "00:00", "01:05", "-00:00", "123:00". */
juce::String counterText (double secondsFromZero);

/** Tape moved between two ticks, in seconds; a jump of over 100 s (a locate,
    another reel) counts as no motion. */
double windDelta (double now, double previous) noexcept;

struct TransportInputs
{
    int state = 0;          // TransportState
    double windDelta = 0.0; // seconds since the previous tick
    bool recordReady = false;
    bool anyTrackArmed = false;
    bool autoPunch = false;
    juce::uint32 millis = 0; // the clock, for the blink
};

struct TransportLamps
{
    bool ff = false, rew = false, stop = false, play = false, rec = false;

    bool operator== (const TransportLamps& o) const noexcept
    {
        return ff == o.ff && rew == o.rew && stop == o.stop && play == o.play && rec == o.rec;
    }
};

/** Lamps of the transport keys: moving more than half a second of tape in a
    tick lights a wind key; REC burns while recording onto an armed track and
    blinks (on in even 300 ms phases) while it only waits to record. */
TransportLamps transportLamps (const TransportInputs& in) noexcept;

/** The save button's caption for the loaded slot (0 reel, 1 auto-save, 2-4 states). */
juce::String saveCaption (int slot);

/** Whether the timer may put `wanted` on a button showing `current`: never over
    a save's short outcome ("SAVED!", "NO TAPE!", "READ ONLY!"), which the save
    button restores itself. */
bool mayReplaceSaveCaption (const juce::String& current, const juce::String& wanted);

/** The FORMAT display's caption for the parameter's plain value. */
juce::String formatCaption (float formatValue);

/** The MIXDOWN button's colour during a live bounce: red and dark red in turns
    of 500 ms. */
juce::uint32 liveBounceColour (juce::uint32 millis) noexcept;

/** The zoom knob's position for the tape strip's view span (2-30 s). */
double zoomForSpan (double spanSeconds) noexcept;

/** What the deck drawing shows of the engine, read once per tick and by
    each paint. */
struct DeckPicture
{
    bool moving = false;   // the transport runs: travelling tape, pinch roller closed
    int stripeOffset = 0;  // tape units the stripes or grain have travelled, trunc (t x 120)
    float leftPack = 0.0f; // pack radii
    float rightPack = 0.0f;
    double reelPhase = 0.0; // the engine's reel and arm angles, radians
    double armAngle = 0.0;
    float playHeadX = 0.0f; // deck units
    bool reverse = false;
};

/** The deck's parts that a repaint may have to draw again. */
enum DeckPart
{
    deckSides = 1,   // reels, arms and the tape from the packs
    tapeBand = 2,    // the tape over the heads, the pinch roller
    playHead = 4,    // the PLAY head
    reverseSign = 8, // "REVERSE"
    allDeckParts = 15
};

/** The parts that look different in `now` than in `shown` (a DeckPart
    mask). Changes of less than 1e-4 of a unit or a radian are too small to
    change a pixel: they are left until they add up. */
int changedDeckParts (const DeckPicture& shown, const DeckPicture& now) noexcept;

/** What the status timer watches of the engine while the machine rests: a
    few values read without a lock at every wake-up, where the whole tick
    reads everything. */
struct RestMark
{
    int transport = 0;            // the engine's transport state
    bool commandsWaiting = false; // remote-control commands not yet performed
    juce::uint32 armedTracks = 0; // bit t for track t + 1
    bool directMonitor = false;
    bool scrubbing = false; // a hand on the tape strip
    float level = 0.0f;     // the highest master or track meter level
};

/** Whether the machine moved since it came to rest as `rest`: the tape or a
    hand on it, a remote command, an arm, a monitoring switch, or a level
    changed by a meter's smallest visible step. */
bool movedSinceRest (const RestMark& rest, const RestMark& now) noexcept;

/** Where the tick repaints the machine in low-CPU mode: nothing outside
    this area. */
juce::Rectangle<int> lightGuiArea (int width, int height) noexcept;

/** The TRACKS button after a click: the next page of eight (0 past the last
    track) and its caption. */
struct TrackPage
{
    int offset = 0;
    juce::String caption;
};
TrackPage nextTrackPage (int offset, int numTracks);
juce::String trackPageCaption (int offset, int numTracks);
} // namespace MachineStatus
