#pragma once

#include "reels/ReelLibrary.h"

#include <juce_core/juce_core.h>

/** One reel as the tape room lists it: its name, the texts of its details and
    where it lives. A value; built from the library scan's entry by reading the
    reel folder (its sizes and the root of its settings file). GUI-free. */
struct TapeInfo
{
    juce::String name;       // the reel's folder name
    juce::String dateText;   // modification time, "%b %d, %Y  -  %I:%M %p", local time
    juce::String rateText;   // "44.1 kHz"
    juce::String tracksText; // "8 Tracks"
    juce::String lengthText; // "10 Min"
    juce::String sizeText;   // whole mebibytes on disk, "12 MB"
    juce::String ramText;    // the tracks' memory, "807.5 MB", or "Unknown RAM"
    juce::File folder;
    juce::int64 modificationTime = 0; // ms since 1970, as the library scan reports it

    /** What a reel without a settings file is listed with. */
    static constexpr int defaultTracks = 8;
    static constexpr double defaultSampleRate = 44100.0, defaultReelSeconds = 600.0;

    /** Reads the entry's folder: the sizes of every file under it and the
        attributes "numTracks", "sampleRate" and "reelLength" of its settings
        file's root. A folder without settings.xml gets the defaults above and
        "Unknown RAM"; a settings file that does not parse as a whole element
        (one cut short after its first tag among them) leaves those four texts
        empty. Nothing is reported. Message thread. */
    static TapeInfo read (const ShelfEntry& entry);

    /** The texts for a reel of these properties. Any thread. */
    static juce::String dateTextOf (juce::int64 modificationTimeMs);
    static juce::String rateTextOf (double sampleRate);
    static juce::String tracksTextOf (int numTracks);
    static juce::String lengthTextOf (double reelSeconds);
    static juce::String sizeTextOf (juce::int64 bytes);
    static juce::String ramTextOf (int numTracks, double sampleRate, double reelSeconds);

    /** The bytes of every file under `folder`, subfolders and hidden files
        included; a file whose size cannot be read counts 0. Any thread. */
    static juce::int64 bytesUnder (const juce::File& folder);
};
