/*
 * Wears the tape by painting defects into the tracks' channels and wandering a drift force, and
 * also builds those tracks. advanceWear counts calls and now and then passes an amount to
 * applyRandomWear, which rolls the dice and paints through paintTapeDefect. Wear and
 * updateDriftForce draw from the same wearRandom and both write driftForce, so one draw more or
 * less shifts everything that follows from a given seed.
 */
#include "BrevoxaAudioProcessor.h"

#include <cmath>

namespace
{
constexpr int maximumTrackCount = 24;
constexpr float maximumDriftForce = 100.0f;
constexpr float maximumRadiusSeconds = 30.0f;
} // namespace

void BrevoxaAudioProcessor::createTapeTracks (int count)
{
    count = juce::jlimit (0, maximumTrackCount, count);

    // Reel folder: no save copies a buffer while it goes. The old tracks free
    // their lanes of the bank before the new ones take them.
    const juce::ScopedLock sl (saveLock);
    tracks.clear();
    // The count is zero during the rebuild and rises after the last push_back, so a loop bounded
    // by trackCount meets no index without a track behind it.
    trackCount = 0;
    tracks.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
        tracks.push_back (std::make_unique<TapeTrack> (tapeBank, i));

    trackCount = count;
}

TapeTrack* BrevoxaAudioProcessor::getTapeTrack (int index) noexcept
{
    return juce::isPositiveAndBelow (index, trackCount) ? tracks[(size_t) index].get() : nullptr;
}

void BrevoxaAudioProcessor::clearTapeDefects() noexcept
{
    for (int i = 0; i < trackCount; ++i)
        tracks[(size_t) i]->getChannel().clearDefects();
}

void BrevoxaAudioProcessor::paintTapeDefect (float position, int band, int kind,
                                             float radiusSeconds, float strength) noexcept
{
    if (! (std::isfinite (position) && std::isfinite (radiusSeconds) && std::isfinite (strength)))
        return;

    const auto halfWidth = (int) (juce::jlimit (-1.0f, maximumRadiusSeconds, radiusSeconds) * 1.2f
                                  * TapeChannel::cellsPerSecond);

    for (int i = 0; i < trackCount; ++i)
    {
        auto& channel = tracks[(size_t) i]->getChannel();
        const auto cells = channel.getCellCount();

        if (cells <= 0)
            continue;

        const auto rate = channel.getSampleRate();
        // Position is a fraction of the map, and the rate all but cancels out: 0.25 lands a
        // quarter of the way through mapSeconds at whatever rate the channel has.
        const auto mapSamples = (double) (int) (rate * TapeChannel::mapSeconds);
        const auto centre = TapeChannel::cellIndexFor (
            mapSamples * position / rate * TapeChannel::cellsPerSecond, cells);

        // The user's brush is twice as strong as the seeded defects.
        channel.applyDefectStroke (centre, halfWidth, band, kind, strength * 2.0f);
    }
}

void BrevoxaAudioProcessor::seedRandomGenerators (juce::int64 seed) noexcept
{
    // Neighbouring seeds keep the generators apart: with seed 100, wear gets 100, track 0 gets 101
    // and track 3 gets 104.
    wearRandom.setSeed (seed);

    for (int i = 0; i < trackCount; ++i)
        tracks[(size_t) i]->getChannel().setRandomSeed (seed + 1 + i);

    if (clickTrack != nullptr)
        clickTrack->getChannel().setRandomSeed (seed + 1 + EngineParameters::numTracks);
}

void BrevoxaAudioProcessor::applyRandomWear (float amount) noexcept
{
    if (! std::isfinite (amount))
        return;

    // The amount doubles as the odds: 0.05 lets about one call in twenty through, and 1 or more
    // lets them all through.
    if (wearRandom.nextFloat() > amount)
        return;

    const auto position = wearRandom.nextDouble();
    const auto band = wearRandom.nextInt (TapeChannel::numBands);
    const auto kind = wearRandom.nextFloat() > 0.98f ? TapeChannel::splice : TapeChannel::dropout;
    const auto radius = wearRandom.nextFloat() * 0.015f + 0.005f;
    const auto strength = wearRandom.nextFloat() * amount * 2.0f;
    paintTapeDefect ((float) position, band, kind, radius, strength);

    driftForce = juce::jlimit (-maximumDriftForce, maximumDriftForce,
                               driftForce + (wearRandom.nextFloat() - 0.5f) * 0.2f * amount);
}

void BrevoxaAudioProcessor::advanceWear (float age, bool degradeOn, float degradeRate,
                                         double tapeSpeed, double sampleRate) noexcept
{
    const auto amount = age * 0.05f + (degradeOn ? degradeRate : 0.0f);

    // Put as a negated test so that a NaN amount returns too. The counter keeps its value
    // meanwhile and goes on from there.
    if (! (amount > 0.001f && std::abs (tapeSpeed) > 0.1))
        return;

    // At 48000 the limit is 4800, so the 4801st counted call rolls for wear and the count starts
    // again.
    if (++wearSampleCounter > (int) (0.1 * juce::jlimit (1.0, 1.0e7, sampleRate)))
    {
        applyRandomWear (amount);
        wearSampleCounter = 0;
    }
}

void BrevoxaAudioProcessor::updateDriftForce (bool rolling, float trackOneDrag, float digitalFinger,
                                              float age, bool degradeOn) noexcept
{
    // The reel mechanics own the drift rule; the engine keeps the force and
    // the generator it shares with wear.
    driftForce = TapeTransport::nextDrift (driftForce, rolling, trackOneDrag, digitalFinger, age,
                                           degradeOn, wearRandom);
}
