#include "support/AllocationGuard.h"

#include "engine/tape/TapeTrackBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;

// Built as here the bank gives the very same bits; the margin is for compilers
// that fuse multiply-adds in the tracks' own code.
constexpr float tolerance = 1.0e-5f;

bool near (float a, float b)
{
    return std::abs (a - b) <= tolerance;
}

/** What differs between runs; every track also differs from its neighbours. */
struct Case
{
    const char* name;
    bool record = false;
    bool elastic = true;
    bool wow = true;
    bool soundOnSound = false;
    bool punchDuck = false;
    bool loop = true;
    int calibration = 0;
    int format = 2;
    bool unpreparedTrack = false;
    float reverse = 1.0f;     // the tape's direction
    bool offGrid = false;     // tracks apart by fractions of a sample, so no two write alike
    double sampleRate = rate; // other rates put the defect cells' edges between samples
    int settingsEvery = 1; // blocks between changes of the settings; steady stretches run in lanes
    double startSeconds = 0.3; // past 30 s the heads run on the defect map's later passes
};

/** Two identical sets of tracks: one run by TapeTrack::processSample, one by the bank. */
struct TrackSet
{
    TrackSet (int count, const Case& c)
    {
        for (int k = 0; k < count; ++k)
        {
            auto track = std::make_unique<TapeTrack>();

            if (! (c.unpreparedTrack && k == 5))
            {
                track->prepare (c.sampleRate, c.startSeconds + 1.7);
                auto& tape = track->getTapeBuffer();
                juce::Random noise (100 + k);

                // Half the tracks hold sound, the others are blank tape.
                if (k % 2 == 0)
                {
                    for (int s = 0; s < tape.getNumSamples(); ++s)
                        tape.setSample (0, s, 0.5f * (noise.nextFloat() - 0.5f));

                    track->setRecordedExtent (tape.getNumSamples() - 1);
                }

                track->setPositionSeconds (c.startSeconds + 0.05 * k
                                           + (c.offGrid ? 0.37 * k / rate : 0.0));
                track->setArmed (k % 4 != 3);

                auto& channel = track->getChannel();
                channel.setParameters (2.67f, 0.0f, 18000.0f - 500.0f * (float) k, k % 3 != 1);
                channel.regenerateDefects (k % 2 == 0 ? 0.4f : 0.0f);

                // Every kind of defect under the play heads' way.
                const int kinds[] = { TapeChannel::flutter, TapeChannel::crinkle, TapeChannel::drag,
                                      TapeChannel::splice, TapeChannel::dropout };
                for (int i = 0; i < 5; ++i)
                    channel.applyDefectStroke (60 + 70 * i + 9 * k, 12, (k + i) % 8, kinds[i],
                                               0.7f);
            }

            track->getChannel().setRandomSeed (4242 + k);
            tracks.push_back (std::move (track));
        }
    }

    std::vector<std::unique_ptr<TapeTrack>> tracks;
};

TapeTrackBank::Controls controlsFor (const Case& c, int k, int block)
{
    TapeTrackBank::Controls controls;
    controls.headGapMs = block < 3 ? 50.0f + 10.0f * (float) k : 20.0f;
    controls.recordEnable = c.record;
    controls.monitorMode = (k + block / (4 * c.settingsEvery)) % 3 == 0 ? 0 : 1;
    controls.recordOffset = k % 2 == 0 ? 64 : 0;
    controls.tapeOnly = k % 5 == 2;
    controls.elastic = c.elastic;
    controls.eqPreTape = k % 3 == 0;
    controls.soundOnSound = c.soundOnSound;
    controls.punchDuck = c.punchDuck;
    return controls;
}

/** The per-block settings the audio callback gives, some moving between blocks. */
void setBlock (TapeTrack& track, const Case& c, int k, int blockIndex)
{
    if (track.getTapeBuffer().getNumSamples() == 0)
        return;

    const auto block = blockIndex / c.settingsEvery;

    auto& channel = track.getChannel();
    channel.setParameters (2.67f, 0.0f, 16000.0f + 100.0f * (float) block, k % 3 != 1);
    channel.setCalibration (block < 6 ? c.calibration : (c.calibration + 1) % 3);
    channel.setLowCut (k % 2 == 0 ? 60.0f : 40.0f);
    channel.setTapeFormat (block < 8 ? c.format : (c.format + k) % 4);
    track.setOutputGain (block % 5 == 4 ? 0.5f : 1.0f);
    track.setGains (1.0f + 0.1f * (float) k, 0.2f, 0.1f * (float) (k % 3));
    const auto eq = k % 4 == 1 ? 1.0f + 0.05f * (float) block : 1.0f;
    track.setStripEq (track.getSampleRate(), eq, k % 4 == 2 ? 2.0f : 1.0f,
                      1000.0f + 50.0f * (float) k, 1.0f / eq);
    track.setLoop (c.startSeconds - 0.1, c.startSeconds + 0.6, c.loop);
    track.setRecordRamp (c.punchDuck, k % 2 == 0, 10.0f);
    track.setDrive (block % 3 == 0 ? 1.5f : 2.0f);
}

