#pragma once

#include "LoungeTape.h"

#include <vector>

class LoungeRequest;

/** The room's library feed: a JSON object whose "tapes" array lists the
    shared tapes. */
namespace LoungeFeed
{
/** The tapes of a feed's text, in feed order; empty for anything but an
    object with a "tapes" array. Any thread. */
std::vector<LoungeTape> parse (const juce::String& json);

/** Reads the feed from the service at `base`; empty on any failure (no
    base, no answer, a status other than 2xx, an answer over the cap or not a
    feed). Blocking: background thread. */
std::vector<LoungeTape> fetchLoungeLibrary (const juce::String& base, LoungeRequest& request);

/** The address of a listed tape under the service at `base`. Any thread. */
juce::String tapeAddress (const juce::String& base, const LoungeTape& tape);
} // namespace LoungeFeed
