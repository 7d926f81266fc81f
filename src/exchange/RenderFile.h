#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** One stereo 24-bit file of an offline render, written whole or not at all:
    the audio goes into a temporary file beside the target, every write and
    the final flush are checked, and only a complete file is renamed over the
    target. Until then the target, if it exists, stays as it was; a file that
    fails, or is dropped unfinished, leaves no temporary file behind.

    The format is the one the target's extension names among `formats`; a
    missing or unknown extension gives WAV under the target's own name.
    Thread contract: one thread uses an object. */
class RenderFile
{
public:
    /** Opens the temporary file for `rate`, writing blocks of up to
        `maxBlockSamples`. Check getResult() before writing. */
    RenderFile (juce::AudioFormatManager& formats, const juce::File& target, double rate,
                int maxBlockSamples);
    ~RenderFile();

    /** Ok while every step so far succeeded, else why not, naming the file. */
    const juce::Result& getResult() const noexcept { return result; }
    const juce::File& getTarget() const noexcept { return target; }

    /** Writes `count` samples of the block's first two channels from `first`,
        each non-finite sample as 0 and every sample limited to -1..1. Returns
        false (and remembers why) when the file took them not. */
    bool write (const juce::AudioBuffer<float>& block, int first, int count);

    /** Flushes and closes the file and renames it over the target. */
    juce::Result finish();

private:
    juce::Result fail (const juce::String& what, const juce::Result& reason);

    juce::File target;
    juce::TemporaryFile temporary;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    bool wav = false;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::AudioBuffer<float> cleaned;
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (RenderFile)
};
