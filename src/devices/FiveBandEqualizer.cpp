/*
 * Keeps plain settings apart from the filters that use them: setters only store numbers, and
 * process hands them to the bands with the stored rate before filtering. A new value is therefore
 * not heard until the next block. The response query takes the same path on copies, so it can be
 * ahead of the running filters.
 */
#include "devices/FiveBandEqualizer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Band types the insert slot always sets, lowest band first.
constexpr int slotBandTypes[FiveBandEqualizer::numBands] = { EqBand::lowShelf, EqBand::peak,
                                                             EqBand::peak, EqBand::peak,
                                                             EqBand::highShelf };
} // namespace

FiveBandEqualizer::FiveBandEqualizer()
{
    settings[0] = { 60.0f, 0.7f, 0.0f, EqBand::lowShelf };
    settings[1] = { 250.0f, 1.0f, 0.0f, EqBand::peak };
    settings[2] = { 1000.0f, 1.0f, 0.0f, EqBand::peak };
    settings[3] = { 4000.0f, 1.0f, 0.0f, EqBand::peak };
    settings[4] = { 12000.0f, 0.7f, 0.0f, EqBand::highShelf };
}

void FiveBandEqualizer::prepare (double newSampleRate, int)
{
    // A missing rate is kept as 0: the bands then keep their last coefficients.
    sampleRate = std::isfinite (newSampleRate) && newSampleRate > 0.0 ? newSampleRate : 0.0;
}

void FiveBandEqualizer::reset() noexcept
{
    for (auto& band : bands)
        band.reset();
}

void FiveBandEqualizer::setBand (int index, float frequencyHz, float gainDb, float q,
                                 int type) noexcept
{
    if (index < 0 || index >= numBands)
        return;

    // The fields are ordered frequency, q, gain, while the arguments come as frequency, gain, q.
    // Both are floats, so a swap here would compile without complaint.
    settings[(size_t) index] = { frequencyHz, q, gainDb, type };
}

void FiveBandEqualizer::setParameters (const float (&frequenciesHz)[numBands],
                                       const float (&gainsDb)[numBands],
                                       const float (&qs)[numBands]) noexcept
{
    for (int k = 0; k < numBands; ++k)
        setBand (k, frequenciesHz[k], gainsDb[k], qs[k], slotBandTypes[k]);
}

void FiveBandEqualizer::process (juce::AudioBuffer<float>& buffer) noexcept
{
    // Filter memories fading towards silence can reach denormal numbers, which are slow to compute
    // on many processors.
    juce::ScopedNoDenormals noDenormals;

    // Runs ahead of the empty-block check, so a block without samples still brings the bands up to
    // date.
    for (size_t k = 0; k < bands.size(); ++k)
    {
        const auto& s = settings[k];
        bands[k].setParameters (sampleRate, s.frequencyHz, s.q, s.gainDb, s.type);
    }

    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    for (auto& band : bands)
        band.process (channels, numChannels, numSamples);
}

float FiveBandEqualizer::getMagnitudeDecibels (float frequencyHz) const noexcept
{
    auto total = 0.0f;

    for (size_t k = 0; k < bands.size(); ++k)
    {
        // A copy, because setting parameters on the band itself would change a filter that may be
        // in the middle of a sound.
        auto band = bands[k];
        const auto& s = settings[k];
        band.setParameters (sampleRate, s.frequencyHz, s.q, s.gainDb, s.type);
        // Bands in series multiply their magnitudes, so their decibels add: +6 dB and -2 dB at one
        // frequency give +4 dB.
        total += band.getMagnitudeDecibels (frequencyHz, sampleRate);
    }

    return total;
}

const FiveBandEqualizer::BandSettings& FiveBandEqualizer::getBandSettings (int index) const noexcept
{
    // Unlike setBand, which ignores a bad index, this must return a reference, so -1 reads band 0
    // and 9 reads band 4.
    return settings[(size_t) std::clamp (index, 0, numBands - 1)];
}

const EqBand& FiveBandEqualizer::getBand (int index) const noexcept
{
    return bands[(size_t) std::clamp (index, 0, numBands - 1)];
}
