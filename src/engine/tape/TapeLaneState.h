#pragma once

#include "ElasticWriteKernel.h"
#include "TapeDefectCell.h"
#include "TapeLaneArrays.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <cstring>
#include <limits>

class TapeTrack;

/** A linear ramp for each of eight lanes, step for step the framework's
    linearly smoothed float (juce::SmoothedValue). The scalar functions below
    are its setters for one lane; the tape model advances it per sample. */
struct RampLanes
{
    TapeLanes::Lanes<float> current, target, step;
    TapeLanes::Lanes<std::int32_t> countdown, stepsToTarget;

    void reset (int slot, int numSteps) noexcept
    {
        stepsToTarget[slot] = numSteps;
        setCurrentAndTargetValue (slot, target[slot]);
    }

    void setCurrentAndTargetValue (int slot, float value) noexcept
    {
        target[slot] = current[slot] = value;
        countdown[slot] = 0;
    }

    void setTargetValue (int slot, float value) noexcept
    {
        if (value == target[slot])
            return;

        if (stepsToTarget[slot] <= 0)
        {
            setCurrentAndTargetValue (slot, value);
            return;
        }

        target[slot] = value;
        countdown[slot] = stepsToTarget[slot];
        step[slot] = (target[slot] - current[slot]) / (float) countdown[slot];
    }

    bool isSmoothing (int slot) const noexcept { return countdown[slot] > 0; }

    template <typename Function, typename... Ramps>
    static void forEachField (Function&& f, Ramps&... rs)
    {
        f (rs.current...), f (rs.target...), f (rs.step...), f (rs.countdown...);
        f (rs.stepsToTarget...);
    }
};

/** A second-order section for each of eight lanes, with the framework's IIR
    arithmetic (transposed direct form II in single precision, outputs below
    1e-8 snapped to 0 where they feed the state) and without its lock: every
    user changes coefficients on the thread that processes.

    A new filter passes its input through until it gets coefficients; so does
    a filter of gain 1 once its state has rung out. */
struct BiquadLanes
{
    TapeLanes::Lanes<float> b0, b1, b2, a1, a2, v1, v2;
    TapeLanes::MaskLanes identity, passThrough;

    /** A filter without coefficients passes its input. */
    BiquadLanes() noexcept
    {
        for (int i = 0; i < TapeLanes::groupSize; ++i)
        {
            b0[i] = 1.0f;
            identity[i] = passThrough[i] = -1;
        }
    }

    /** Replaces one lane's coefficients and keeps its state. Between blocks:
        the tape model decides at a block's start which filters it may skip. */
    void setCoefficients (int slot, const juce::IIRCoefficients& c) noexcept
    {
        b0[slot] = c.coefficients[0];
        b1[slot] = c.coefficients[1];
        b2[slot] = c.coefficients[2];
        a1[slot] = c.coefficients[3];
        a2[slot] = c.coefficients[4];

        // A shelf or peak of gain 1 comes out of the designs with b0 = 1, b1 = a1
        // and b2 = a2: it passes its input unchanged once its state is empty.
        const auto isIdentity = b0[slot] == 1.0f && b1[slot] == a1[slot] && b2[slot] == a2[slot];
        identity[slot] = isIdentity ? -1 : 0;
        passThrough[slot] = isIdentity && v1[slot] == 0.0f && v2[slot] == 0.0f ? -1 : 0;
    }

    /** Clears one lane's state. */
    void reset (int slot) noexcept
    {
        v1[slot] = v2[slot] = 0.0f;
        passThrough[slot] = identity[slot];
    }

    template <typename Function, typename... Filters>
    static void forEachField (Function&& f, Filters&... fs)
    {
        f (fs.b0...), f (fs.b1...), f (fs.b2...), f (fs.a1...), f (fs.a2...), f (fs.v1...);
        f (fs.v2...), f (fs.identity...), f (fs.passThrough...);
    }
};

/** What the tape model keeps per block for a unit of work: a whole group run
    in eight lanes (kept in slot 0) or one lane run alone (kept in its slot). */
struct TapeUnitFlags
{
    std::uint32_t idleFilters = 0;  // bit per filter: every lane passes its input all block
    std::uint32_t plainFilters = 0; // bit per filter: no lane is of gain 1, none can settle
    std::uint32_t movingRamps = 0;  // bit per ramp: some lane's ramp is moving this block
    bool anyPreEq = false, anyPostEq = false, anyWriting = false, anyPrinting = false;
    bool anyLoop = false, anyFade = false, anyThump = false, lossBusy = false;
    bool anyShift = false; // some head is moved by a defect or a splice or dropout still settling
    bool anyTapeOnly = false, anyDuck = false, anyNominalSpeed = false;

