#pragma once

#include "TapeDefectCell.h"
#include "TapeLaneState.h"
#include "TapeLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The magnetic part of one track: the record path (pre-emphasis, bias,
    saturation, printed noise), the play head (defects, calibration bands,
    de-emphasis, the tape format's colour, high-frequency loss, hiss) and the
    track's map of tape defects.

    A channel is a handle onto its lane of a TapeLaneGroup, where the tape
    model keeps its state; it owns the defect map. The audio callback hands it
    plain values once per block; the tape model (TapeModel.h) runs its record
    path and play head once per sample, for one track or eight side by side.
    Nothing here allocates but prepare. */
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

    /** A channel with a lane of its own. Message thread. The random generator
        is seeded randomly. */
    TapeChannel();

    /** The channel of a track's lane. Message thread, with the lane out of use. */
    TapeChannel (TapeLaneGroup& group, int slot);

    ~TapeChannel();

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

    /** The record path for one sample, run alone; recordAmount is 1 while
        recording (noise is printed), else 0. Audio thread, outside the bank's blocks. */
    float processSample (float in, float drive, float recordAmount) noexcept;

    /** The play head for one sample, run alone: reads `tape` (the track's mono
        tape) at a fractional position, speed in samples per sample (negative
        backwards), recordedExtent the highest sample ever recorded. Audio
        thread, outside the bank's blocks. */
    float readHead (const juce::AudioBuffer<float>& tape, double readPositionSamples,
                    double readPositionSeconds, double speed, int recordedExtent) noexcept;

    /** Restarts the channel's random generator from a seed, so that two
        channels given the same seed and input give the same output. Message
        thread, or audio thread between samples. */
    void setRandomSeed (juce::int64 seed) noexcept;

    /** Drag found under the play head, for the reels' drift force. Audio thread. */
    float getDragAmount() const noexcept { return group.dragAmount[slot]; }

    /** Peak level of the channel. Audio thread. */
    float getMeter() const noexcept { return group.channelMeter[slot]; }

    /** The loop thump, as when the track's loop wraps. Audio thread. */
    void triggerLoopThump() noexcept { group.loopThump[slot] = 1.0f; }

    /** 12000 once prepared, else 0. Any thread. */
    int getCellCount() const noexcept { return cellCount; }

    /** Read by the tape strip and the reel writer, written by the reel loader.
        Any thread; index must lie in 0 .. getCellCount() - 1. */
    TapeDefectCell& getDefectCell (int index) noexcept { return defects[(size_t) index]; }
    const TapeDefectCell& getDefectCell (int index) const noexcept
    {
        return defects[(size_t) index];
    }

    double getSampleRate() const noexcept { return group.sampleRate[slot]; }
    int getCalibration() const noexcept { return group.calibration[slot]; }
    int getTapeFormat() const noexcept { return group.format[slot]; }

    /** The cell that holds a position in cells along the tape (seconds x 400),
        repeating every cellCount cells. */
    static int cellIndexFor (double cellPosition, int cellCount) noexcept;

    /** A band value after a stroke of `kind` with this weight. */
    static float applyDefectKind (float value, int kind, float weight) noexcept;

    /** The tape's magnetic saturation curve: a rational approximation of tanh,
        hard-limited to +-1 beyond +-3; for one value or eight lanes. */
    template <typename F>
    static F saturate (F x) noexcept
    {
        using namespace TapeLanes;
        const F curve = x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
        return select (below (x, -3.0f), asLanes<F> (-1.0f),
                       select (above (x, 3.0f), asLanes<F> (1.0f), curve));
    }

private:
    void designBands() noexcept;

    std::unique_ptr<TapeLaneGroup> ownGroup;
    TapeLaneGroup& group;
    const int slot;
    std::unique_ptr<TapeDefectCell[]> defects;
    int cellCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeChannel)
};
