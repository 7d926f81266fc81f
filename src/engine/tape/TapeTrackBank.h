#pragma once

#include "TapeTrack.h"

#include <cstdint>
#include <vector>

/** Runs the tracks of a reel side by side: once per sample it does for every
    track what TapeTrack::processSample does, with the serial filter chains of
    eight tracks at a time in the lanes of one vector register. The random
    draws, the read between two tape samples and everything after the play
    head run in the lanes. When all eight tracks of a group only play this
    block (no ramp moving, no recording, no hiss or cut-off glide), their
    positions, defect cells and the play heads' shifts run in double-precision
    lanes too; otherwise the tape writes, positions, defect cells and ramps
    run in passes per track between the vector ones.

    The tracks stay the owners of their state. beginBlock copies their filter
    coefficients and states into lanes, endBlock copies the states back; in
    between, the tracks in the bank must not be processed or reconfigured by
    anyone else. Ramps, defect readings, track 1's drag and the tape itself
    live in the tracks throughout; the positions, flutter clocks and head
    shifts of a group in lanes reach the tracks in endBlock.

    The numbers equal TapeTrack::processSample's: the same operations in the
    same order, without fused multiply-adds. One difference is deliberate: the
    defect cell under a play head is read when the head enters it and at the
    start of each block, so a stroke painted during a block is heard from the
    next block or cell on (a stroke reaches the audio thread at no fixed
    sample anyway).

    The tracks' meters, last outputs, sends, loop fades, random generators and
    tape weave run in the lanes too and reach the tracks in endBlock; nothing
    reads them during a block.

    In the audio callback, per block: the tracks' setters as before, then
    setControls for each track (head gap, record engaged, MON_, record offset,
    tape only, elastic, EQ_PRE_, sound on sound, punch mode), beginBlock, per
    sample processSample with the tracks' input samples and the transport's
    flutter offset and speed, then endBlock. All inputs of a sample are taken
    before any track runs, so a track fed from an earlier track's output gets
    that track's previous sample: for a block with such a bounce, run the
    tracks with TapeTrack::processSample instead. */
class TapeTrackBank
{
public:
    /** What the callback hands a track once per block (see TapeTrack::processSample). */
    struct Controls
    {
        float headGapMs = 0.0f;
        bool recordEnable = false;
        int monitorMode = 0;
        int recordOffset = 0;
        bool tapeOnly = false;
        bool elastic = true;
        bool eqPreTape = false;
        bool soundOnSound = false;
        bool punchDuck = false;
    };

    /** Which code runs the lanes: the best this processor has, AVX2 at most, or plain SSE2. */
    enum class InstructionSet
    {
        best,
        avx2,
        baseline
    };

    /** Message thread. */
    TapeTrackBank();

    /** Sizes the lanes for up to maxTracks tracks and empties the bank.
        Allocates: message thread, or with processing stopped. */
    void prepare (int maxTracks);

    /** The tracks to run, in output order (at most maxTracks; the rest are
        ignored). A null or unprepared track passes its input, as an unprepared
        TapeTrack does. The pointers must stay valid while the bank uses them.
        Audio thread, outside a block; does not allocate. */
    void setTracks (TapeTrack* const* tracks, int count) noexcept;

    int getNumTracks() const noexcept { return numTracks; }

    /** Per-block settings of one track. Audio thread, outside a block. */
    void setControls (int trackIndex, const Controls& controls) noexcept;

    /** Takes the tracks' filter coefficients and states into the lanes; call it
        after the block's setters (setStripEq, setTapeFormat, ...). Audio thread. */
    void beginBlock() noexcept;

    /** One sample for every track: inputs[i] is track i's input, outputs[i]
        receives what it plays (as TapeTrack::processSample returns). readOffset
        and speed are the transport's, shared by all tracks. Audio thread,
        between beginBlock and endBlock. */
    void processSample (const float* inputs, double readOffset, double speed,
                        float* outputs) noexcept;

    /** Hands the filter states back to the tracks. Audio thread. */
    void endBlock() noexcept;

    /** For tests: holds the code to a smaller instruction set. Message thread, outside a block. */
    void setInstructionSet (InstructionSet set) noexcept;

    /** Lanes per vector group. */
    static constexpr int laneCount = 8;

    // The lane types; public only so that the vector kernels outside the class can name them.
    using Floats = float __attribute__ ((vector_size (32)));
    using Masks = std::int32_t __attribute__ ((vector_size (32)));
    using Seeds = std::uint64_t __attribute__ ((vector_size (64)));
    using WideMasks = std::int64_t __attribute__ ((vector_size (64)));

    // Eight doubles: one 512-bit register where the processor has them, two or four otherwise.
    using Doubles = double __attribute__ ((vector_size (64)));
    using DoubleMasks = std::int64_t __attribute__ ((vector_size (64)));

    /** The transport of eight tracks: positions, head gaps, defect cells and
        the shifts of the play head. */
    struct alignas (64) TransportLanes
    {
        Doubles position, loopStart, loopEnd, gapSamples, length, fadeSamples, fadeEnd;
        Doubles sampleRate, cellCount, flutterClock, secondsPerSample, spliceShift, dropoutShift;
        Doubles cellBase; // the first cell position of the map's pass under the head
        DoubleMasks looping, mapped;
        Masks cell, lastIndex, readLine, recorded;
        Floats sumFlutter, sumCrinkle, sumDrag, sumSplice, sumDropout;
        const float* tapes[laneCount];

