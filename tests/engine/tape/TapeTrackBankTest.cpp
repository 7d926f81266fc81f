#include "support/AllocationGuard.h"

#include "engine/tape/TapeTrackBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double rate = 48000.0;
using InstructionSet = TapeTrackBank::InstructionSet;

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (a)) == 0;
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
    float reverse = 1.0f;      // the tape's direction
    bool offGrid = false;      // tracks apart by fractions of a sample, so no two write alike
    double sampleRate = rate;  // other rates put the defect cells' edges between samples
    int settingsEvery = 1;     // blocks between changes of the settings: ramps rest in between
    double startSeconds = 0.3; // past 30 s the heads run on the defect map's later passes
    double standSeconds = 0.0; // the tape stands this long from 0.2 s on (see standsAt)
};

/** Where a Case's tape stands: speed and flutter 0, every input silent but
    track 20's, which goes on sounding. */
bool standsAt (const Case& c, int sample)
{
    return sample >= (int) (0.2 * rate) && sample < (int) ((0.2 + c.standSeconds) * rate);
}

constexpr int liveWhileStanding = 19;

/** A track as the tests want it: a tape of noise or blank, armed or not,
    defects of every kind under the heads, a seeded generator. */
void setUpTrack (TapeTrack& track, const Case& c, int k)
{
    if (c.unpreparedTrack && k == 5)
        return;

    track.prepare (c.sampleRate, c.startSeconds + 1.7);
    auto& tape = track.getTapeBuffer();
    juce::Random noise (100 + k);

    // Half the tracks hold sound, the others are blank tape.
    if (k % 2 == 0)
    {
        for (int s = 0; s < tape.getNumSamples(); ++s)
            tape.setSample (0, s, 0.5f * (noise.nextFloat() - 0.5f));

        track.setRecordedExtent (tape.getNumSamples() - 1);
    }

    track.setPositionSeconds (c.startSeconds + 0.05 * k + (c.offGrid ? 0.37 * k / rate : 0.0));
    track.setArmed (k % 4 != 3);

    auto& channel = track.getChannel();
    channel.setParameters (2.67f, 0.0f, 18000.0f - 500.0f * (float) k, k % 3 != 1);
    const auto stands = c.standSeconds > 0.0;
    channel.regenerateDefects (k % 2 == 0 && ! stands ? 0.4f : 0.0f);

    // Every kind of defect under the play heads' way; on a tape that stands,
    // just past where the play head comes to rest (cell 192 + 20 k).
    const int kinds[] = { TapeChannel::flutter, TapeChannel::crinkle, TapeChannel::drag,
                          TapeChannel::splice, TapeChannel::dropout };
    for (int i = 0; i < 5; ++i)
        channel.applyDefectStroke (stands ? 212 + 14 * i + 20 * k : 60 + 70 * i + 9 * k,
                                   stands ? 6 : 12, (k + i) % 8, kinds[i], 0.7f);

    channel.setRandomSeed (4242 + k);
}

TapeTrack::Controls controlsFor (const Case& c, int k, int block)
{
    TapeTrack::Controls controls;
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
    EXPECT_TRUE (sameBits (a.getLastOutput(), b.getLastOutput()));
    EXPECT_TRUE (sameBits (a.getMeter(), b.getMeter()));
    EXPECT_TRUE (sameBits (a.getChannel().getMeter(), b.getChannel().getMeter()));
    EXPECT_TRUE (sameBits (a.getAux1Out(), b.getAux1Out()));
    EXPECT_TRUE (sameBits (a.getAux2Out(), b.getAux2Out()));
    EXPECT_EQ (a.getPositionSamples(), b.getPositionSamples());
    EXPECT_EQ (a.getRecordedExtent(), b.getRecordedExtent());
    EXPECT_EQ (a.isDirty(), b.isDirty());

    const auto& tapeA = a.getTapeBuffer();
    const auto& tapeB = b.getTapeBuffer();
    ASSERT_EQ (tapeA.getNumSamples(), tapeB.getNumSamples());

    for (int s = 0; s < tapeA.getNumSamples(); ++s)
        if (! sameBits (tapeA.getSample (0, s), tapeB.getSample (0, s)))
        {
            ADD_FAILURE() << "tape differs first at sample " << s << ": " << tapeA.getSample (0, s)
                          << " and " << tapeB.getSample (0, s);
            break;
        }
}

