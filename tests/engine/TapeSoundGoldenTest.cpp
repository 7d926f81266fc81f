// The tape's sound, pinned: fixed scenarios rendered through the whole engine
// and compared bit for bit with files under tests/data/golden. A change to the
// tape model, the transport or the mix that alters a single bit fails here; a
// change of sound that is meant renews the files (see GoldenAudio.h).

#include "support/EngineFixture.h"
#include "support/GoldenAudio.h"

#include <array>
#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr juce::int64 seed = 20261214;

/** A tape's content: a few partials and seeded noise, different for every track. */
void fillTape (TapeTrack& track, int trackIndex)
{
    auto& tape = track.getTapeBuffer();
    auto* samples = tape.getWritePointer (0);
    juce::Random noise (1000 + trackIndex);
    const auto f = 110.0 * (1.0 + 0.37 * trackIndex);

    for (int i = 0; i < tape.getNumSamples(); ++i)
    {
        const auto t = i / rate;
        samples[i] =
            (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * f * t)
                     + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.1 * f * t))
            + 0.05f * (noise.nextFloat() - 0.5f);
    }

    track.setRecordedExtent (tape.getNumSamples() - 1);
}

float testInput (int channel, int sample)
{
    const auto t = sample / rate;
    return (
        float) (0.4
                * std::sin (2.0 * juce::MathConstants<double>::pi * (330.0 + 220.0 * channel) * t));
}
} // namespace

class TapeSoundGolden : public EngineFixture
{
protected:
    /** A reel of `count` tracks of `seconds` each, filled, at 48 kHz, seeded. */
    void makeReel (int count, double seconds, DeviceShape device)
    {
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->createTapeTracks (count);

        // Tracks that already hold a tape keep its length through the preparation.
        for (int t = 0; t < count; ++t)
            engine->getTapeTrack (t)->prepare (rate, seconds);

        prepare (device);

        for (int t = 0; t < count; ++t)
            fillTape (*engine->getTapeTrack (t), t);

        engine->seedRandomGenerators (seed);
    }

    void place (double seconds)
    {
        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            engine->getTapeTrack (t)->setPositionSeconds (seconds);
    }

    /** Four tracks play from 2 s, stand for 8 s, are held by hand a quarter
        second, then play and record on track 2, with hiss, wow and flutter;
        track t hears input `inputs[t]` (-1 for silence), and with `defects`
        defects lie just past the play heads' resting place. Checks the end of
        the stop, the hold and the play against `name`, and track 2's take
        against `name`_take. */
    void playAndRecordAfterALongStop (const juce::String& name, std::array<int, 4> inputs,
                                      bool defects)
    {
        makeReel (4, 12.0, { rate, 256, 2, 2 });
        setParameter (*engine, "NOISE", 1.0f);
        setParameter (*engine, "WOW", 1.0f);
        setParameter (*engine, "FLUTTER", 0.6f);
        setParameter (*engine, "MON_1", 1.0f);
        setParameter (*engine, "MON_2", 1.0f);

        for (size_t t = 0; t < inputs.size(); ++t)
            engine->getConsole().inputSource[t] = inputs[t];

        engine->getTapeTrack (1)->setArmed (true);

        // The play head comes to rest near 2.7 s of tape, 200 ms behind the record head.
        const int kinds[] = { TapeChannel::flutter, TapeChannel::dropout, TapeChannel::crinkle };

        for (int k = 0; k < 3 && defects; ++k)
            engine->paintTapeDefect ((float) ((2.95 + 0.2 * k) / 30.0), 2 + k, kinds[k], 0.04f,
                                     0.6f);

        place (2.0);
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        render (1.0);
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        const auto stopped = render (8.0);
        const auto heldAt = engine->getTapeTrack (0)->getPositionSeconds();

        auto& transport = engine->getTransport();
        transport.shuttleSpeed = 0.0f;
        transport.handOnReel = true;
        engine->setTransportState (BrevoxaAudioProcessor::hand);
        const auto held = render (0.25);
        transport.handOnReel = false;
        engine->setTransportState (BrevoxaAudioProcessor::stopped);
        ASSERT_EQ (engine->getTapeTrack (0)->getPositionSeconds(), heldAt) << "the tape stood";

        engine->recordButtonPressed();
        engine->setTransportState (BrevoxaAudioProcessor::playing);
        const auto played = render (1.25);
        ASSERT_EQ (engine->getTransportState(), BrevoxaAudioProcessor::recording);

        // The last quarter second of the stop, the hold, then play and record.
        const auto tail = (int) (0.25 * rate);
        juce::AudioBuffer<float> out (2, tail + held.getNumSamples() + played.getNumSamples());

        for (int ch = 0; ch < 2; ++ch)
        {
            out.copyFrom (ch, 0, stopped, ch, stopped.getNumSamples() - tail, tail);
            out.copyFrom (ch, tail, held, ch, 0, held.getNumSamples());
            out.copyFrom (ch, tail + held.getNumSamples(), played, ch, 0, played.getNumSamples());
        }

        GoldenAudio::expectMatches (name, out, rate);

        // The new take on track 2, from where its record head stood.
        juce::AudioBuffer<float> take (1, (int) (1.4 * rate));
        take.copyFrom (0, 0, engine->getTapeTrack (1)->getTapeBuffer(), 0, (int) (heldAt * rate),
                       take.getNumSamples());
        GoldenAudio::expectMatches (name + "_take", take, rate);
    }

