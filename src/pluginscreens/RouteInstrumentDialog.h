#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;

/** The "Route Instrument" question asked after an instrument is loaded: which
    track (or pair of tracks) records it. Message thread. */
namespace RouteInstrumentDialog
{
/** The destination items: "Do Not Route (Manual)", then per track its mono
    item and, but for the last track, the stereo pair with the next. */
juce::StringArray items (const BrevoxaAudioProcessor& engine);

/** Routes instrument slot `slot` by destination item `item` (0-based; 0
    routes nothing): the track's input becomes the slot's left output (and
    the next track's its right, for a pair), monitoring IN through the
    parameters, the reel changed. Returns whether anything was routed. */
bool apply (BrevoxaAudioProcessor& engine, int slot, int item);

/** Shows the question modally; on Route the choice is applied and
    `onRouted` runs; whatever the answer, `completion` runs after. The
    window deletes itself; it is returned for tests. */
juce::AlertWindow* show (BrevoxaAudioProcessor& engine, int slot, std::function<void()> onRouted,
                         std::function<void()> completion);
} // namespace RouteInstrumentDialog