/** `count` tracks each with a bank of its own, run one sample at a time by
    TapeTrack::processSample, and `count` like them in the lanes of one bank. */
struct TrackPair
{
    TrackPair (int count, const Case& c) : bank (count + 3)
    {
        for (int k = 0; k < count; ++k)
        {
            alone.push_back (std::make_unique<TapeTrack>());
            banked.push_back (std::make_unique<TapeTrack> (bank, k));
            setUpTrack (*alone.back(), c, k);
            setUpTrack (*banked.back(), c, k);
        }
    }

    TapeTrackBank bank;
    std::vector<std::unique_ptr<TapeTrack>> alone, banked;
};

/** Runs the same blocks both ways and compares every sample of every track, bit for bit. */
void runBoth (const Case& c, int count, InstructionSet set)
{
    TrackPair pair (count, c);
    ASSERT_TRUE (pair.bank.setInstructionSet (set));

    std::vector<float> inputs ((size_t) pair.bank.getNumLanes()),
        outputs ((size_t) pair.bank.getNumLanes());
    juce::Random blockSizes (99);
    int sample = 0, mismatches = 0;
    const auto direction = (double) c.reverse;

    for (int block = 0; sample < (int) (1.0 * rate); ++block)
    {
        const auto blockSize = block % 4 == 0 ? 1 : 1 + blockSizes.nextInt (700);

        for (int k = 0; k < count; ++k)
        {
            setBlock (*pair.alone[(size_t) k], c, k, block);
            setBlock (*pair.banked[(size_t) k], c, k, block);
            pair.bank.setControls (k, controlsFor (c, k, block));
        }

        // A brush stroke between blocks reaches both.
        if (block == 5)
            for (auto* tracks : { &pair.alone, &pair.banked })
                for (auto& t : *tracks)
                    if (t->getChannel().getCellCount() > 0)
                        t->getChannel().applyDefectStroke (330, 40, 3, TapeChannel::flutter, 0.9f);

        pair.bank.beginBlock();

        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            const auto t = (double) sample / rate;
            const auto stands = standsAt (c, sample);
            const auto speed =
                stands ? 0.0
                       : direction * (c.wow ? 1.0 + 0.0004 * std::sin (2.0 * pi * 0.7 * t) : 1.0);
            const auto offset = c.wow && ! stands ? 0.3 * std::sin (2.0 * pi * 28.0 * t) : 0.0;
            const auto input = [stands, sample] (int k)
            { return stands && k != liveWhileStanding ? 0.0f : inputFor (k, sample); };

            for (int k = 0; k < count; ++k)
                inputs[(size_t) k] = input (k);

            pair.bank.processSample (inputs.data(), offset, speed, outputs.data());

            for (int k = 0; k < count; ++k)
            {
                const auto expected = pair.alone[(size_t) k]->processSample (
                    input (k), offset, speed, controlsFor (c, k, block));

                if (! sameBits (outputs[(size_t) k], expected) && ++mismatches <= 5)
                    ADD_FAILURE() << "track " << k << " sample " << sample << ": bank "
                                  << outputs[(size_t) k] << ", alone " << expected;
            }
        }

        pair.bank.endBlock();
    }

    EXPECT_EQ (mismatches, 0);

    for (int k = 0; k < count; ++k)
    {
        SCOPED_TRACE (k);
        expectSameTracks (*pair.alone[(size_t) k], *pair.banked[(size_t) k]);
    }

    // After the block the tracks of the bank carry on alone exactly as the others.
    TapeTrack::Controls plain;
    plain.headGapMs = 20.0f;
    plain.monitorMode = 1;

    for (int i = 0; i < 2000; ++i)
        for (int k = 0; k < count; ++k)
        {
            const auto in = inputFor (k, sample + i);
            const auto a = pair.alone[(size_t) k]->processSample (in, 0.0, 1.0, plain);
            const auto b = pair.banked[(size_t) k]->processSample (in, 0.0, 1.0, plain);

            if (! sameBits (a, b) && ++mismatches <= 5)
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
    // The heads come to rest over sound, blank tape and defects, and move on:
    // what runs on meanwhile (the noise generators, the weave, the flutter
    // clock, the filters ringing out) is heard on the way.
    { "StandStillThenPlayOn", false, true, true, false, false, false, 0, 2, false, 1.0f, false,
      rate, 1000, 0.3, 0.6 },
};