float inputFor (int k, int sample)
{
    const auto t = (double) sample / rate;
    return (float) (0.3 * std::sin (2.0 * pi * (110.0 + 37.0 * k) * t))
           + 0.01f * (float) ((sample * 7919 + k * 104729) % 2001 - 1000) / 1000.0f;
}

void expectSameTracks (const TapeTrack& a, const TapeTrack& b)
{
    EXPECT_NEAR (a.getLastOutput(), b.getLastOutput(), tolerance);
    EXPECT_NEAR (a.getMeter(), b.getMeter(), tolerance);
    EXPECT_NEAR (a.getChannel().getMeter(), b.getChannel().getMeter(), tolerance);
    EXPECT_NEAR (a.getAux1Out(), b.getAux1Out(), tolerance);
    EXPECT_NEAR (a.getAux2Out(), b.getAux2Out(), tolerance);
    EXPECT_EQ (a.getPositionSamples(), b.getPositionSamples());
    EXPECT_EQ (a.getRecordedExtent(), b.getRecordedExtent());
    EXPECT_EQ (a.isDirty(), b.isDirty());

    const auto& tapeA = a.getTapeBuffer();
    const auto& tapeB = b.getTapeBuffer();
    ASSERT_EQ (tapeA.getNumSamples(), tapeB.getNumSamples());

    for (int s = 0; s < tapeA.getNumSamples(); ++s)
        if (! near (tapeA.getSample (0, s), tapeB.getSample (0, s)))
        {
            ADD_FAILURE() << "tape differs first at sample " << s << ": " << tapeA.getSample (0, s)
                          << " and " << tapeB.getSample (0, s);
            break;
        }
}

/** Runs the same blocks through both sets and compares every sample of every track. */
void runBoth (const Case& c, int count, TapeTrackBank::InstructionSet set)
{
    TrackSet reference (count, c), banked (count, c);
    TapeTrackBank bank;
    bank.setInstructionSet (set);
    bank.prepare (count + 3);
    std::vector<TapeTrack*> pointers;

    for (auto& t : banked.tracks)
        pointers.push_back (t.get());

    bank.setTracks (pointers.data(), count);
    ASSERT_EQ (bank.getNumTracks(), count);

    std::vector<float> inputs ((size_t) count), outputs ((size_t) count);
    juce::Random blockSizes (99);
    int sample = 0, mismatches = 0;
    const auto direction = (double) c.reverse;

    for (int block = 0; sample < (int) (1.0 * rate); ++block)
    {
        const auto blockSize = block % 4 == 0 ? 1 : 1 + blockSizes.nextInt (700);

        for (int k = 0; k < count; ++k)
        {
            setBlock (*reference.tracks[(size_t) k], c, k, block);
            setBlock (*banked.tracks[(size_t) k], c, k, block);
            bank.setControls (k, controlsFor (c, k, block));
        }

        // A brush stroke between blocks reaches both sets.
        if (block == 5)
            for (auto* both : { &reference, &banked })
                for (auto& t : both->tracks)
                    if (t->getChannel().getCellCount() > 0)
                        t->getChannel().applyDefectStroke (330, 40, 3, TapeChannel::flutter, 0.9f);

        bank.beginBlock();

        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const auto t = (double) sample / rate;
            const auto speed =
                direction * (c.wow ? 1.0 + 0.0004 * std::sin (2.0 * pi * 0.7 * t) : 1.0);
            const auto offset = c.wow ? 0.3 * std::sin (2.0 * pi * 28.0 * t) : 0.0;

            for (int k = 0; k < count; ++k)
                inputs[(size_t) k] = inputFor (k, sample);

            bank.processSample (inputs.data(), offset, speed, outputs.data());

            for (int k = 0; k < count; ++k)
            {
                const auto controls = controlsFor (c, k, block);
                const auto expected = reference.tracks[(size_t) k]->processSample (
                    inputs[(size_t) k], offset, speed, controls.headGapMs, controls.recordEnable,
                    controls.monitorMode, controls.recordOffset, controls.tapeOnly,
                    controls.elastic, controls.eqPreTape, controls.soundOnSound,
                    controls.punchDuck);

                if (! near (outputs[(size_t) k], expected) && ++mismatches <= 5)
                    ADD_FAILURE() << "track " << k << " sample " << sample << ": bank "
                                  << outputs[(size_t) k] << ", track " << expected;
            }
        }

        bank.endBlock();
    }

    EXPECT_EQ (mismatches, 0);

    for (int k = 0; k < count; ++k)
    {
        SCOPED_TRACE (k);
        expectSameTracks (*reference.tracks[(size_t) k], *banked.tracks[(size_t) k]);
    }

    // After the block the tracks carry on alone exactly as the reference does.
    for (int i = 0; i < 2000; ++i)
        for (int k = 0; k < count; ++k)
        {
            const auto in = inputFor (k, sample + i);
            const auto a = reference.tracks[(size_t) k]->processSample (
                in, 0.0, 1.0, 20.0f, false, 1, 0, false, true, false, false, false);
            const auto b = banked.tracks[(size_t) k]->processSample (
                in, 0.0, 1.0, 20.0f, false, 1, 0, false, true, false, false, false);

            if (! near (a, b) && ++mismatches <= 5)
                ADD_FAILURE() << "after the bank, track " << k << " sample " << i << ": " << b
                              << " instead of " << a;
        }
}

