/*
 * Tests the transport in two ways. The first fixture gives the engine a rate and two 60 s tapes
 * without a full preparation, then cuts the loop region and compares samples, defects, positions
 * and flags with values worked out by hand. The second prepares everything and lets the audio
 * callback move the tape, to see where automatic punching records and where a return to zero ends.
 */
#include "support/EngineFixture.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr double tapeSeconds = 60.0;

using State = Transport::State;

/** An engine with two short tracks at 48 kHz: the loop cut across the tracks,
    the click, the zero mark and the loop. */
class BrevoxaAudioProcessorTransport : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Sets the rate and block size alone, without preparing the engine for playback.
        engine->setRateAndBufferSizeDetails (rate, 256);
        engine->createTapeTracks (2);

        for (int t = 0; t < 2; ++t)
            track (t).prepare (rate, tapeSeconds);
    }

    TapeTrack& track (int index) { return *engine->getTapeTrack (index); }
    // The first track stands for the whole machine, as moveTo() places the tracks together.
    double position() { return track (0).getPositionSeconds(); }

    void moveTo (double seconds)
    {
        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            track (t).setPositionSeconds (seconds);
    }
};
} // namespace

TEST_F (BrevoxaAudioProcessorTransport, CutRemovesTheLoopRegionFromEveryTrack)
{
    constexpr int cut = 96000; // 10 s to 12 s at 48 kHz
    // 60 s at 48 kHz is 2,880,000 samples.
    const auto length = track (0).getTapeBuffer().getNumSamples();

    for (int t = 0; t < 2; ++t)
    {
        auto* samples = track (t).getTapeBuffer().getWritePointer (0);
        // The added 1 keeps zero out of the pattern, so a zero after the cut can only be cleared
        // tape. The pattern repeats every 100,000 samples, not a divisor of the 96,000 removed, so
        // an unmoved tape is noticed.
        for (int i = 0; i < length; ++i)
            samples[i] = (float) (i % 100000) + 1.0f;

        // Emptied first, so the two cells set below are the only defects to follow.
        track (t).getChannel().clearDefects();
        // There are 400 cells to the second, so the 2 s cut moves a defect by 800 cells.
        track (t).getChannel().getDefectCell (4900).set (3, 0.5f); // 12.25 s
        track (t).getChannel().getDefectCell (11999).set (0, 0.7f);
        // Cleared after the writing, so that a set flag later on can come from the cut alone.
        track (t).setDirty (false);
    }

    engine->setLoopPoints (10.0, 12.0, true);
    // Placed behind the region, so the position has to move back by the 2 s removed, from 30 to
    // 28.
    moveTo (30.0);

    // The cut returns the start of the region in seconds.
    EXPECT_EQ (engine->cutLoopRegion(), 10.0);

    for (int t = 0; t < 2; ++t)
    {
        SCOPED_TRACE (t);
        const auto* samples = track (t).getTapeBuffer().getReadPointer (0);
        // The first sample of the region now holds what lay at its end: 576,000 gives 76,001,
        // where 80,001 stood before.
        EXPECT_EQ (samples[480000], (float) ((480000 + cut) % 100000) + 1.0f);
        // The last sample that was moved, followed by the first of the 96,000 cleared at the end
        // of the tape.
        EXPECT_EQ (samples[length - cut - 1], (float) ((length - 1) % 100000) + 1.0f);
        EXPECT_EQ (samples[length - cut], 0.0f);
        EXPECT_EQ (samples[length - 1], 0.0f);
        EXPECT_TRUE (track (t).isDirty());

        const auto& channel = track (t).getChannel();
        EXPECT_EQ (channel.getDefectCell (4100).get (3), 0.5f) << "defects move 800 cells back";
        EXPECT_EQ (channel.getDefectCell (4900).get (3), 0.0f);
        EXPECT_EQ (channel.getDefectCell (11199).get (0), 0.7f);
        EXPECT_EQ (channel.getDefectCell (11999).get (0), 0.0f) << "the tail of the map is cleared";
        EXPECT_DOUBLE_EQ (track (t).getPositionSeconds(), 28.0);
    }

    // The zero mark goes to where the tape now stands.
    EXPECT_DOUBLE_EQ (engine->getZeroOffset(), 28.0);
    // The region the loop points enclosed no longer exists, so the loop is switched off.
    EXPECT_FALSE (engine->isLoopActive());
}

