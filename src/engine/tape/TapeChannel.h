#pragma once

#include "TapeBiquad.h"
#include "TapeDefectCell.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

/** The magnetic part of one track: the record path (pre-emphasis, bias,
    saturation, printed noise), the play head (defects, calibration bands,
    de-emphasis, the tape format's colour, high-frequency loss, hiss) and the
    track's map of tape defects.

    It knows nothing of parameters: the audio callback hands it plain values once
    per block and its track calls the record path and the play head once per
    sample. Neither path allocates, locks or waits. */
class TapeChannel
{
public:
    static constexpr int numBands = TapeDefectCell::numBands;
    static constexpr int cellsPerSecond = 400;
    static constexpr int mapSeconds = 30;
    static constexpr int mapCellCount = cellsPerSecond * mapSeconds;

    /** Brush numbers; stored with automation and MIDI bindings, never renumber. */
    enum DefectKind
    {
        dropout = 1,
        splice = 2,
        flutter = 3,
        crinkle = 4,
        drag = 5
    };

    /** Message thread. The random generator is seeded randomly. */
    TapeChannel();

    /** Makes the defect map on first use (a later call keeps it, painted
        defects included), designs the filters for the rate and clears their
        state. Message thread or audio thread with processing stopped. */
    void prepare (double sampleRate);

    /** New ramp targets for hiss and high cut, the age asked for and whether
        noise is printed while recording. Audio thread, once per block. */
    void setParameters (float hissLevel, float age, float highCutHz, bool noisePrint) noexcept;

    /** 0 Modern, 1 Studio, 2 Vintage; redesigns the bands on a change. Audio thread. */
    void setCalibration (int calibration) noexcept;

    /** Second-order high-pass with Q 1.5; redesigned on a change. Audio thread. */
    void setLowCut (float hz) noexcept;

    /** The format's shelves and mid peak; redesigned on a change. Audio thread. */
    void setTapeFormat (int format) noexcept;

    /** Reseeds the map when the age asked for has moved far enough. Audio thread. */
    void updateDefectMap() noexcept;

    /** Replaces the whole map by the scatter for this age: the same age always
        gives the same map. Audio thread (or with processing stopped). */
    void regenerateDefects (float age) noexcept;

    /** Sets the age asked for and the age the map was last seeded for, so that
        the next age check keeps the map as it is (a reel load's map read from
        disk). Message thread with processing stopped. */
    void setAppliedAge (float age) noexcept;

    /** Adds one defect centred at a tape position. Any thread. */
    void addDefect (double positionSamples, int band, int kind, float radiusSeconds,
                    float strength) noexcept;

    /** Writes a stroke of `kind` over cells centre - halfWidth .. centre + halfWidth
        of one band, wrapping along the map, with a parabolic weight of `strength`
        at the centre. Any thread. */
    void applyDefectStroke (int centreCell, int halfWidth, int band, int kind,
                            float strength) noexcept;

    /** Every cell to 0. Any thread. */
    void clearDefects() noexcept;

    /** The record path for one sample; recordAmount is 1 while recording, else 0.
        Audio thread. */
    float processSample (float in, float drive, float recordAmount) noexcept;

    /** The play head for one sample: reads `tape` (the track's mono tape) at a
        fractional position, speed in samples per sample (negative backwards),
        recordedExtent the highest sample ever recorded. Audio thread. */
    float readHead (const juce::AudioBuffer<float>& tape, double readPositionSamples,
                    double readPositionSeconds, double speed, int recordedExtent) noexcept;

    /** Restarts the channel's random generator from a seed, so that two
        channels given the same seed and input give the same output. Message
        thread, or audio thread between samples. */
    void setRandomSeed (juce::int64 seed) noexcept { rndSeed = seed; }

    /** Drag found under the play head, for the reels' drift force. Audio thread. */
    float getDragAmount() const noexcept { return dragAmount; }

    /** Peak level of the channel. Audio thread. */
    float getMeter() const noexcept { return meter; }

    /** Called by the track when its loop wraps. Audio thread. */
    void triggerLoopThump() noexcept { loopThump = 1.0f; }

    /** 12000 once prepared, else 0. Any thread. */
    int getCellCount() const noexcept { return cellCount; }

