#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>

/** A drum machine with ten pads (synthesized analogue voices or user samples),
    a 10 x 16 step grid with factory patterns, swing and its own tempo or the
    engine's.

    Settings and the grid are atomics written by the message thread and read by
    the render. Pad samples are read from disk on the message thread and handed
    to the render through an atomic pointer; the render retires replaced samples
    to a list that the message thread frees, so it never waits and never frees. */
class RhythmMachine
{
public:
    static constexpr int numPads = 10;
    static constexpr int numSteps = 16;
    static constexpr int numPatterns = 16;

    /** Pad order everywhere: grid rows, settings, samples and rack attributes. */
    enum Pad
    {
        kik,
        sn1,
        sn2,
        rim,
        closedHat,
        openHat,
        claves,
        cowbell,
        highTom,
        lowTom
    };

    /** Suffixes of the pad attributes in rack state: a file format. */
    static constexpr std::array<const char*, numPads> padNames{ "Kik", "Sn1", "Sn2", "Rim", "Ch",
                                                                "Oh",  "Clv", "Cb",  "Th",  "Tl" };

    static const std::array<const char*, numPatterns> patternNames;

    /** Factory patterns, one 16-bit word per pad: bit 15 is step 1, bit 0 step 16. */
    static const std::array<std::array<std::uint16_t, numPads>, numPatterns> factoryPatterns;

    /** Longest pad sample accepted, in sample frames (ten minutes at 48 kHz). */
    static constexpr juce::int64 maxSampleFrames = 48000 * 600;

    RhythmMachine();
    ~RhythmMachine();

    RhythmMachine (const RhythmMachine&) = delete;
    RhythmMachine& operator= (const RhythmMachine&) = delete;

    //==========================================================================
    std::atomic<int> selectedPattern{ 0 }; // the panel's pattern list, 0..15
    std::atomic<float> volume{ 0.8f };     // 0..1
    std::atomic<float> tempoBpm{ 120.0f }; // 40..240; follows the engine while synced
    std::atomic<bool> tempoSync{ false };
    std::atomic<bool> playing{ false };
    std::atomic<int> sequenceLength{ 16 }; // 1..16 steps
    std::atomic<float> swing{ 0.0f };      // 0..1
    std::array<std::atomic<float>, numPads> padVolume;
    std::array<std::atomic<float>, numPads> padTune;   // semitones, -12..12
    std::array<std::atomic<float>, numPads> padLength; // 0..1

    //==========================================================================
    /** Stores the rate and stops the sequencer at step 0. The grid, settings and
        samples stay. Message thread, with the audio thread stopped. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Silences every voice and sample and returns the sequencer to step 0.
        Message thread, with the audio thread stopped. */
    void reset() noexcept;

    /** Reads the block's MIDI, runs the sequencer and adds the rendered block to
        channels 0 and 1. The engine passes its tempo, whether it plays or
        records, and the tape position in seconds from the zero mark.
        Audio thread. */
    void processBlock (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                       double engineTempoBpm, bool transportPlaying,
                       double tapePositionSeconds) noexcept;

    //==========================================================================
    /** Copies a factory pattern into the grid; an index outside 0..15 does
        nothing. The selected-pattern field is left to the caller. Any thread. */
    void loadFactoryPattern (int index) noexcept;

    /** Any thread. Out-of-range pads or steps read as off and ignore writes. */
    bool getStep (int pad, int step) const noexcept;
    void setStep (int pad, int step, bool on) noexcept;

    /** A grid row as stored in rack state: bit k set = step k + 1 on. Any thread. */
    int getRow (int pad) const noexcept;
    void setRow (int pad, int bits) noexcept;

    /** The step the sequencer is in, for the panel. Any thread. */
    int getCurrentStep() const noexcept { return displayedStep.load (std::memory_order_relaxed); }

    //==========================================================================
    /** Where a pad sample whose file has moved is looked for by name.
        Message thread. */
    void setImportedSamplesFolder (const juce::File& folder);

    /** Loads the first channel of an audio file as a pad's sample. A path that
        names no file falls back to the file of the same name in the imported
        samples folder; when that is missing too the pad is cleared. Reading
        happens here; the render picks the sample up at its next block.
        Message thread. */
    juce::Result loadPadSample (int pad, const juce::String& path,
                                juce::AudioFormatManager& formats);

    /** The pad plays its synthesized voice again. Message thread. */
    void clearPadSample (int pad);

    /** The loaded file's name without extension, or empty. Message thread. */
    juce::String getPadSampleName (int pad) const;

    /** The loaded file's full path, or empty. Message thread. */
    juce::String getPadSamplePath (int pad) const;

    /** Frees the samples the render has replaced. Called by every load and
        clear; a panel timer may call it too. Message thread. */
    void releaseRetiredSamples() noexcept;

    //==========================================================================
    /** Writes the settings, grid and sample paths as rack attributes.
        Message thread. */
    void writeState (juce::XmlElement& element) const;

    /** Reads them back with the rack's defaults and loads the saved samples.
        Message thread. */
    void readState (const juce::XmlElement& element, juce::AudioFormatManager& formats);

    //==========================================================================
    // The instrument side of SynthBlocks::readMidi: only note-ons play pads.
    // Audio thread.
    void noteOn (int note, float velocity) noexcept;
    void noteOff (int) noexcept {}
    void setModWheel (float) noexcept {}
    void setPitchBend (float) noexcept {}
    void setSustain (bool) noexcept {}
    void allNotesOff() noexcept {}

    /** The pad a MIDI note plays, or -1. Any thread. */
    static int padForNote (int note) noexcept;

private:
    struct PadSample
    {
        juce::AudioBuffer<float> buffer; // one channel
        PadSample* nextRetired = nullptr;
    };

    void strike (int pad, float level) noexcept;
    void takeIncomingSamples() noexcept;
    void retire (PadSample* sample) noexcept;
    void handOver (int pad, PadSample* sample, const juce::String& name, const juce::String& path);
    bool hasSample (int pad) const noexcept;

    double sampleRate = 44100.0;

    // Grid rows in rack order: bit k = step k + 1.
    std::array<std::atomic<std::uint32_t>, numPads> rows;

    // Sequencer, audio thread only.
    double stepCounter =
        0.0; // samples into the current step; keeps the fraction so steps never drift
    int currentStep = 0;
    bool wasRunning = false;
    std::atomic<int> displayedStep{ 0 };

    // Synthesized voices, audio thread only.
    std::array<float, numPads> amplitude{};
    std::array<float, numPads> phase{};
    float cowbellHighPhase = 0.0f;
    float kickFrequency = 0.0f;
    float closedHatMemory = 0.0f, openHatMemory = 0.0f;
    juce::Random noise;

    // Pad samples: the render owns `active`; `incoming` is the hand-over slot.
    std::array<PadSample*, numPads> active{};
    std::array<std::atomic<PadSample*>, numPads> incoming{};
    std::array<double, numPads> samplePosition{};
    std::atomic<PadSample*> retired{ nullptr };
    static_assert (std::atomic<PadSample*>::is_always_lock_free);

    // Message-thread bookkeeping of the loaded files.
    juce::CriticalSection fileLock;
    std::array<juce::String, numPads> sampleNames, samplePaths;
    juce::File importedSamplesFolder;
};