TEST_F (BrevoxaAudioProcessorTransport, PlayingLeavesABlankTapeBlankForTheCut)
{
    // Playing reads the tapes; only recording writes, and only a written tape
    // is moved by the cut and counts as changed.
    prepare();
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    run (48000);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);

    for (int t = 0; t < 2; ++t)
    {
        // JUCE keeps this as a flag, set by clearing and dropped as soon as a write pointer is
        // taken, whatever is written. Playback must therefore use read pointers.
        EXPECT_TRUE (track (t).getTapeBuffer().hasBeenCleared()) << t;
        EXPECT_FALSE (track (t).isDirty()) << t;
    }

    engine->setLoopPoints (10.0, 12.0, true);
    moveTo (30.0);
    engine->cutLoopRegion();

    for (int t = 0; t < 2; ++t)
        EXPECT_FALSE (track (t).isDirty()) << "a blank tape needs no save: track " << t;
}

TEST_F (BrevoxaAudioProcessorTransport, CutOfAnEmptyOrWholeTapeRegionChangesNothing)
{
    // The first region ends before it starts. The second spans the whole 60 s tape and a second
    // more.
    for (const auto& [start, end] :
         { std::pair{ 12.0, 10.0 }, std::pair{ 0.0, tapeSeconds + 1.0 } })
    {
        engine->setLoopPoints (start, end, true);
        moveTo (30.0);
        // The start is returned even when nothing was cut, so the return value does not tell
        // whether a cut took place.
        EXPECT_EQ (engine->cutLoopRegion(), start);
        EXPECT_EQ (position(), 30.0);
        EXPECT_TRUE (engine->isLoopActive());
        // A refused cut must not leave the processing suspended.
        EXPECT_FALSE (engine->isSuspended());
    }
}

namespace
{
/** The transport driven by the real audio callback and reel mechanics. */
class BrevoxaAudioProcessorTransportInTheCallback : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (1);
        engine->getTapeTrack (0)->prepare (rate, 20.0);

        for (auto [id, value] : { std::pair{ "DISABLE_SFX", 1.0f },
                                  std::pair{ "DISABLE_NOISE", 1.0f }, std::pair{ "NOISE", 0.0f } })
        {
            auto* parameter = engine->parameters.getParameter (id);
            // The parameter takes a value from 0 to 1, so the plain value is converted through its
            // range first.
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        prepare();
    }

    // Peak of the first channel between two times, which must lie on the tape.
    float peakOfTape (double fromSeconds, double toSeconds)
    {
        const auto& tape = engine->getTapeTrack (0)->getTapeBuffer();
        const auto from = (int) (fromSeconds * rate);
        return tape.getMagnitude (0, from, (int) (toSeconds * rate) - from);
    }
};
} // namespace

TEST_F (BrevoxaAudioProcessorTransportInTheCallback, AutoPunchRecordsOnlyBetweenTheLoopPoints)
{
    auto* autoPunch = engine->parameters.getParameter ("AUTO_PUNCH");
    autoPunch->setValueNotifyingHost (1.0f);
    auto* crossfade = engine->parameters.getParameter ("PUNCH_XFADE_MS");
    crossfade->setValueNotifyingHost (crossfade->convertTo0to1 (5.0f));
    engine->getTapeTrack (0)->setArmed (true);
    // The loop itself stays off; its points serve as the punch marks all the same.
    engine->setLoopPoints (1.0, 2.0, false);
    // Record is pressed before play, so the whole first second has to pass without touching the
    // tape.
    engine->recordButtonPressed();
    engine->setTransportState (State::playing);

    run ((int) (3.0 * rate), [] (int channel, int i)
         { return channel == 0 ? 0.5f * std::sin (0.05f * (float) i) : 0.0f; });

    // Margins of a block, the head gap and the 5 ms punch crossfade, which
    // runs on past the punch-out.
    EXPECT_EQ (peakOfTape (0.0, 0.98), 0.0f);
    EXPECT_GT (peakOfTape (1.02, 1.98), 0.1f);
    EXPECT_EQ (peakOfTape (2.02, 3.5), 0.0f);
    EXPECT_EQ (engine->getTransportState(), State::playing);
    // The punch-out ends the recording and takes back the record request, while the tape plays on.
    EXPECT_FALSE (engine->isRecordReady());
}

TEST_F (BrevoxaAudioProcessorTransportInTheCallback, ReturnToZeroArrivesOnTheMark)
{
    engine->getTapeTrack (0)->setPositionSeconds (15.0);
    engine->setZeroOffset (3.0);
    engine->returnToZero();

    // Goes block by block to stop soon after the arrival. The limit of 2000 blocks ends the loop
    // if the mark is never reached.
    for (int block = 0; block < 2000 && engine->isLocatingToZero(); ++block)
        run (shape.blockSize);

    EXPECT_FALSE (engine->isLocatingToZero());
    EXPECT_EQ (engine->getTransportState(), State::stopped);
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSeconds(), 3.0, 1.0 / rate)
        << "within a sample";

    // One more second of callbacks would show the reels coasting past the mark.
    run ((int) rate);
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSeconds(), 3.0, 1.0 / rate)
        << "and stays there";
}