    /** Every device output of `seconds` of running, with the test input. */
    juce::AudioBuffer<float> render (double seconds)
    {
        return run ((int) (seconds * rate), testInput);
    }

    /** The tape of every track between two times, one channel per track. */
    juce::AudioBuffer<float> tapes (double fromSeconds, double toSeconds)
    {
        const auto from = (int) (fromSeconds * rate);
        const auto length = (int) ((toSeconds - fromSeconds) * rate);
        juce::AudioBuffer<float> result (engine->getNumTapeTracks(), length);

        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            result.copyFrom (t, 0, engine->getTapeTrack (t)->getTapeBuffer(), 0, from, length);

        return result;
    }
};

TEST_F (TapeSoundGolden, OneTrackPlayingAnOldWornTape)
{
    makeReel (1, 6.0, { rate, 256, 2, 2 });
    setParameter (*engine, "FORMAT", 3.0f); // cassette
    setParameter (*engine, "WOW", 2.5f);
    setParameter (*engine, "FLUTTER", 0.7f);
    setParameter (*engine, "NOISE", 1.0f);
    setParameter (*engine, "AGE", 0.8f);
    setParameter (*engine, "DEGRADE_ON", 1.0f);
    setParameter (*engine, "DEGRADE_RATE", 0.5f);
    setParameter (*engine, "CALIBRATION", 2.0f);
    setParameter (*engine, "MON_1", 1.0f);

    // Every kind of defect, painted where the head passes (the map is 30 s long).
    const int kinds[] = { TapeChannel::flutter, TapeChannel::crinkle, TapeChannel::drag,
                          TapeChannel::splice, TapeChannel::dropout };

    for (int k = 0; k < 5; ++k)
        engine->paintTapeDefect ((float) ((1.15 + 0.3 * k) / 30.0), k, kinds[k], 0.04f, 0.7f);

    place (1.0);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    GoldenAudio::expectMatches ("one_track_old_tape", render (2.0), rate);
}

