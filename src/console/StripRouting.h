#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

class BrevoxaAudioProcessor;

/** The I/O menus of a channel strip and what their choices do to the track's
    routing. The menus are built from plain data and a choice is applied as a
    pure function of the routing, so that both are tested without a device or
    a window. Message thread (the menus); the rest any thread. */
namespace StripRouting
{
/** Menu item IDs; the callback decodes them. */
enum ItemId
{
    firstHardwareInput = 1,    // 1-24: hardware input channel id - 1
    firstInstrument = 100,     // 100 + 2s, 101 + 2s: instrument slot s left, right
    firstTrack = 200,          // 200 + i: track i bounced in
    firstAuxReturn = 300,      // 300-303: aux 1 L, aux 1 R, aux 2 L, aux 2 R
    disconnect = 999,          // the input off
    mainMix = 1000,            // the master pair
    firstExtraOutput = 1001,   // 1001 + k: extra output channel k
    directOutsPreFader = 2000, // the pre-fader mode
    noExtraOutputs = 9998,     // placeholder, disabled
    noInputs = 9999            // placeholder, disabled
};

static constexpr int maxChannels = 24;
static constexpr int preFaderModeBit = 24;

/** A track's routing as the engine keeps it. */
struct Routing
{
    int source = -1;
    juce::uint32 outputMask = 0, preMask = 0;

    bool operator== (const Routing& o) const noexcept
    {
        return source == o.source && outputMask == o.outputMask && preMask == o.preMask;
    }
};

/** What the menus offer besides the routing itself. */
struct Offer
{
    bool hasDevice = false;
    std::vector<std::pair<int, juce::String>> inputs, outputs; // active channel, name
    juce::StringArray instrumentNames;                         // per instrument slot
    std::vector<std::pair<int, juce::String>> tracks;          // other tracks: index, label
};

/** The offer of the engine's current device, slots and tracks for the strip
    of `ownTrack`. Channels from 24 up are not offered. */
Offer gatherOffer (BrevoxaAudioProcessor& engine, int ownTrack);

/** The device's channel names, or "Input n" / "Out n" where it gives none. */
std::vector<std::pair<int, juce::String>> activeChannels (const juce::StringArray& names,
                                                          const juce::BigInteger& active,
                                                          const juce::String& fallbackPrefix);

juce::PopupMenu buildInputMenu (const Offer& offer, int source);
juce::PopupMenu buildOutputMenu (const Offer& offer, const Routing& routing, int masterL,
                                 int masterR);

/** The result of a menu choice. */
struct Outcome
{
    Routing routing;
    bool changed = false; // the reel must be marked changed
};

/** Applies menu result `result` to `routing` with the master pair read when
    the menu opened. 0, 9998 and 9999 and unknown outputs change nothing. */
Outcome applyChoice (int result, Routing routing, int masterL, int masterR) noexcept;

/** The I/O button's text for a source; `current` stays for codes from 304 up. */
juce::String ioText (int source, const juce::String& current);

/** The I/O button's text colour: white on the main mix alone, orange with
    extra outputs or off the main mix, grey for an unrouted silent track. */
juce::Colour ioColour (int source, juce::uint32 outputMask, int masterL, int masterR) noexcept;
} // namespace StripRouting
