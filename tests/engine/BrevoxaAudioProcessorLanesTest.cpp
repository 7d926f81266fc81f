/*
 * Checks swapping two tape tracks and erasing one. Tracks are dressed with values derived from a
 * seed, copied into snapshots before the operation and compared afterwards: one snapshot holds
 * what must travel with the track's contents, the other what must stay at its position. Two
 * further tests hold the tape's save lock on another thread and check that a swap or an erase does
 * not touch the buffers until it is released. Swapped and erased tracks must end up marked dirty,
 * and the engine must not be left suspended.
 */
#include "support/EngineFixture.h"

#include <thread>
#include <vector>

namespace
{
// Each prefix is completed with the track number counted from 1, so index 0 reads "VOL_1".
const char* const stripFamilies[] = { "VOL_",         "PAN_",         "TRIM_",   "EQ_HIGH_",
                                      "EQ_MID_FREQ_", "EQ_MID_GAIN_", "EQ_LOW_", "AUX1_",
                                      "AUX2_",        "MUTE_",        "SOLO_",   "PHASE_",
                                      "MON_",         "EQ_PRE_" };

/** What a swap carries from one track to the other. */
struct Moved
{
    std::vector<float> audio;
    int extent = 0;
    // Kept in seconds, because the two tracks may run at different rates and the same tape time is
    // then a different sample number.
    double positionSeconds = 0.0;
    int input = 0, output = 0, pre = 0, mode = 0, group = 0;
    std::vector<float> curve, strip;
    bool named = false;
    juce::String name;
};

/** What a swap leaves in its place. */
struct Kept
{
    // The rate, the armed and touched flags and the defects belong to the position and must not
    // follow the audio.
    double rate = 0.0;
    bool armed = false, touched = false;
    float defect = 0.0f;
};
} // namespace

class BrevoxaAudioProcessorLanes : public EngineFixture
{
protected:
    /** Tracks of `seconds` at 44.1 kHz, then the device's preparation (which keeps
        that length and gives the lanes their points). */
    void prepareReel (int count, double seconds)
    {
        prepareTracks (count, seconds, { 44100.0, 256, 2, 2 });
    }

    Moved moved (int t)
    {
        Moved m;
        auto* track = engine->getTapeTrack (t);
        const auto& tape = track->getTapeBuffer();
        // A copy and not a reference: the buffer is live, and after the swap a reference would
        // compare the new contents with themselves.
        m.audio.assign (tape.getReadPointer (0), tape.getReadPointer (0) + tape.getNumSamples());
        m.extent = track->getRecordedExtent();
        m.positionSeconds = track->getPositionSeconds();
        m.input = engine->getConsole().inputSource[(size_t) t];
        m.output = engine->getConsole().outputMap[(size_t) t];
        m.pre = engine->getConsole().preMap[(size_t) t];
        m.mode = engine->getAutomationMode (t);
        m.group = engine->getLanes().laneGroup[(size_t) t];
        const auto* curve = engine->getLanes().getAutomationCurve (t);
        m.curve.assign (curve, curve + engine->getLanes().getAutomationLaneLength());
        for (auto* family : stripFamilies)
            m.strip.push_back (parameter (family + juce::String (t + 1)).getValue());
        // Names are addressed by track number, from 1, unlike the indices from 0 used above.
        m.named = engine->hasTrackName (t + 1);
        m.name = engine->getTrackName (t + 1);
        return m;
    }

    Kept kept (int t)
    {
        auto* track = engine->getTapeTrack (t);
        // Cell 40 is the one the swap test damages on its first track, so its value tells the two
        // channels apart.
        return { track->getSampleRate(), track->isArmed(),
                 engine->getLanes().laneTouched[(size_t) t].load(),
                 track->getChannel().getDefectCell (40).get (2) };
    }

    static void expectSame (const Moved& x, const Moved& y, int trackNumber)
    {
        SCOPED_TRACE ("moved item of track " + std::to_string (trackNumber));
        // Compared as a whole, so that a failure reports one line instead of printing samples.
        EXPECT_TRUE (x.audio == y.audio);
        EXPECT_EQ (x.extent, y.extent);
        // Allows a few units in the last place, for the rounding of a position that is converted
        // between seconds and samples.
        EXPECT_DOUBLE_EQ (x.positionSeconds, y.positionSeconds);
        EXPECT_EQ (x.input, y.input);
        EXPECT_EQ (x.output, y.output);
        EXPECT_EQ (x.pre, y.pre);
        EXPECT_EQ (x.mode, y.mode);
        EXPECT_EQ (x.group, y.group);
        EXPECT_TRUE (x.curve == y.curve);
        EXPECT_EQ (x.strip, y.strip);
        EXPECT_EQ (x.named, y.named);
        // An unnamed track shows its number, which rightly differs after a move, so names are
        // compared for named tracks only.
        if (x.named)
        {
            EXPECT_EQ (x.name, y.name);
        }
    }