        // Between the stages of a sample.
        Doubles p;
        DoubleMasks readingWide;
        Masks index;
        bool anyReading = false;
    };

    /** A TapeBiquad's coefficients and state for eight tracks. */
    struct BiquadLanes
    {
        Floats b0, b1, b2, a1, a2, v1, v2;
        Masks identity, passThrough;
        bool idle = false;  // every track's filter passes its input for the whole block
        bool plain = false; // no track's filter is an identity or passes: none can settle
    };

    /** The filter state and the per-sample values of eight tracks. */
    struct alignas (64) Group
    {
        BiquadLanes eqHigh, eqMid, eqLow, preEmphasis, dcBlock;
        BiquadLanes deEmphasis, lowCut, lowShelf, midPeak, highShelf;
        Floats bandB0[TapeChannel::numBands], bandB1[TapeChannel::numBands],
            bandB2[TapeChannel::numBands], bandA1[TapeChannel::numBands],
            bandA2[TapeChannel::numBands], bandV1[TapeChannel::numBands],
            bandV2[TapeChannel::numBands], bandLoss[TapeChannel::numBands],
            lossInput[TapeChannel::numBands];
        Floats highCutState, highCutCoeff;

        // Per sample, written by the track passes and read by the vector passes.
        Floats input, x, drive, recordNoise, printNoise, recorded;
        Floats tapeA, tapeB, tapeFrac, wobble, headOut, out;
        Floats gain, monitor, endFade, duck, thumpGain, thumpAdd;
        Floats recordHiss, headHiss, hissSpeed;
        Masks active, preEq, postEq, reading, hasRecording, thumping, printing;
        bool anyPrinting = false;

        // The channels' random generators and the tape's weave, handed back in endBlock.
        Seeds seeds;

        // The generator's multiplier as a value rather than a constant, which
        // compilers expand into a long run of shifts and adds.
        Seeds seedMultiplier;

        // Per block, from the tracks.
        Floats inputGain, aux1Send, aux2Send;
        Masks tapeOnly, fadeLength;

        // The tracks' output state, handed back in endBlock.
        Floats channelMeter, trackMeter, lastOutput, fadeFrom, aux1Out, aux2Out;
        Masks fadeActive, fadeCount;

        bool anyPre = false, anyPost = false, anyReading = false;
        bool lossBusy = false; // some band of some track has a defect's loss this block

        // The transport in lanes, for a group whose tracks all play steadily
        // this block (see TapeTrackBankTransportLanes.inl).
        bool steady = false;
        bool anyThump = false;
        TransportLanes transport;
    };

private:
    /** What one track carries between the passes of a sample. */
    struct TrackPass
    {
        float gap = 0.0f;
        double speed = 0.0;
        double playPosition = 0.0;
        juce::int64 readLine = -1, writeLine = -1; // the cache lines last fetched ahead
        int cell = -1;                             // the defect cell last read under the play head
        double cellBase = 0.0; // the first cell position of the map's pass under the play head
        bool active = false, recording = false;
        bool steadyRamps = false; // head gap, output gain, drive and monitor blend
        bool steady = false;      // steady ramps, not recording: the transport can run in lanes

        // Per block: the tape and what follows from its rate and the head gap.
        float* tape = nullptr;
        juce::int64 length = 0;
        double fadeSamples = 0.0;
        float gapMsForSamples = -1.0f;
        double gapSamples = 0.0;
    };

    using Kernel = void (*) (Group*, int) noexcept;
    using TransportKernel = void (TapeTrackBank::*) (double, double) noexcept;

    void trackPassBeforeTape (int track) noexcept;
    void trackPassAtTape (int track, double readOffset, double speed) noexcept;
    void trackPassRead (int track) noexcept;
    void transportLanesBaseline (double readOffset, double speed) noexcept;
    void transportLanesAvx2 (double readOffset, double speed) noexcept;
    void transportLanesAvx512 (double readOffset, double speed) noexcept;
    void readCell (int track, Group& group, int lane, int cell) noexcept;
    static void stepLoopThump (Group& group, int lane, TapeChannel& channel) noexcept;
    void beginSteadyGroup (Group& group, int firstTrack) noexcept;
    static int cellOnNewPass (double cellPosition, int cellCount, double& base) noexcept;
    static void takeSums (TransportLanes& lanes, int lane, const TapeChannel& channel) noexcept;
    void chooseKernels() noexcept;
    static void gather (BiquadLanes& lanes, int lane, const TapeBiquad& f) noexcept;
    static void scatter (const BiquadLanes& lanes, int lane, TapeBiquad& f) noexcept;

    std::vector<Group> groups;
    std::vector<TapeTrack*> tracks;
    std::vector<Controls> controls;
    std::vector<TrackPass> passes;
    int maxTracks = 0, numTracks = 0, numGroups = 0;
    InstructionSet instructionSet = InstructionSet::best;

    // The elastic taps last computed for any track: tracks on one transport
    // usually write at the same fractional point, so one track's taps serve all.
    double sharedTapFrac = 2.0;
    float sharedTapWeights[ElasticWriteKernel::numTaps]{};
    Kernel recordKernel = nullptr, headKernel = nullptr, outputKernel = nullptr;
    TransportKernel transportKernel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeTrackBank)
};
