/*
 * Runs one tape track as one lane of a TapeLaneGroup: filters, ramps, seed and switches sit in the
 * group's arrays at this channel's slot, while the defect map is allocated here and lent to the
 * group by pointer. prepare sets the rate and designs filters, the setters change the lane's
 * values, and processSample and readHead pass the lane to the record and play kernels.
 * updateDefectMap redraws the map once the wanted age has moved far enough. Call prepare first:
 * filter designs and defect positions depend on the lane's rate.
 */
#include "TapeChannel.h"

#include "TapeKernels.h"

#include <cmath>

namespace
{
constexpr float ageMaximum = 1.5f; // the top of the AGE range: 1200 defects
constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e7; // beyond any device
constexpr float radiusMaximumSeconds = 30.0f; // a stroke never needs to pass the whole map

bool isFinite (double x) noexcept
{
    return std::isfinite (x);
}

const TapeKernels::Table& kernels() noexcept
{
    // Chosen on the first call and kept for the rest of the run, so later samples pay for no new
    // selection.
    static const auto* table = TapeKernels::tableFor (TapeKernels::best());
    return *table;
}

/** Keeps a designed frequency inside (0, Nyquist) so that no rate, however odd,
    gives an unstable filter. */
double safeFrequency (double hz, double sampleRate) noexcept
{
    return juce::jlimit (1.0, sampleRate * 0.49, hz);
}

struct FormatCurve
{
    double lowHz;
    float lowGain;
    double highHz;
    float highGain;
    double midHz;
    float midGain;
};

FormatCurve formatCurve (int format) noexcept
{
    switch (format)
    {
    case 0:
        return { 40.0, 1.0f, 15000.0, 1.2f, 2500.0, 1.0f }; // 1 inch Master
    case 1:
        return { 60.0, 1.1f, 14000.0, 1.0f, 2500.0, 1.0f }; // 1/2 inch Studio
    case 2:
        return { 100.0, 0.9f, 10000.0, 0.8f, 3000.0, 1.1f }; // 1/4 inch Home
    case 3:
        return { 150.0, 0.7f, 7000.0, 0.5f, 2000.0, 1.8f }; // Cassette
    default:
        return { 80.0, 1.0f, 12000.0, 1.0f, 2500.0, 1.0f };
    }
}
} // namespace

TapeChannel::TapeChannel()
    : ownGroup (std::make_unique<TapeLaneGroup>()), group (*ownGroup), slot (0)
{
    setRandomSeed (juce::Random().getSeed());
}

TapeChannel::TapeChannel (TapeLaneGroup& laneGroup, int laneSlot)
    : group (laneGroup), slot (laneSlot)
{
    setRandomSeed (juce::Random().getSeed());
}

TapeChannel::~TapeChannel()
{
    // A shared group can outlive this channel, so its pointer to the map is withdrawn before the
    // map is freed. The comparison leaves the slot alone if it points to another channel's map by
    // now.
    if (group.defects[slot] == defects.get())
    {
        group.defects[slot] = nullptr;
        group.cellCount[slot] = 0.0;
        group.mapped[slot] = 0;
    }
}

void TapeChannel::setRandomSeed (juce::int64 seed) noexcept
{
    // The framework's generator keeps 48 bits of state.
    group.seed[slot] = (std::uint64_t) seed & 0xffffffffffffULL;
}

