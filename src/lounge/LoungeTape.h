#pragma once

#include <juce_core/juce_core.h>

/** One shared tape as the room's library lists it. The member names are the
    feed's own. */
struct LoungeTape
{
    juce::String username;   // the sharing user's name
    juce::String track_name; // the tape's title
    juce::String file_path;  // below the service's tape path
    int duration_seconds = 0;
};