    static void expectSame (const Kept& x, const Kept& y, int trackNumber)
    {
        SCOPED_TRACE ("kept item of track " + std::to_string (trackNumber));
        EXPECT_EQ (x.rate, y.rate);
        EXPECT_EQ (x.armed, y.armed);
        EXPECT_EQ (x.touched, y.touched);
        EXPECT_EQ (x.defect, y.defect);
    }

    /** Gives track t distinct audio, routing, lanes, strip values and name. */
    void dressTrack (int t, float seed, bool named)
    {
        auto* track = engine->getTapeTrack (t);
        auto& tape = track->getTapeBuffer();
        // The ramp adds at most about 0.05 over ten seconds, less than the 0.2 between the seeds
        // used, so samples of two tracks cannot be mistaken for each other.
        for (int i = 0; i < tape.getNumSamples(); i += 97)
            tape.setSample (0, i, seed + (float) i * 1.0e-7f);
        track->setRecordedExtent ((int) (seed * 100000.0f));
        track->setPositionSeconds (seed * 10.0);
        // Only a seed above 0.5 arms the track, and the touched flag follows the same rule. Seeds
        // 0.3 and 0.7 therefore give the swapped pair opposite flags, and a swap that carried them
        // along would be noticed.
        track->setArmed (seed > 0.5f);
        // Cleared so that a dirty flag seen later comes from the operation under test.
        track->setDirty (false);

        engine->getConsole().inputSource[(size_t) t] = (int) (seed * 100.0f);
        // One bit of the map: seed 0.3 gives 1 << 3 = 8 and seed 0.7 gives 1 << 7 = 128.
        engine->getConsole().outputMap[(size_t) t] = 1 << (int) (seed * 10.0f);
        engine->getConsole().preMap[(size_t) t] = (int) (seed * 10.0f);
        // Seeds 0.3, 0.5 and 0.7 give the modes 1, 2 and 3.
        engine->setAutomationMode (t, 1 + (int) (seed * 3.0f));
        engine->getLanes().laneGroup[(size_t) t] = (int) (seed * 12.0f);
        engine->getLanes().laneTouched[(size_t) t] = seed > 0.5f;

        auto* curve = engine->getLanes().getAutomationCurve (t);
        for (int i = 0; i < engine->getLanes().getAutomationLaneLength(); i += 1000)
            curve[i] = seed * (float) (i % 7) / 7.0f;

        int k = 0;
        // Each family gets its own value, 0.07 above the last and wrapped to stay within 0 to 1:
        // with seed 0.3 the twelfth is 1.07, stored as 0.07.
        for (auto* family : stripFamilies)
            parameter (family + juce::String (t + 1))
                .setValueNotifyingHost (std::fmod (seed + 0.07f * (float) k++, 1.0f));

        if (named)
            engine->setTrackName (t + 1, "Take " + juce::String (seed));
    }
};

