#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** The spring type of AnalogReverb as a plain kernel, floats in and floats out.

    The input is high-passed, driven into tanh and smeared by a chain of 64
    identical all-passes (the chirp a real spring gives a transient), then fed
    to eight delay lines mixed through a Hadamard matrix with a low-pass and
    the decay's feedback in every loop. Left and right take different sums of
    the line outputs and a +9 dB peak at 4.6 kHz, the spring's metallic ring.

    The all-passes all have the same length and advance together, so a group of
    that many consecutive samples never depends on itself inside one stage:
    the chain runs a whole group per vector operation with the same arithmetic,
    sample for sample, as the one-sample-at-a-time form used at block edges.
    Nothing allocates after prepare. */
class SpringReverb
{
public:
    static constexpr int numStages = 64;
    static constexpr int numLines = 8;
    static constexpr float allPassCoefficient = 0.65f;

    /** Line lengths in samples at 44.1 kHz, scaled to the rate and truncated. */
    static constexpr std::array<int, numLines> lineLengthsAt44k{ 347, 461,  593,  739,
                                                                 887, 1031, 1171, 1321 };

    /** Sizes the all-passes, lines and scratch for the rate (clamped to
        1 kHz..768 kHz) and blocks of up to maximumBlockSize samples, sets the
        fixed filters and the lines' low-pass to 5 kHz, and clears everything.
        Message thread, audio stopped. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears every buffer and filter memory; settings stay. Message thread,
        audio stopped, or the audio thread itself. */
    void reset() noexcept;

    /** decay 0..1 sets the loop feedback (0.5..0.98) and the input drive
        (1..2.5); damping 0..1 moves the lines' low-pass from 10 kHz down to
        2 kHz. Values are clamped; NaN keeps the previous value. The filters are
        recomputed only when damping changes. Audio thread. */
    void setParameters (float decay, float damping) noexcept;

    /** The loop gain, drive and sizes in use. Audio thread, or any thread
        while audio is stopped. */
    float getFeedback() const noexcept { return feedback; }
    float getDrive() const noexcept { return drive; }
    int getStageLength() const noexcept { return stageLength; }
    int getLineLength (int line) const noexcept { return lineLengths[(size_t) line]; }

    /** Renders the wet output of numSamples samples of any count. left and
        right may be the same pointer (mono); the outputs may not overlap the
        inputs. Inputs must be finite: a state that still goes non-finite is
        cleared and that block's output silenced. Audio thread. */
    void process (const float* left, const float* right, float* wetLeft, float* wetRight,
                  int numSamples) noexcept;

private:
    /** The framework's biquad, transposed direct form II with its snap of tiny
        outputs to zero, without the lock its coefficient setter takes. */
    struct Biquad
    {
        void setCoefficients (const juce::IIRCoefficients& c) noexcept;
        void reset() noexcept { v1 = v2 = 0.0f; }

        float process (float in) noexcept
        {
            auto out = c0 * in + v1;
            out = std::abs (out) > 1.0e-8f ? out : 0.0f; // also turns NaN into 0
            v1 = c1 * in - c3 * out + v2;
            v2 = c2 * in - c4 * out;
            return out;
        }

        float c0 = 0.0f, c1 = 0.0f, c2 = 0.0f, c3 = 0.0f, c4 = 0.0f;
        float v1 = 0.0f, v2 = 0.0f;
    };

    void processChunk (const float* left, const float* right, float* wetLeft, float* wetRight,
                       int numSamples) noexcept;
    void runNetwork (const float* excitation, float* wetLeft, float* wetRight,
                     int numSamples) noexcept;
    void disperse (float* samples, int numSamples) noexcept;
    float disperseOneSample (float s, int position) noexcept;
    void disperseWholeGroups (float* samples, int numGroups) noexcept;
    void setLineCutoff (double cutoffHz) noexcept;
    double limitToBand (double frequencyHz) const noexcept;

    double sampleRate = 44100.0;
    float feedback = 0.8f, drive = 1.0f, damping = 0.5f;
    bool lineCutoffValid = false;

    Biquad inputHighPass, outputPeakLeft, outputPeakRight;
    Biquad lineCoefficients; // shared by the eight lines; its own memory is unused
    std::array<float, numLines> lineV1{}, lineV2{};

    // All-pass memories: stage k's lane p at [k * lanesPerStage + p]; lanes
    // from stageLength up pad each stage to whole vectors and stay zero.
    int stageLength = 1, lanesPerStage = 4, dispersionPosition = 0;
    std::vector<float> stageMemory;

    std::array<int, numLines> lineLengths{}, lineOffsets{}, linePositions{};
    std::vector<float> lineMemory;

    int capacity = 0;
    std::vector<float> dispersed, groupScratch;
};
