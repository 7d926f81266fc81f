#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>

/** An audio file opened for printing onto tape: the reader, once its claims
    were checked, and the signals the print takes from it, read and brought to
    the tape's rate a block at a time.

    Nothing is allocated from what a header claims until the claim has been
    checked, and a render reads only the frames its output needs, so that a
    damaged header or a file far longer than the tape costs no more memory
    than the stretch that lands on the tape. Any thread but the audio thread. */
class ImportSource
{
public:
    /** The most channels a file may claim. */
    static constexpr int maxChannels = 64;
    /** Sample rates outside this span are taken for a damaged header. */
    static constexpr double minimumRateHz = 1000.0, maximumRateHz = 1536000.0;
    /** Frames read from the file at a time. */
    static constexpr int blockFrames = 4096;

    /** Which signals of the file are printed: the average of all channels, the
        first, the second (the first when there is one), or the first two. */
    enum class Pick
    {
        mix,
        left,
        right,
        pair
    };

    /** Opens the file through the formats and checks the reader's claims. */
    ImportSource (juce::AudioFormatManager& formats, const juce::File& file);
    ~ImportSource();

    /** Whether the file can be printed; why not otherwise ("no reader accepts
        it", "damaged: ..."). */
    bool isOpen() const noexcept { return reader != nullptr; }
    juce::String getProblem() const { return problem; }

    int getNumChannels() const noexcept;
    double getSampleRate() const noexcept;
    /** The frames the print takes: the reader's length, or what an
        uncompressed file really holds when its header claims more. */
    juce::int64 getLength() const noexcept { return length; }

    /** What was mended so far, for the summary (a cut length, samples that
        were not numbers); empty when nothing was. */
    juce::String getRepairs() const;

    /** Output samples a print of the whole file makes at `ratio` (file rate /
        tape rate): the length and 4 silent samples when the ratio is 1 within
        0.0001 (a plain copy), else floor (length / ratio). */
    juce::int64 printLength (double ratio) const noexcept;

    /** Whether the ratio is 1 within 0.0001, so that a print copies. */
    static bool isCopy (double ratio) noexcept;

    /** Fills channels 0 (and 1 for a pair) of `destination` with the picked
        signals at `ratio` from sample 0, `count` samples at most; returns how
        many it wrote (samples it could not make are 0). A sample that is not a
        number becomes 0 and is counted in the repairs. Returns -1 with the
        reason in `error` when the resampler refuses the ratio, or once
        `shouldStop`, asked between blocks, says yes. */
    juce::int64 render (Pick pick, double ratio, juce::AudioBuffer<float>& destination,
                        juce::int64 count, juce::String& error,
                        const std::function<bool()>& shouldStop = {});

    /** How many signals a pick prints from this file (1, or 2 for a pair). */
    static int signalsFor (Pick pick) noexcept { return pick == Pick::pair ? 2 : 1; }

private:
    /** Reads frames start .. start + n - 1 and forms the picked signals into
        `signals` (1 or 2 channels) from sample 0. */
    void readSignals (Pick pick, juce::int64 start, int n, juce::AudioBuffer<float>& signals);

    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String problem, truncation;
    juce::int64 length = 0;
    juce::int64 repairedSamples = 0;
    juce::AudioBuffer<float> block;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportSource)
};
