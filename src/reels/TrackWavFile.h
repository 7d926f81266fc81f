#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The reel's track files at the speed of the disk: mono 16-bit PCM in the
    layout the framework's WAV writer gives such a file (a 52-byte JUNK chunk
    before the 16-byte fmt chunk, samples from byte 104), with the framework's
    own sample conversions to the bit. Plain functions, any thread. */
class TrackWavFile
{
public:
    static constexpr int headerBytes = 104;
    /** Samples converted at a time: 128 KB of 16-bit audio, which stays in cache. */
    static constexpr int blockSamples = 65536;
    /** The header's size fields are 32 bits, which the framework fills as signed ints. */
    static constexpr juce::int64 maximumSamples = 0x7fffffff / 2 - headerBytes;

    /** The header of a finished file of `numSamples`. */
    static void makeHeader (char* header, double sampleRate, juce::int64 numSamples) noexcept;

    /** Little-endian 16-bit samples rounded as the framework's writer rounds. */
    static void toInt16 (const float* in, juce::int16* out, int count) noexcept;

    /** Exactly value / 32768, as the framework's reader gives it. */
    static void toFloat (const juce::int16* in, float* out, int count) noexcept;

    /** Where the samples of a plain mono 16-bit PCM file lie. */
    struct Layout
    {
        juce::int64 dataStart = 0, numSamples = 0;
        double sampleRate = 0.0;
    };

    /** True for a plain mono 16-bit PCM file, with its layout; anything else
        (other formats, RF64, a data chunk before its fmt chunk) is for the
        framework's reader. A file cut short counts only the samples it holds. */
    static bool probe (juce::InputStream& in, Layout& layout);

    /** One track file opened for a load: a plain file read in bulk, anything
        else the framework's WAV reader opens, or nothing (a missing or
        unreadable file, which loads as silence). */
    struct Source
    {
        enum class Kind
        {
            none,
            plain,
            framework
        };

        /** Opens and checks the file; a rate the file does not give is 44.1 kHz. */
        void open (const juce::File& f);

        /** The next `count` samples of the first channel, converted through the
            caller's block of `blockSamples`; false on a read error. */
        bool read (float* dest, int count, juce::int16* block);

        Kind kind = Kind::none;
        juce::File file;
        juce::int64 length = 0;
        double sampleRate = 0.0;
        /** Why a file that exists is not read, for the load's problems. */
        juce::String problem;
        /** Samples read that were not finite numbers and became silence. */
        juce::int64 nonFiniteSamples = 0;

    private:
        std::unique_ptr<juce::FileInputStream> stream;
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::int64 next = 0;
    };
};