    bool operator!= (const TapeUnitFlags& other) const noexcept
    {
        return anyShift != other.anyShift || lossBusy != other.lossBusy || anyFade != other.anyFade
               || anyThump != other.anyThump;
    }

    /** Every flag alike. */
    bool isSameAs (const TapeUnitFlags& o) const noexcept
    {
        return idleFilters == o.idleFilters && plainFilters == o.plainFilters
               && movingRamps == o.movingRamps && anyPreEq == o.anyPreEq && anyPostEq == o.anyPostEq
               && anyWriting == o.anyWriting && anyPrinting == o.anyPrinting && anyLoop == o.anyLoop
               && anyFade == o.anyFade && anyThump == o.anyThump && lossBusy == o.lossBusy
               && anyShift == o.anyShift && anyTapeOnly == o.anyTapeOnly && anyDuck == o.anyDuck
               && anyNominalSpeed == o.anyNominalSpeed;
    }
};

/** The state of eight tracks' tape model, one array of eight per field. The
    tracks and channels are handles onto their slot; the model reads and
    writes the arrays in place. Per-block settings, per-lane state and the
    block's flags sit side by side; nothing is copied in or out per block. */
struct alignas (64) TapeLaneGroup
{
    template <typename T>
    using Lanes = TapeLanes::Lanes<T>;
    using MaskLanes = TapeLanes::MaskLanes;
    static constexpr int numBands = TapeDefectCell::numBands;

    /** Filter and ramp numbers of the flags. */
    enum Filter
    {
        eqHighFilter,
        eqMidFilter,
        eqLowFilter,
        preEmphasisFilter,
        dcBlockFilter,
        deEmphasisFilter,
        lowCutFilter,
        lowShelfFilter,
        midPeakFilter,
        highShelfFilter
    };

    enum Ramp
    {
        headGapRamp,
        outputGainRamp,
        driveRamp,
        monitorRamp,
        recordGainRamp,
        hissRamp,
        highCutRamp
    };

    TapeLaneGroup() noexcept
    {
        for (int i = 0; i < TapeLanes::groupSize; ++i)
        {
            sampleRate[i] = 44100.0;
            secondsPerSample[i] = 1.0 / 44100.0;
            readTape[i] = silentTape;
            lastIndex[i] = 0;
            inputGain[i] = 1.0f;
            fadeLength[i] = 200;
            recordRampSeconds[i] = 0.05f;
            format[i] = -1;
            lowCutHz[i] = -1.0f;
            highCut.current[i] = highCut.target[i] = 20000.0f;
            highCutCoeffHz[i] = -1.0f;
            highCutCoeffCalibration[i] = -1;
            highCutCoeff[i] = 1.0f;
            randomMultiplier[i] = 0x5deece66dULL; // the framework generator's
            tapFrac[i] = 2.0;
            cell[i] = -1;
            cellFrom[i] = std::numeric_limits<double>::infinity();
            cellTo[i] = -std::numeric_limits<double>::infinity();
            readLine[i] = writeLine[i] = -1;
            writtenFirst[i] = noWrites;
            writtenLast[i] = -noWrites;
            elastic[i] = -1;

            for (auto& c : eqCache)
                c[i] = -1.0f;
        }
    }

    /** What a lane without a tape reads: silence. */
    static constexpr float silentTape[2]{};

    // Per block: the lane's tape, its track and its settings from the callback.
    Lanes<const float*> readTape;
    Lanes<TapeTrack*> track;
    Lanes<TapeDefectCell*> defects;
    Lanes<std::int32_t> lastIndex; // tape length - 1
    Lanes<double> length;          // tape length in samples
    Lanes<double> sampleRate, secondsPerSample;
    Lanes<double> fadeSamples, fadeEnd; // 50 ms fades at both ends of the tape
    Lanes<double> cellCount;            // 12000 once prepared, else 0
    MaskLanes active;                   // has a prepared tape
    MaskLanes preEq, postEq;            // strip EQ before or after the tape
    MaskLanes recording;                // recordEnable and armed
    MaskLanes printing;                 // recording and printing noise
    MaskLanes elastic, soundOnSound, duck, tapeOnly, mapped;
    MaskLanes nominalSpeed; // recording without elastic writing: the tape runs at +-1
    MaskLanes looping;      // the loop is on and has a length
    Lanes<std::int32_t> recordOffset;
    Lanes<float> inputGain, aux1Send, aux2Send;
    Lanes<std::int32_t> fadeLength;
    Lanes<float> eqCache[4]; // high gain, mid gain, mid frequency, low gain applied
    Lanes<float> recordRampSeconds;