TEST_F (TapeSoundGolden, AutoPunchRecordingWithElasticWriteAndCrossfade)
{
    makeReel (3, 4.0, { rate, 256, 2, 2 });
    setParameter (*engine, "WOW", 1.5f);
    setParameter (*engine, "FLUTTER", 0.4f);
    setParameter (*engine, "AUTO_PUNCH", 1.0f);
    setParameter (*engine, "PRE_ROLL", 1.0f);
    setParameter (*engine, "POST_ROLL", 1.0f);
    setParameter (*engine, "ROLL_TIME", 0.3f);
    setParameter (*engine, "PUNCH_XFADE", 1.0f);
    setParameter (*engine, "PUNCH_XFADE_MS", 20.0f);
    setParameter (*engine, "MON_1", 1.0f);
    setParameter (*engine, "MON_2", 1.0f);
    engine->getConsole().inputSource[2] = 1;
    engine->getTapeTrack (0)->setArmed (true);
    engine->getTapeTrack (2)->setArmed (true);
    engine->setLoopPoints (1.0, 1.8, false);

    place (0.9);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);
    engine->recordButtonPressed();
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    const auto out = render (1.6);

    GoldenAudio::expectMatches ("punch_elastic_out", out, rate);
    GoldenAudio::expectMatches ("punch_elastic_tape", tapes (0.9, 2.0), rate);
}

TEST_F (TapeSoundGolden, TwentyFourTracksThroughTheWholeConsole)
{
    makeReel (24, 4.0, { rate, 256, 4, 4 });
    setParameter (*engine, "WOW", 0.8f);
    setParameter (*engine, "FLUTTER", 0.3f);
    setParameter (*engine, "NOISE", 0.5f);
    setParameter (*engine, "AGE", 0.3f);
    setParameter (*engine, "AUX1_RETURN", 0.8f);
    setParameter (*engine, "AUX2_RETURN", 0.6f);
    setParameter (*engine, "AUX2_PAN", -0.4f);
    setParameter (*engine, "INT_ECHO_TIME", 120.0f);
    setParameter (*engine, "MASTER_VOL", 0.6f);

    for (int t = 0; t < 24; ++t)
    {
        const juce::String n (t + 1);
        setParameter (*engine, "MON_" + n, t % 5 == 4 ? 0.0f : 1.0f);
        setParameter (*engine, "PAN_" + n, (float) ((t % 7) - 3) / 3.0f);
        setParameter (*engine, "VOL_" + n, 0.1f + 0.01f * (float) t);
        setParameter (*engine, "TRIM_" + n, 0.8f + 0.02f * (float) t);
        setParameter (*engine, "AUX1_" + n, t % 3 == 0 ? 0.5f : 0.0f);
        setParameter (*engine, "AUX2_" + n, t % 4 == 1 ? 0.4f : 0.0f);
        setParameter (*engine, "PHASE_" + n, t % 6 == 2 ? 1.0f : 0.0f);
        setParameter (*engine, "EQ_PRE_" + n, t % 2 == 1 ? 1.0f : 0.0f);
        setParameter (*engine, "EQ_HIGH_" + n, 0.6f + 0.05f * (float) (t % 8));
        setParameter (*engine, "EQ_MID_GAIN_" + n, 1.4f - 0.04f * (float) (t % 9));
        setParameter (*engine, "EQ_MID_FREQ_" + n, 400.0f + 150.0f * (float) t);
        setParameter (*engine, "EQ_LOW_" + n, 0.8f + 0.03f * (float) (t % 11));
        engine->getConsole().inputSource[(size_t) t] = t % 4;
    }

    setParameter (*engine, "MUTE_4", 1.0f);
    engine->getConsole().outputMap[6] = (1 << 0) | (1 << 1) | (1 << 2);
    engine->getConsole().outputMap[7] = 1 << 3;
    engine->getConsole().preMap[7] = 1 << 3;

    engine->addBuiltInEffect (BrevoxaAudioProcessor::fetCompressorType, 2,
                              BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::equalizerType, 8,
                              BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::lineAmpType, 4,
                              BrevoxaAudioProcessor::inputInsertList);
    engine->addBuiltInEffect (BrevoxaAudioProcessor::optoCompressorType, -1,
                              BrevoxaAudioProcessor::masterInsertList);
    engine->getSlots().trackInserts[1]->eqGain[2] = 6.0f;

    place (0.5);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    const auto first = render (0.6);

    // Solo two tracks, and feed track 10 from track 1: a bounce block.
    setParameter (*engine, "SOLO_3", 1.0f);
    setParameter (*engine, "SOLO_12", 1.0f);
    engine->getConsole().inputSource[9] = 200;
    const auto second = render (0.4);

    juce::AudioBuffer<float> out (first.getNumChannels(),
                                  first.getNumSamples() + second.getNumSamples());

    for (int ch = 0; ch < out.getNumChannels(); ++ch)
    {
        out.copyFrom (ch, 0, first, ch, 0, first.getNumSamples());
        out.copyFrom (ch, first.getNumSamples(), second, ch, 0, second.getNumSamples());
    }

    GoldenAudio::expectMatches ("mix_24_tracks", out, rate);
}