/** The sets this build and processor have: the tests run each. */
std::vector<InstructionSet> builtSets()
{
    std::vector<InstructionSet> sets;
    const auto available = TapeKernels::available();

    for (auto set : { InstructionSet::baseline, InstructionSet::avx2, InstructionSet::avx512 })
        if (available[(size_t) set])
            sets.push_back (set);

    return sets;
}

const char* nameOf (InstructionSet set)
{
    return set == InstructionSet::avx512 ? "avx512"
           : set == InstructionSet::avx2 ? "avx2"
                                         : "baseline";
}
} // namespace

TEST (TapeTrackBank, GivesEveryTrackWhatItsOwnStepGives)
{
    // Eleven tracks run as one unit of sixteen lanes; with a track that has no
    // tape the group runs its lanes one by one and its upper half as eight.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        runBoth (c, 11, TapeKernels::best());
    }
}

/** One instruction set and one track count: each pair is its own test, so the
    slow sanitised runs of this table spread over the test runner's jobs. */
class TapeTrackBankUnits : public testing::TestWithParam<std::tuple<InstructionSet, int>>
{
};

TEST_P (TapeTrackBankUnits, GiveTheSameNumbersAsTheTracksAlone)
{
    const auto [set, tracks] = GetParam();

    for (const auto& c : { cases[0], cases[2], cases[3], cases[10], cases[13], cases[15] })
    {
        SCOPED_TRACE (c.name);
        runBoth (c, tracks, set);
    }
}

// 24 tracks run as sixteen and eight lanes, 19 as sixteen and three single
// lanes, 5 as eight, 1 as a single lane.
INSTANTIATE_TEST_SUITE_P (EveryInstructionSet, TapeTrackBankUnits,
                          testing::Combine (testing::ValuesIn (builtSets()),
                                            testing::Values (24, 19, 5, 1)),
                          [] (const testing::TestParamInfo<TapeTrackBankUnits::ParamType>& shape)
                          {
                              return std::string (nameOf (std::get<0> (shape.param))) + "_"
                                     + std::to_string (std::get<1> (shape.param)) + "_tracks";
                          });

TEST (TapeTrackBank, BouncedTracksRunInTrackOrder)
{
    // Lane 1 hears lane 4 and lane 3 hears lane 5, both later: their previous
    // samples. Lane 2 hears lane 0 and lane 5 hears lane 3, both earlier:
    // their samples of the same instant.
    struct Feed
    {
        int lane, source;
        float gain;
    };

    const Feed feeds[] = { { 1, 4, 0.5f }, { 2, 0, 0.8f }, { 3, 5, 0.7f }, { 5, 3, 0.6f } };
    const int order[] = { 0, 1, 2, 3, 4, 5 };
    const Case c{ "Bounce", true };
    TrackPair pair (6, c);
    std::vector<float> inputs ((size_t) pair.bank.getNumLanes()),
        outputs ((size_t) pair.bank.getNumLanes());
    std::vector<float> last (6, 0.0f);
    int mismatches = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (int k = 0; k < 6; ++k)
        {
            setBlock (*pair.alone[(size_t) k], c, k, block);
            setBlock (*pair.banked[(size_t) k], c, k, block);
            pair.bank.setControls (k, controlsFor (c, k, block));
            pair.bank.setBounce (k, -1, 0.0f);
        }

        for (const auto& f : feeds)
            pair.bank.setBounce (f.lane, f.source, f.gain);

        pair.bank.beginBlock();

        for (int i = 0; i < 64; ++i)
        {
            const auto sample = block * 64 + i;

            for (int k = 0; k < 6; ++k)
                inputs[(size_t) k] = inputFor (k, sample);

            pair.bank.processSample (inputs.data(), 0.0, 1.0, outputs.data());

            for (int k : order)
            {
                auto in = inputFor (k, sample);

                for (const auto& f : feeds)
                    if (f.lane == k)
                        in = last[(size_t) f.source] * f.gain;

                last[(size_t) k] =
                    pair.alone[(size_t) k]->processSample (in, 0.0, 1.0, controlsFor (c, k, block));

                if (! sameBits (outputs[(size_t) k], last[(size_t) k]) && ++mismatches <= 5)
                    ADD_FAILURE() << "track " << k << " sample " << sample << ": bank "
                                  << outputs[(size_t) k] << ", alone " << last[(size_t) k];

                // The bank hands the bounced input back in its place in the row.
                if (! sameBits (inputs[(size_t) k], in) && ++mismatches <= 5)
                    ADD_FAILURE() << "input of track " << k << " sample " << sample;
            }
        }

        pair.bank.endBlock();
    }

    EXPECT_EQ (mismatches, 0);
}

