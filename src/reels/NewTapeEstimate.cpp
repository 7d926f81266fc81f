/*
 * Multiplies a planned reel's length, sample rate and track count into byte sizes, and maps dialog
 * ids and sizes to values and text without keeping state.
 */
#include "NewTapeEstimate.h"

NewTapeEstimate NewTapeEstimate::of (double seconds, double sampleRate, int numTracks)
{
    // Computed in double because the count outgrows an int: 3600 s at 192000 Hz on 24 tracks is
    // 16,588,800,000 samples.
    const auto samples = seconds * sampleRate * (double) numTracks;
    return { samples * 4.0, samples * 2.0 };
}

juce::String NewTapeEstimate::text() const
{
    return "EST. RAM: " + formatByteSize (ramBytes) + "   |   DISK: " + formatByteSize (diskBytes);
}

int NewTapeEstimate::secondsForLengthId (int itemId)
{
    switch (itemId)
    {
    case 2:
        return 600;
    case 3:
        return 1200;
    case 4:
        return 1800;
    case 5:
        return 2700;
    case 6:
        return 3600;
    // Id 1 has no case of its own and lands here too.
    default:
        return 300;
    }
}

int NewTapeEstimate::tracksForId (int itemId)
{
    switch (itemId)
    {
    case 2:
        return 16;
    case 3:
        return 24;
    default:
        return 8;
    }
}

juce::String NewTapeEstimate::formatByteSize (double bytes)
{
    constexpr double gibibyte = 1073741824.0, mebibyte = 1048576.0;

    // Compared before rounding, so one byte less than 2^30 still prints as "1024.0 MB".
    if (bytes >= gibibyte)
        return juce::String (bytes / gibibyte, 2) + " GB";

    return juce::String (bytes / mebibyte, 1) + " MB";
}

juce::String NewTapeEstimate::deviceText (const juce::String& deviceName, double sampleRate)
{
    return deviceName + "  (" + juce::String (sampleRate / 1000.0, 1) + " kHz)";
}