const Case cases[] = {
    { "Play" },
    { "PlaySteadyVintageCassette", false, true, false, false, false, true, 2, 3 },
    { "RecordElastic", true },
    { "RecordPlainPunch", true, false, true, false, true },
    { "RecordSoundOnSound", true, true, true, true, true, false, 1, 0 },
    { "ReverseWithUnpreparedTrack", false, true, true, false, false, false, 1, 1, true, -1.0f },
    { "RecordReverse", true, true, true, false, false, true, 0, 2, false, -1.0f },
    { "RecordElasticOffGrid", true, true, true, false, false, true, 0, 2, false, 1.0f, true },
    { "PlayAt44100", false, true, true, false, false, true, 0, 2, false, 1.0f, true, 44100.0 },
    { "ReverseAt88200", false, true, true, false, false, false, 1, 1, false, -1.0f, true, 88200.0 },
    { "PlaySteadyStretches", false, true, true, false, false, true, 0, 2, false, 1.0f, false, rate,
      40 },
    { "ReversePastTheStartSteady", false, true, true, false, false, false, 1, 1, true, -1.0f, true,
      rate, 40 },
    { "WindPastTheEndSteadyAt44100", false, true, false, false, true, false, 2, 3, false, 1.6f,
      true, 44100.0, 40 },
    { "LoopAcrossTheDefectMapsEnd", false, true, true, false, false, true, 0, 2, false, 1.0f, true,
      22050.0, 40, 29.7 },
    { "RecordPastTheDefectMapsEnd", true, true, true, false, false, false, 1, 1, false, 1.0f, true,
      22050.0, 1, 29.9 },
};
} // namespace

TEST (TapeTrackBank, GivesEveryTrackWhatItsOwnStepGives)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        runBoth (c, 11, TapeTrackBank::InstructionSet::best);
    }
}

TEST (TapeTrackBank, PlainSse2LanesGiveTheSameNumbers)
{
    for (const auto& c : { cases[0], cases[2], cases[5], cases[10], cases[12], cases[13] })
    {
        SCOPED_TRACE (c.name);
        runBoth (c, 9, TapeTrackBank::InstructionSet::baseline);
    }
}

TEST (TapeTrackBank, Avx2LanesGiveTheSameNumbers)
{
    // On a processor with AVX-512 the bank's best code is not the AVX2 code.
    if (! __builtin_cpu_supports ("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";

    for (const auto& c : { cases[0], cases[3], cases[10], cases[11], cases[13] })
    {
        SCOPED_TRACE (c.name);
        runBoth (c, 9, TapeTrackBank::InstructionSet::avx2);
    }
}

TEST (TapeTrackBank, ProcessesWithoutAllocating)
{
    const Case c{ "Record", true };
    TrackSet set (24, c);
    TapeTrackBank bank;
    bank.prepare (24);
    std::vector<TapeTrack*> pointers;

    for (auto& t : set.tracks)
        pointers.push_back (t.get());

    std::vector<float> inputs (24, 0.1f), outputs (24, 0.0f);
    AllocationGuard guard;
    bank.setTracks (pointers.data(), 24);

    for (int block = 0; block < 4; ++block)
    {
        for (int k = 0; k < 24; ++k)
            bank.setControls (k, controlsFor (c, k, block));

        bank.beginBlock();

        for (int i = 0; i < 64; ++i)
            bank.processSample (inputs.data(), 0.0, 1.0, outputs.data());

        bank.endBlock();
    }

    EXPECT_EQ (guard.count(), 0u);

    for (auto y : outputs)
        EXPECT_TRUE (std::isfinite (y));
}

TEST (TapeTrackBank, MissingTracksPassTheirInputAndExtraOnesAreIgnored)
{
    const Case c{ "Play" };
    TrackSet set (4, c);
    TapeTrackBank bank;
    bank.prepare (3);
    TapeTrack* pointers[] = { set.tracks[0].get(), nullptr, set.tracks[1].get(),
                              set.tracks[2].get() };
    bank.setTracks (pointers, 4);
    ASSERT_EQ (bank.getNumTracks(), 3);

    const float inputs[] = { 0.25f, 0.5f, -0.75f, 0.0f };
    float outputs[] = { 0.0f, 0.0f, 0.0f, 9.0f };
    bank.beginBlock();
    bank.processSample (inputs, 0.0, 1.0, outputs);
    bank.endBlock();
    EXPECT_EQ (outputs[1], 0.5f);
    EXPECT_EQ (outputs[3], 9.0f);
}