TEST_F (TapeSoundGolden, LoopingWithFadesThumpsAndTheClick)
{
    makeReel (2, 4.0, { rate, 100, 2, 2 });
    setParameter (*engine, "MON_1", 1.0f);
    setParameter (*engine, "MON_2", 1.0f);
    setParameter (*engine, "CLICK_VOL", 0.7f);
    setParameter (*engine, "NOISE", 0.7f);
    engine->setClickEnabled (true, 132.0, 3, 4, 1);
    engine->seedRandomGenerators (seed);
    engine->setLoopPoints (0.7, 1.15, true);

    place (0.6);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    GoldenAudio::expectMatches ("loop_click", render (1.8), rate);
}

TEST_F (TapeSoundGolden, VarispeedSweepForwardsAndBackwards)
{
    makeReel (2, 6.0, { rate, 256, 2, 2 });
    setParameter (*engine, "MON_1", 1.0f);
    setParameter (*engine, "MON_2", 1.0f);
    setParameter (*engine, "WOW", 1.0f);
    setParameter (*engine, "FLUTTER", 0.5f);
    setParameter (*engine, "SYNC_LOCK", 1.0f);
    place (3.0);
    engine->setTransportState (BrevoxaAudioProcessor::playing);

    const auto blocks = (int) (2.4 * rate / 256.0);
    juce::AudioBuffer<float> out (2, blocks * 256);

    for (int b = 0; b < blocks; ++b)
    {
        // Up from 0.5x to 1.9x, then the same again in reverse.
        const auto x = (float) (b % (blocks / 2)) / (float) (blocks / 2);
        setParameter (*engine, "VARISPEED", 0.5f + 1.4f * x);
        setParameter (*engine, "REVERSE", b >= blocks / 2 ? 1.0f : 0.0f);
        const auto block = run (256, [b] (int ch, int i) { return testInput (ch, b * 256 + i); });

        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, b * 256, block, ch, 0, 256);
    }

    GoldenAudio::expectMatches ("varispeed_sweep", out, rate);
}

TEST_F (TapeSoundGolden, PlayingAndRecordingAfterALongStop)
{
    // The heads stand on music for seconds, by themselves and then held by
    // hand, before the tape plays and records again. What runs on while the
    // tape stands (the hiss's generator, the tape's weave, the flutter clock,
    // the filters ringing out) is heard once it moves: over the defects just
    // past the heads and in the noise printed with the new take. Track 2
    // records input 2; track 4 monitors input 1, which must go on sounding
    // while the tape stands.
    playAndRecordAfterALongStop ("play_after_long_stop", { -1, 1, -1, 0 }, true);
}

TEST_F (TapeSoundGolden, PlayingAndRecordingAfterALongStopOnCleanTape)
{
    // With no defect near the heads and silence at tracks 1 to 3 (track 2
    // records it), their models come to rest while the tape stands; the
    // monitored input goes on sounding. Their generators, weave and flutter
    // clock must still be where running every sample would have left them:
    // the hiss, the wow and the noise printed with the silent take are heard.
    playAndRecordAfterALongStop ("play_after_long_stop_clean", { -1, -1, -1, 0 }, false);
}