void TapeChannel::prepare (double newSampleRate)
{
    if (! isFinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 44100.0;

    newSampleRate = juce::jlimit (minimumSampleRate, maximumSampleRate, newSampleRate);

    // The map is allocated and cleared only when its size changes, so preparing again keeps the
    // defects. They stay at the right place at a new rate because cells count time, not samples.
    if (cellCount != mapCellCount)
    {
        defects = std::make_unique<TapeDefectCell[]> ((size_t) mapCellCount);
        cellCount = mapCellCount;
        clearDefects();
    }

    auto& g = group;
    const auto s = slot;
    g.defects[s] = defects.get();
    g.cellCount[s] = cellCount;
    g.mapped[s] = cellCount > 0 ? -1 : 0;
    g.cellBitsValid[s] = 0;

    g.sampleRate[s] = newSampleRate;
    g.secondsPerSample[s] = 1.0 / newSampleRate;
    designBands();

    for (int i = 0; i < numBands; ++i)
    {
        g.bandV1[i][s] = g.bandV2[i][s] = 0.0f;
        g.bandLoss[i][s] = 0.0f;
    }

    // Values that match no real setting, so the early returns in setTapeFormat and setLowCut
    // cannot skip the redesign for the new rate. The low cut is redesigned at once; the format
    // filters wait for the next setTapeFormat call.
    g.format[s] = -1;
    g.lowCutHz[s] = -1.0f;
    setLowCut (100.0f);

    // Two mirrored shelves with the same corner and Q: 2 x 0.5 = 1, so the treble lift of one is
    // undone by the other.
    const auto shelfHz = safeFrequency (4000.0, newSampleRate);
    g.preEmphasis.setCoefficients (
        s, juce::IIRCoefficients::makeHighShelf (newSampleRate, shelfHz, 0.707, 2.0f));
    g.deEmphasis.setCoefficients (
        s, juce::IIRCoefficients::makeHighShelf (newSampleRate, shelfHz, 0.707, 0.5f));
    g.dcBlock.setCoefficients (s, juce::IIRCoefficients::makeHighPass (newSampleRate, 10.0));
    g.preEmphasis.reset (s);
    g.deEmphasis.reset (s);
    g.dcBlock.reset (s);

    // Ramps last a tenth of a second, 4800 steps at 48 kHz. Hiss jumps straight to the level last
    // asked for, and the high cut restarts at 20 kHz.
    const auto rampSteps = (int) std::floor (0.1 * newSampleRate);
    g.hiss.reset (s, rampSteps);
    g.hiss.setCurrentAndTargetValue (s, g.hiss.target[s]);
    g.highCut.reset (s, rampSteps);
    g.highCut.setCurrentAndTargetValue (s, 20000.0f);
    g.highCutCoeffHz[s] = -1.0f;
}

void TapeChannel::setParameters (float newHissLevel, float age, float newHighCutHz,
                                 bool shouldPrintNoise) noexcept
{
    // A value that is not finite leaves the previous target in place. Age is only noted here; the
    // map follows in updateDefectMap.
    if (std::isfinite (newHissLevel))
        group.hiss.setTargetValue (slot, juce::jlimit (0.0f, 1.0e4f, newHissLevel));

    if (std::isfinite (age))
        group.ageTarget[slot] = juce::jlimit (0.0f, ageMaximum, age);

    if (std::isfinite (newHighCutHz))
        group.highCut.setTargetValue (slot, juce::jlimit (0.0f, 1.0e6f, newHighCutHz));

    group.noisePrint[slot] = shouldPrintNoise ? -1 : 0;
}

void TapeChannel::setCalibration (int newCalibration) noexcept
{
    if (newCalibration == group.calibration[slot])
        return;

    group.calibration[slot] = newCalibration;
    designBands();
}

void TapeChannel::designBands() noexcept
{
    const auto sampleRate = group.sampleRate[slot];
    const auto calibration = group.calibration[slot];

    // A calibration chosen before the first rate is known is still stored, and prepare designs the
    // bands from it.
    if (sampleRate <= 0.0)
        return;

    float low = 40.0f, high = 20000.0f, q = 0.3f;

    if (calibration == 1)
    {
        low = 50.0f;
        high = 18000.0f;
        q = 0.45f;
    }
    else if (calibration == 2)
    {
        low = 60.0f;
        high = 16000.0f;
        q = 0.6f;
    }

    // The top stays below Nyquist, then the bands step up by a constant ratio, seven steps from
    // low to high. Calibration 0 at 48 kHz gives 500^(1/7), about 2.43: 40, 97, 236 Hz and so on.
    high = juce::jmin ((float) (0.45 * sampleRate), high);
    const auto ratio = std::pow (high / low, 1.0f / 7.0f);

    for (int i = 0; i < numBands; ++i)
    {
        const auto hz = low * std::pow (ratio, (float) i);
        const auto c =
            juce::IIRCoefficients::makeBandPass (sampleRate, safeFrequency (hz, sampleRate), q);
        group.bandB0[i][slot] = c.coefficients[0];
        group.bandB1[i][slot] = c.coefficients[1];
        group.bandB2[i][slot] = c.coefficients[2];
        group.bandA1[i][slot] = c.coefficients[3];
        group.bandA2[i][slot] = c.coefficients[4];
    }
}

void TapeChannel::setLowCut (float hz) noexcept
{
    if (hz == group.lowCutHz[slot] || ! std::isfinite (hz))
        return;

    const auto sampleRate = group.sampleRate[slot];
    group.lowCutHz[slot] = hz;
    // A second-order high-pass with Q 1.5, so the gain at the corner is 1.5. The numerator 1, -2,
    // 1 sums to zero, which blocks DC.
    const auto k =
        std::tan (juce::MathConstants<double>::pi * safeFrequency (hz, sampleRate) / sampleRate);
    const auto norm = 1.0 / (1.0 + k / 1.5 + k * k);
    group.lowCut.setCoefficients (slot, juce::IIRCoefficients (norm, -2.0 * norm, norm, 1.0,
                                                               2.0 * norm * (k * k - 1.0),
                                                               norm * (1.0 - k / 1.5 + k * k)));
}

void TapeChannel::setTapeFormat (int newFormat) noexcept
{
    if (newFormat == group.format[slot])
        return;

    const auto sampleRate = group.sampleRate[slot];
    group.format[slot] = newFormat;
    const auto curve = formatCurve (newFormat);
    group.lowShelf.setCoefficients (
        slot, juce::IIRCoefficients::makeLowShelf (
                  sampleRate, safeFrequency (curve.lowHz, sampleRate), 0.707, curve.lowGain));
    group.highShelf.setCoefficients (
        slot, juce::IIRCoefficients::makeHighShelf (
                  sampleRate, safeFrequency (curve.highHz, sampleRate), 0.707, curve.highGain));
    group.midPeak.setCoefficients (
        slot, juce::IIRCoefficients::makePeakFilter (
                  sampleRate, safeFrequency (curve.midHz, sampleRate), 0.8, curve.midGain));
}

//==============================================================================
void TapeChannel::setAppliedAge (float age) noexcept
{
    // Target and applied age move together, so updateDefectMap sees no difference and leaves the
    // present map as it is.
    if (std::isfinite (age))
        group.ageTarget[slot] = group.ageApplied[slot] = juce::jlimit (0.0f, ageMaximum, age);
}

void TapeChannel::updateDefectMap() noexcept
{
    auto& target = group.ageTarget[slot];
    auto& applied = group.ageApplied[slot];

    // Going to zero needs its own test: from an applied age of 0.005 the change is under the 0.01
    // step below, and its 4 defects would stay. The step is measured from the applied age, so slow
    // moves add up until they redraw the map.
    if (target <= 0.001f && applied > 0.001f)
    {
        applied = 0.0f;
        regenerateDefects (0.0f);
    }
    else if (std::abs (target - applied) > 0.01f)
    {
        applied = target;
        regenerateDefects (applied);
    }
}

void TapeChannel::regenerateDefects (float age) noexcept
{
    // Everything goes, including defects added through addDefect or applyDefectStroke.
    clearDefects();

    if (! std::isfinite (age) || age <= 0.001f)
        return;

    age = juce::jmin (age, ageMaximum);

    // A fixed seed: the same age always scatters the same defects.
    juce::Random scatter (12345);
    // Age 0.5 gives 400 defects, and the 200 of age 0.25 are the first 200 of them. That holds
    // only while each defect takes the same draws in the same order.
    const auto count = (int) (age * 800.0f);
    const auto mapSamples = group.sampleRate[slot] * mapSeconds;

    for (int n = 0; n < count; ++n)
    {
        const auto position = scatter.nextDouble() * mapSamples;
        const auto band = scatter.nextInt (numBands);
        const auto kind = scatter.nextFloat() > 0.98f ? splice : dropout;
        const auto radius = scatter.nextFloat() * 0.1f + 0.01f;
        const auto strength = scatter.nextFloat() * 0.8f + 0.2f;
        addDefect (position, band, kind, radius, strength);
    }
}

int TapeChannel::cellIndexFor (double cellPosition, int count) noexcept
{
    if (count <= 0 || ! isFinite (cellPosition))
        return 0;

    // The first pass along the map, then one pass of plain integer arithmetic,
    // before the general case.
    if (cellPosition >= 0.0 && cellPosition < (double) count)
        return (int) cellPosition;

    // Within int range the remainder is exact, and a negative one is moved up by one map length:
    // with 100 cells, -3.7 truncates to -3 and becomes 97.
    if (std::abs (cellPosition) < 2.0e9)
    {
        auto cell = (int) cellPosition % count;
        return cell < 0 ? cell + count : cell;
    }

    auto cell = std::fmod (std::trunc (cellPosition), (double) count);

    if (cell < 0.0)
        cell += count;

    return juce::jlimit (0, count - 1, (int) cell);
}

// One float holds both kind and depth: dropout up to 1, splice -1, flutter 10 to 11, crinkle 20 to
// 21, drag 30 to 35. Repeated strokes of a kind add up to its cap: flutter of 0.3 on an empty cell
// gives 10.3, then 10.6. Flutter or crinkle over a higher range lands on its own cap. A splice
// ignores the weight.
float TapeChannel::applyDefectKind (float v, int kind, float w) noexcept
{
    switch (kind)
    {
    case dropout:
        return juce::jmin (1.0f, (v > 5.0f ? 0.0f : v) + w);
    case splice:
        return -1.0f;
    case flutter:
        return juce::jmin (11.0f, (v < 5.0f ? 10.0f : v) + w);
    case crinkle:
        return juce::jmin (21.0f, (v < 15.0f ? 20.0f : v) + w);
    case drag:
        return juce::jmin (35.0f, (v < 25.0f ? 30.0f : v) + w);
    default:
        return v;
    }
}

void TapeChannel::addDefect (double positionSamples, int band, int kind, float radiusSeconds,
                             float strength) noexcept
{
    if (cellCount <= 0 || ! isFinite (positionSamples) || ! std::isfinite (radiusSeconds))
        return;

    const auto centre =
        cellIndexFor (positionSamples / group.sampleRate[slot] * cellsPerSecond, cellCount);
    // Truncated to whole cells: a half width of 0 still marks the centre cell, a negative one
    // marks nothing.
    const auto halfWidth =
        (int) (juce::jlimit (-1.0f, radiusMaximumSeconds, radiusSeconds) * cellsPerSecond);
    applyDefectStroke (centre, halfWidth, band, kind, strength);
}

void TapeChannel::applyDefectStroke (int centreCell, int halfWidth, int band, int kind,
                                     float strength) noexcept
{
    if (cellCount <= 0 || kind < dropout || kind > drag || ! std::isfinite (strength))
        return;

    strength = juce::jmax (0.0f, strength);
    band = juce::jlimit (0, numBands - 1, band);
    centreCell = juce::jlimit (0, cellCount - 1, centreCell);
    halfWidth = juce::jmin (halfWidth, cellCount);
    // The weight falls off as a parabola: with half width 4 and strength 0.8 it is 0.8 at the
    // centre, 0.6 two cells out and 0 at the ends. A step of 0 avoids dividing by zero and gives a
    // single cell full strength.
    const auto step = halfWidth > 0 ? 1.0f / (float) halfWidth : 0.0f;

    for (int i = -halfWidth; i <= halfWidth; ++i)
    {
        // A stroke wider than the map would need more than one wrap.
        auto index = (centreCell + i) % cellCount;

        if (index < 0)
            index += cellCount;

        const auto d = (float) i * step;
        const auto weight = juce::jmax (0.0f, 1.0f - d * d) * strength;
        auto& cell = defects[(size_t) index];
        cell.set (band, applyDefectKind (cell.get (band), kind, weight));
    }
}

void TapeChannel::clearDefects() noexcept
{
    for (int i = 0; i < cellCount; ++i)
        defects[(size_t) i].clear();
}

//==============================================================================
float TapeChannel::processSample (float in, float drive, float recordAmount) noexcept
{
    // Worked out anew for each sample, so noise printing stops as soon as recordAmount reaches 0.
    group.printing[slot] = group.noisePrint[slot] != 0 && recordAmount > 0.0f ? -1 : 0;
    return kernels().recordPath (group, slot, in, drive);
}

float TapeChannel::readHead (const juce::AudioBuffer<float>& tape, double readPositionSamples,
                             double readPositionSeconds, double speed, int recordedExtent) noexcept
{
    // A buffer without channels may still report a length, so it counts as empty before channel 0
    // is read.
    const auto n = tape.getNumChannels() > 0 ? tape.getNumSamples() : 0;

    if (n <= 0)
        return 0.0f;

    // The group borrows the buffer's pointer and length, set afresh on each call because the tape
    // may have been replaced or resized since the last one.
    group.readTape[slot] = tape.getReadPointer (0);
    group.length[slot] = (double) n;
    group.lastIndex[slot] = n - 1;
    return kernels().playHead (
        group, slot, isFinite (readPositionSamples) ? readPositionSamples : 0.0,
        readPositionSeconds, isFinite (speed) ? speed : 0.0, recordedExtent >= 1);
}
