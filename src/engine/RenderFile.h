#pragma once

#include "reels/TemporaryFileLock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** One stereo 24-bit file of a render (offline, or a live bounce's), written
    whole or not at all: the audio goes into a temporary file beside the
    target, every write and the file's close are checked, and only a complete
    file is renamed over the target. Until then the target, if it exists,
    stays as it was; a file that fails, or is dropped unfinished, leaves no
    temporary file behind. A render killed with the process cannot remove its
    own: each new one removes what earlier ones left in its folder, and only
    those, as the reel saves sweep their slots.

    Thread contract: one thread at a time uses an object; a live bounce hands
    it from its writer's thread to the message thread once that thread ended. */
class RenderFile
{
public:
    /** Opens the temporary file for `rate` in the format the target's
        extension names among `formats`; a missing or unknown extension gives
        WAV under the target's own name. `maxBlockSamples` sizes the cleaning
        buffer (longer writes go in pieces). Check getResult() before writing. */
    RenderFile (juce::AudioFormatManager& formats, const juce::File& target, double rate,
                int maxBlockSamples);
    /** The same in `format`, whatever the extension. */
    RenderFile (juce::AudioFormat& format, const juce::File& target, double rate,
                int maxBlockSamples);
    ~RenderFile();

    /** Ok while every step so far succeeded, else why not, naming the file. */
    const juce::Result& getResult() const noexcept { return result; }
    const juce::File& getTarget() const noexcept { return target; }
    /** Whether the target was a file as this one opened: what a finish replaces. */
    bool replacesAFile() const noexcept { return replacing; }

    /** Writes `count` samples of the block's first two channels from `first`,
        each non-finite sample as 0 and every sample limited to -1..1. Returns
        false (and remembers why) when the file took them not. */
    bool write (const juce::AudioBuffer<float>& block, int first, int count);
    /** The same from two channel pointers. */
    bool write (const float* const* channels, int count);

    /** Closes the file (each format writes its last data and header as it
        closes), checks that all of it reached the disk, and renames it over
        the target. */
    juce::Result finish();

    /** Removes the temporary files of renders that a killed process left in
        `target`'s folder: hidden files of exactly the form of a render's
        temporary file, and nothing else. One that a render still writes, or
        whose hold cannot be learned, stays. Returns how many went. Any thread
        but the audio thread. */
    static int sweepLeftoversBeside (const juce::File& target);

    /** Removes the temporary files of this process's renders that still
        write, for a process about to end at once under them (a quit that does
        not wait for a stalled render): they would stay until the next render
        into their folders. The renders go on writing unlinked files. Returns
        how many went. Any thread. */
    static int removeUnfinishedFiles();

    /** Why the disk did not take a file's data, for the failure's words:
        the stream's `status` in its own words when it gives one, "the disk
        is full" when that is its word or, without one, when less than
        fullDiskBytes are free (`bytesFree`, -1 when unknown), else "the disk
        refused the data". */
    static juce::String refusalReason (const juce::Result& status, juce::int64 bytesFree);

    /** Free room below which a refused write is taken for a full disk. */
    static constexpr juce::int64 fullDiskBytes = (juce::int64) 1 << 20;

private:
    RenderFile (juce::AudioFormat* format, const juce::File& target, double rate,
                int maxBlockSamples);
    juce::Result fail (const juce::String& what, const juce::Result& reason);

    juce::File target;
    bool replacing = false;
    juce::TemporaryFile temporary;
    /** Keeps other renders' sweeps off the temporary file while it is written. */
    std::unique_ptr<TemporaryFileLock> temporaryHold;
    std::unique_ptr<juce::FileOutputStream> stream; // outlives the writer, to be checked
    std::unique_ptr<juce::AudioFormatWriter> writer;
    int pieceSamples = 1;             // the longest piece cleaned at once
    juce::AudioBuffer<float> cleaned; // a floating-point writer's piece
    juce::HeapBlock<int> cleanedInts; // an integer writer's piece, channel after channel
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (RenderFile)
};
