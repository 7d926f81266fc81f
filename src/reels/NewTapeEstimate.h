#pragma once

#include <juce_core/juce_core.h>

/** What a new reel will take: its tracks in memory (one 32-bit float per
    sample) and on disk (16-bit WAV), from the choices of the new-reel dialog.
    Pure functions; any thread. */
struct NewTapeEstimate
{
    double ramBytes = 0.0, diskBytes = 0.0;

    /** Beyond this much memory the estimate warns (red instead of orange). */
    static constexpr double memoryWarningBytes = 4294967296.0; // 2^32

    static NewTapeEstimate of (double seconds, double sampleRate, int numTracks);

    /** "EST. RAM: 807.5 MB   |   DISK: 403.7 MB" */
    juce::String text() const;

    /** True when the memory estimate is strictly above 2^32 bytes. */
    bool warns() const noexcept { return ramBytes > memoryWarningBytes; }

    /** Seconds of the dialog's "len" item id (1 "5 Minutes" to 6 "60 Minutes");
        an unknown id counts as 5 minutes. */
    static int secondsForLengthId (int itemId);

    /** Tracks of the dialog's "tracks" item id (1 8, 2 16, 3 24); an unknown
        id counts as 8. */
    static int tracksForId (int itemId);

    /** "3.15 GB" from 2^30 bytes on, else "807.5 MB" (binary units). */
    static juce::String formatByteSize (double bytes);

    /** The device line of the dialog: "<name>  (48.0 kHz)". */
    static juce::String deviceText (const juce::String& deviceName, double sampleRate);
};