TEST (TapeTrackBank, LanesWithoutTapeOrTrackPassOrIgnoreTheirInput)
{
    TapeTrackBank bank (20);
    const Case c{ "Play" };
    TapeTrack prepared (bank, 0), unprepared (bank, 1), lone (bank, 17);
    setUpTrack (prepared, c, 0);
    setUpTrack (lone, c, 2);

    std::vector<float> inputs ((size_t) bank.getNumLanes(), 0.25f),
        outputs ((size_t) bank.getNumLanes(), 9.0f);
    inputs[1] = -0.75f;
    inputs[17] = std::numeric_limits<float>::quiet_NaN();
    bank.beginBlock();
    bank.processSample (inputs.data(), 0.0, 1.0, outputs.data());
    bank.endBlock();

    EXPECT_EQ (outputs[1], -0.75f); // no tape: the input passes
    EXPECT_EQ (outputs[2], 9.0f);   // no track: untouched
    EXPECT_EQ (outputs[16], 9.0f);
    EXPECT_TRUE (std::isfinite (outputs[0]));
    EXPECT_TRUE (std::isfinite (outputs[17]));
}

TEST (TapeTrackBank, ProcessesWithoutAllocating)
{
    const Case c{ "Record", true };
    TapeTrackBank bank (25);
    std::vector<std::unique_ptr<TapeTrack>> tracks;

    for (int k = 0; k < 25; ++k)
    {
        tracks.push_back (std::make_unique<TapeTrack> (bank, k));
        setUpTrack (*tracks.back(), c, k);
    }

    std::vector<float> inputs ((size_t) bank.getNumLanes(), 0.1f),
        outputs ((size_t) bank.getNumLanes());
    AllocationGuard guard;

    for (int block = 0; block < 4; ++block)
    {
        for (int k = 0; k < 25; ++k)
        {
            setBlock (*tracks[(size_t) k], c, k, block);
            bank.setControls (k, controlsFor (c, k, block));
            bank.setBounce (k, block == 2 && k == 3 ? 7 : -1, 0.5f);
        }

        bank.beginBlock();

        for (int i = 0; i < 64; ++i)
            bank.processSample (inputs.data(), 0.0, 1.0, outputs.data());

        bank.endBlock();
    }

    EXPECT_EQ (guard.count(), 0u);

    for (int k = 0; k < 25; ++k)
        EXPECT_TRUE (std::isfinite (outputs[(size_t) k]));
}

TEST (TapeTrackBank, OnlyAWriteMarksTheTapeAsHoldingSound)
{
    TapeTrackBank bank (2);
    TapeTrack playing (bank, 0), recording (bank, 1);

    for (auto* track : { &playing, &recording })
    {
        track->prepare (rate, 2.0);
        track->setArmed (true);
        track->setPositionSeconds (0.5);
    }

    std::vector<float> inputs ((size_t) bank.getNumLanes(), 0.5f),
        outputs ((size_t) bank.getNumLanes());
    TapeTrack::Controls play, record;
    play.monitorMode = 1;
    record.recordEnable = true;

    for (int block = 0; block < 8; ++block)
    {
        bank.setControls (0, play);
        bank.setControls (1, record);
        bank.beginBlock();

        for (int i = 0; i < 256; ++i)
            bank.processSample (inputs.data(), 0.0, 1.0, outputs.data());

        bank.endBlock();
    }

    EXPECT_TRUE (playing.getTapeBuffer().hasBeenCleared());
    EXPECT_FALSE (playing.isDirty());
    EXPECT_FALSE (recording.getTapeBuffer().hasBeenCleared());
    EXPECT_TRUE (recording.isDirty());
}