    // The track.
    Lanes<double> position, loopStart, loopEnd; // samples
    MaskLanes loopActive;
    Lanes<double> gapSamples; // the head gap in samples while its ramp rests
    Lanes<float> lastOutput, fadeFrom, trackMeter, aux1Out, aux2Out;
    MaskLanes fadeActive;
    Lanes<std::int32_t> fadeCount;
    RampLanes headGap, outputGain, drive, monitorBlend, recordGain;
    BiquadLanes eqHigh, eqMid, eqLow;
    MaskLanes hasRecording; // something was ever recorded on the tape

    // The elastic taps for the last fractional write point: constant while the
    // tape runs at a steady speed.
    Lanes<double> tapFrac;
    float tapWeights[TapeLanes::groupSize][ElasticWriteKernel::numTaps]{};

    // The channel: record path and play head.
    Lanes<std::int32_t> format, calibration;
    Lanes<float> lowCutHz;
    BiquadLanes preEmphasis, dcBlock, deEmphasis, lowCut, lowShelf, midPeak, highShelf;
    Lanes<float> bandB0[numBands], bandB1[numBands], bandB2[numBands], bandA1[numBands],
        bandA2[numBands], bandV1[numBands], bandV2[numBands], bandLoss[numBands];
    Lanes<float> highCutState, channelMeter, ageTarget, ageApplied, wobble, dragAmount;
    RampLanes hiss, highCut;
    MaskLanes noisePrint;
    Lanes<std::uint64_t> seed; // the framework generator's 48-bit state
    Lanes<double> flutterClock, spliceShift, dropoutShift;
    Lanes<float> loopThump;
    Lanes<float> highCutCoeffHz, highCutCoeff;
    Lanes<std::int32_t> highCutCoeffCalibration;

    // The defect cell under the play head: its sums by kind, what each band
    // loses, its bits as last read, and where the head's pass of the map begins.
    Lanes<float> sumDrag, sumCrinkle, sumFlutter, sumSplice, sumDropout;
    Lanes<float> lossInput[numBands];
    Lanes<std::uint32_t> cellBits[numBands];
    MaskLanes cellBitsValid;
    Lanes<std::int32_t> cell;       // -1: read it again
    Lanes<double> cellBase;         // first cell position of the map's pass under the head
    Lanes<double> cellFrom, cellTo; // play positions safely inside the cell, samples

    // What the cell does to the head: a steady shift (drag, or crinkle without
    // flutter) of -(speed x sum x scale), flutter's sine, and the targets the
    // splice and dropout shifts settle towards.
    MaskLanes steadyShift, flutterOnly;
    Lanes<float> steadySum;
    Lanes<double> steadyScale, spliceTarget, dropoutTarget;

    // The random generator's multiplier, the same in every lane.
    Lanes<std::uint64_t> randomMultiplier;

    // Cache lines last fetched ahead of the heads.
    Lanes<std::int32_t> readLine;
    Lanes<juce::int64> writeLine;

    // The block's run of tape samples written so far (first to last), which
    // the track folds into its peaks after the block; first > last for none.
    // Here beside the heads rather than in the peaks, since every recorded
    // sample of every lane widens it.
    static constexpr juce::int64 noWrites = (juce::int64) 1 << 62;
    Lanes<juce::int64> writtenFirst, writtenLast;

    // Per block, for the unit that runs this group or one of its lanes.
    TapeUnitFlags flags[TapeLanes::groupSize];

    /** Lane `slot` back to the values of a new group, as a new track finds it.
        Message thread, with the lane out of use. */
    void resetLane (int slot) noexcept
    {
        static const TapeLaneGroup fresh;
        forEachField ([slot] (auto& to, const auto& from) { to[slot] = from[slot]; }, *this, fresh);

        for (int tap = 0; tap < ElasticWriteKernel::numTaps; ++tap)
            tapWeights[slot][tap] = 0.0f;

        flags[slot] = {};
    }

    /** Copies the state of lanes from .. from + width - 1, and the flags of
        the unit that starts at `from`, into `copy`. Audio thread. */
    void keepLanes (TapeLaneGroup& copy, int from, int width) const noexcept
    {
        forEachField (
            [from, width] (auto& to, const auto& field)
            {
                for (int k = from; k < from + width; ++k)
                    to[k] = field[k];
            },
            copy, *this);

        copy.flags[from] = flags[from];
    }