//==============================================================================
TEST_F (BrevoxaAudioProcessorLanes, SwapMovesEveryTrackItemAndSwapsBack)
{
    prepareReel (8, 10.0);
    // The third track at another rate: the buffers keep their tape time.
    engine->getTapeTrack (2)->prepare (48000.0, 10.0);
    engine->getTapeTrack (0)->getChannel().applyDefectStroke (40, 2, 2, TapeChannel::dropout, 0.5f);

    dressTrack (0, 0.3f, true);
    dressTrack (1, 0.5f, true);
    dressTrack (2, 0.7f, false);

    // One insert on each of the three tracks and one without a track, to see which targets are
    // rewritten.
    for (const auto target : { 0, 2, 1, -1 })
    {
        auto insert = std::make_shared<BrevoxaAudioProcessor::InsertPlugin>();
        insert->targetTrack = target;
        engine->getSlots().trackInserts.push_back (insert);
    }

    const Moved before[] = { moved (0), moved (1), moved (2) };
    const Kept keptBefore[] = { kept (0), kept (1), kept (2) };
    ASSERT_EQ (before[0].audio.size(), 441000u);
    // If both channels held the same value here, the later check that defects stay in place would
    // prove nothing.
    ASSERT_NE (keptBefore[0].defect, keptBefore[2].defect);

    engine->swapTracks (0, 2);

    expectSame (moved (0), before[2], 1);
    expectSame (moved (2), before[0], 3);
    expectSame (moved (1), before[1], 2);
    for (int t = 0; t < 3; ++t)
        expectSame (kept (t), keptBefore[t], t + 1);

    // The seconds travel but the rate stays, so the sample position is worked out anew: 7 s at
    // 44100 Hz is 308700. The tolerance covers the seed being a float, as 0.7f times 10 falls
    // short of 7 by about 0.005 samples.
    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSamples(), 7.0 * 44100.0, 0.01);
    EXPECT_NEAR (engine->getTapeTrack (2)->getPositionSamples(), 3.0 * 48000.0, 0.01);
    EXPECT_EQ (engine->getTrackName (1), "Track 1"); // the unnamed track shows its new number
    EXPECT_EQ (engine->getTrackName (3), "Take 0.3");

    // Inserts follow their audio: target 0 becomes 2 and 2 becomes 0, while 1 and -1 stay.
    const int targetsAfter[] = { 2, 0, 1, -1 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (engine->getSlots().trackInserts[i]->targetTrack.load(), targetsAfter[i]);

    EXPECT_TRUE (engine->getTapeTrack (0)->isDirty());
    EXPECT_TRUE (engine->getTapeTrack (2)->isDirty());
    EXPECT_FALSE (engine->getTapeTrack (1)->isDirty());
    EXPECT_FALSE (engine->isSuspended());

    // The arguments are turned round as well, so their order must not matter to the result.
    engine->swapTracks (2, 0);

    for (int t = 0; t < 3; ++t)
    {
        expectSame (moved (t), before[t], t + 1);
        expectSame (kept (t), keptBefore[t], t + 1);
    }
    const int targetsBack[] = { 0, 2, 1, -1 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (engine->getSlots().trackInserts[i]->targetTrack.load(), targetsBack[i]);
}

TEST_F (BrevoxaAudioProcessorLanes, InvalidSwapsDoNothing)
{
    prepareReel (8, 1.0);
    dressTrack (0, 0.3f, true);
    dressTrack (7, 0.7f, true);
    const auto first = moved (0), last = moved (7);

    // The reel has eight tracks, indices 0 to 7, so these are a track with itself, a negative
    // index, the first index past the end on either side and one far beyond.
    for (const auto& pair : { std::pair{ 0, 0 }, { -1, 0 }, { 0, 8 }, { 8, 0 }, { 0, 24 } })
    {
        SCOPED_TRACE (std::to_string (pair.first) + " with " + std::to_string (pair.second));
        engine->swapTracks (pair.first, pair.second);
        expectSame (moved (0), first, 1);
        expectSame (moved (7), last, 8);
        EXPECT_FALSE (engine->getTapeTrack (0)->isDirty());
    }
}

TEST_F (BrevoxaAudioProcessorLanes, SwapWaitsForARunningSave)
{
    prepareReel (2, 1.0);
    engine->getTapeTrack (0)->getTapeBuffer().setSample (0, 5, 0.5f);

    juce::WaitableEvent saving, release;
    std::thread saver (
        [&]
        {
            // The lock lasts as long as this object, that is until the main thread signals release
            // and the lambda ends.
            const auto sl = engine->getTape().holdSaveLock();
            saving.signal();
            release.wait();
        });
    // Without this wait the swap could take the lock first and the test would show nothing.
    saving.wait();

    std::thread swapper ([&] { engine->swapTracks (0, 1); });
    juce::Thread::sleep (50);
    // Whatever the timing, the buffers cannot have moved while the save runs.
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 5), 0.5f);

    // The saver has to let go before the swapper is joined; joining the swapper first would wait
    // forever.
    release.signal();
    saver.join();
    swapper.join();
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 5), 0.5f);
}

TEST_F (BrevoxaAudioProcessorLanes, EraseSilencesOneTrackBehindTheSaveLock)
{
    prepareReel (3, 1.0);

    for (int t = 0; t < 3; ++t)
    {
        auto* track = engine->getTapeTrack (t);
        track->getTapeBuffer().setSample (0, 5, 0.5f);
        track->setRecordedExtent (100);
        track->setDirty (false);
    }

    juce::WaitableEvent saving, release;
    std::thread saver (
        [&]
        {
            const auto sl = engine->getTape().holdSaveLock();
            saving.signal();
            release.wait();
        });
    saving.wait();

    // Same arrangement as in the swap test: the lock is already held when the eraser starts, and
    // the pause gives it time to reach it.
    std::thread eraser ([&] { engine->eraseTrack (1); });
    juce::Thread::sleep (50);
    // Whatever the timing, the buffer cannot be cleared while the save copies it.
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 5), 0.5f);

    release.signal();
    saver.join();
    eraser.join();

    // Read only after both threads are joined, so the erase is complete.
    auto* erased = engine->getTapeTrack (1);
    EXPECT_EQ (erased->getTapeBuffer().getMagnitude (0, 0, erased->getTapeBuffer().getNumSamples()),
               0.0f);
    EXPECT_EQ (erased->getRecordedExtent(), 0);
    EXPECT_TRUE (erased->isDirty());
    EXPECT_FALSE (engine->isSuspended());

    for (int t : { 0, 2 })
    {
        EXPECT_EQ (engine->getTapeTrack (t)->getTapeBuffer().getSample (0, 5), 0.5f);
        EXPECT_FALSE (engine->getTapeTrack (t)->isDirty());
    }

    // Indices outside the reel's 0 to 2. Nothing is compared afterwards; the calls just have to
    // return.
    for (int t : { -1, 3, 24 })
        engine->eraseTrack (t); // nothing to erase
}