    /** Read by the tape strip and the reel writer, written by the reel loader.
        Any thread; index must lie in 0 .. getCellCount() - 1. */
    TapeDefectCell& getDefectCell (int index) noexcept { return defects[(size_t) index]; }
    const TapeDefectCell& getDefectCell (int index) const noexcept
    {
        return defects[(size_t) index];
    }

    double getSampleRate() const noexcept { return sampleRate; }
    int getCalibration() const noexcept { return calibration; }
    int getTapeFormat() const noexcept { return format; }

    /** The cell that holds a position in cells along the tape (seconds x 400),
        repeating every cellCount cells. */
    static int cellIndexFor (double cellPosition, int cellCount) noexcept;

    /** A band value after a stroke of `kind` with this weight. */
    static float applyDefectKind (float value, int kind, float weight) noexcept;

    /** The tape's magnetic saturation curve: a rational approximation of tanh,
        hard-limited to +-1 beyond +-3. */
    static float saturate (float x) noexcept
    {
        if (x < -3.0f)
            return -1.0f;
        if (x > 3.0f)
            return 1.0f;
        return x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
    }

private:
    // The bank runs the record path and the play head of many tracks at once.
    friend class TapeTrackBank;

    void designBands() noexcept;
    void classifyCell (const float* cell) noexcept;
    bool takeCell (int cell) noexcept;

    /** The high cut's one-pole coefficient for a cut-off (at least 2 kHz) and
        the calibration; returns whether it changed. Inline: every sample asks. */
    bool updateHighCutCoeff (float cutOffHz) noexcept
    {
        const auto fc = juce::jmax (2000.0f, cutOffHz);

        if (fc == highCutCoeffHz && calibration == highCutCoeffCalibration)
            return false;

        highCutCoeffHz = fc;
        highCutCoeffCalibration = calibration;
        highCutCoeff = calibration == 2 ? juce::jmin (0.8f, (float) (fc * 6.28318 / sampleRate))
                                        : (float) (1.0 - std::exp (-6.28318 * fc / sampleRate));
        return true;
    }

    /** The framework's 48-bit generator and its float draw, inline on the audio path. */
    float nextRandomFloat() noexcept
    {
        rndSeed =
            (juce::int64) ((((juce::uint64) rndSeed) * 0x5deece66dLL + 11) & 0xffffffffffffLL);
        const auto result = (float) (juce::uint32) (int) (rndSeed >> 16) / 4294967296.0f;
        return result == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : result;
    }

    int format = -1;
    float lowCutHz = -1.0f;
    double sampleRate = 44100.0;
    double secondsPerSample = 1.0 / 44100.0;
    int cellCount = 0;
    std::unique_ptr<TapeDefectCell[]> defects;

    // The eight calibration band-pass filters, kept side by side so the
    // per-sample loop over them vectorises.
    float bandLoss[numBands]{};
    float bandB0[numBands]{}, bandB1[numBands]{}, bandB2[numBands]{};
    float bandA1[numBands]{}, bandA2[numBands]{};
    float bandV1[numBands]{}, bandV2[numBands]{};

    TapeBiquad lowCut, preEmphasis, deEmphasis, lowShelf, midPeak, highShelf, dcBlock;

    float highCutState = 0.0f;
    float meter = 0.0f;
    float ageTarget = 0.0f, ageApplied = 0.0f;
    float wobble = 0.0f;
    float dragAmount = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> hissLevel;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> highCutHz{ 20000.0f };
    bool noisePrint = false;
    int calibration = 0;
    juce::int64 rndSeed; // the framework's generator, seeded randomly, drawn inline below
    double flutterClock = 0.0;
    double spliceShift = 0.0;
    double dropoutShift = 0.0;
    float loopThump = 0.0f;

    // The high cut's coefficient, kept until the cut-off or calibration moves.
    float highCutCoeffHz = -1.0f;
    int highCutCoeffCalibration = -1;
    float highCutCoeff = 1.0f;

    // What the play head derives from the cell under it, kept while its values stay.
    struct CellSums
    {
        float drag = 0.0f, crinkle = 0.0f, flutter = 0.0f, splice = 0.0f, dropout = 0.0f;
    };
    CellSums cellSums;
    float cellLossInput[numBands]{};
    std::uint32_t cachedCellBits[numBands]{};
    bool cellCacheValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeChannel)
};