    /** The lanes of from .. from + width - 1 (bit l for lane from + l) whose
        state is bit for bit what `kept` holds, leaving out what runs on while
        a tape stands (the random generator, the weave and the flutter clock)
        and the cell under the head, which every block looks up again; none
        when the unit's flags changed. Audio thread. */
    unsigned unchangedLanes (const TapeLaneGroup& kept, int from, int width) const noexcept
    {
        if (! flags[from].isSameAs (kept.flags[from]))
            return 0;

        auto same = (1u << width) - 1u;
        const void* const runningOn[] = {
            &seed, &wobble, &flutterClock, &cell, &cellFrom, &cellTo
        };

        forEachField (
            [&] (const auto& now, const auto& before)
            {
                for (const auto* field : runningOn)
                    if (field == static_cast<const void*> (&now))
                        return;

                for (int l = 0; l < width; ++l)
                    if (std::memcmp (&now[from + l], &before[from + l], sizeof (now[0])) != 0)
                        same &= ~(1u << l);
            },
            *this, kept);

        return same;
    }

private:
    /** Calls f (field of each group...) for every lane field. */
    template <typename Function, typename... Groups>
    static void forEachField (Function&& f, Groups&... gs)
    {
        f (gs.readTape...), f (gs.track...), f (gs.defects...), f (gs.lastIndex...);
        f (gs.length...), f (gs.sampleRate...), f (gs.secondsPerSample...), f (gs.fadeSamples...);
        f (gs.fadeEnd...), f (gs.cellCount...), f (gs.active...), f (gs.preEq...), f (gs.postEq...);
        f (gs.recording...), f (gs.printing...), f (gs.elastic...), f (gs.soundOnSound...);
        f (gs.duck...), f (gs.tapeOnly...), f (gs.mapped...), f (gs.nominalSpeed...);
        f (gs.looping...), f (gs.recordOffset...), f (gs.inputGain...), f (gs.aux1Send...);
        f (gs.aux2Send...), f (gs.fadeLength...), f (gs.recordRampSeconds...), f (gs.position...);
        f (gs.loopStart...), f (gs.loopEnd...), f (gs.loopActive...), f (gs.gapSamples...);
        f (gs.lastOutput...), f (gs.fadeFrom...), f (gs.trackMeter...), f (gs.aux1Out...);
        f (gs.aux2Out...), f (gs.fadeActive...), f (gs.fadeCount...), f (gs.hasRecording...);
        f (gs.tapFrac...), f (gs.format...), f (gs.calibration...), f (gs.lowCutHz...);
        f (gs.highCutState...), f (gs.channelMeter...), f (gs.ageTarget...), f (gs.ageApplied...);
        f (gs.wobble...), f (gs.dragAmount...), f (gs.noisePrint...), f (gs.seed...);
        f (gs.flutterClock...), f (gs.spliceShift...), f (gs.dropoutShift...), f (gs.loopThump...);
        f (gs.highCutCoeffHz...), f (gs.highCutCoeff...), f (gs.highCutCoeffCalibration...);
        f (gs.sumDrag...), f (gs.sumCrinkle...), f (gs.sumFlutter...), f (gs.sumSplice...);
        f (gs.sumDropout...), f (gs.cellBitsValid...), f (gs.cell...), f (gs.cellBase...);
        f (gs.cellFrom...), f (gs.cellTo...), f (gs.steadyShift...), f (gs.flutterOnly...);
        f (gs.steadySum...), f (gs.steadyScale...), f (gs.spliceTarget...), f (gs.dropoutTarget...);
        f (gs.readLine...), f (gs.writeLine...), f (gs.writtenFirst...), f (gs.writtenLast...);

        RampLanes::forEachField (f, gs.headGap...);
        RampLanes::forEachField (f, gs.outputGain...);
        RampLanes::forEachField (f, gs.drive...);
        RampLanes::forEachField (f, gs.monitorBlend...);
        RampLanes::forEachField (f, gs.recordGain...);
        RampLanes::forEachField (f, gs.hiss...);
        RampLanes::forEachField (f, gs.highCut...);

        BiquadLanes::forEachField (f, gs.eqHigh...);
        BiquadLanes::forEachField (f, gs.eqMid...);
        BiquadLanes::forEachField (f, gs.eqLow...);
        BiquadLanes::forEachField (f, gs.preEmphasis...);
        BiquadLanes::forEachField (f, gs.dcBlock...);
        BiquadLanes::forEachField (f, gs.deEmphasis...);
        BiquadLanes::forEachField (f, gs.lowCut...);
        BiquadLanes::forEachField (f, gs.lowShelf...);
        BiquadLanes::forEachField (f, gs.midPeak...);
        BiquadLanes::forEachField (f, gs.highShelf...);

        for (int i = 0; i < 4; ++i)
            f (gs.eqCache[i]...);

        for (int i = 0; i < numBands; ++i)
        {
            f (gs.bandB0[i]...), f (gs.bandB1[i]...), f (gs.bandB2[i]...), f (gs.bandA1[i]...);
            f (gs.bandA2[i]...), f (gs.bandV1[i]...), f (gs.bandV2[i]...);
            f (gs.bandLoss[i]...), f (gs.lossInput[i]...), f (gs.cellBits[i]...);
        }
    }
};
