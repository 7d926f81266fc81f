#include "TapeChannel.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr float ageMaximum = 1.5f; // the top of the AGE range: 1200 defects
constexpr double minimumSampleRate = 1000.0, maximumSampleRate = 1.0e7; // beyond any device
constexpr float radiusMaximumSeconds = 30.0f; // a stroke never needs to pass the whole map

bool isFinite (double x) noexcept
{
    return std::isfinite (x);
}

/** Keeps a designed frequency inside (0, Nyquist) so that no rate, however odd,
    gives an unstable filter. */
double safeFrequency (double hz, double sampleRate) noexcept
{
    return juce::jlimit (1.0, sampleRate * 0.49, hz);
}

float flushTiny (float x) noexcept
{
    return std::abs (x) < 1.0e-20f ? 0.0f : x;
}
double flushTiny (double x) noexcept
{
    return std::abs (x) < 1.0e-30 ? 0.0 : x;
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

TapeChannel::TapeChannel() : rndSeed (juce::Random().getSeed()) {}

void TapeChannel::prepare (double newSampleRate)
{
    if (! isFinite (newSampleRate) || newSampleRate <= 0.0)
        newSampleRate = 44100.0;

    newSampleRate = juce::jlimit (minimumSampleRate, maximumSampleRate, newSampleRate);

    if (cellCount != mapCellCount)
    {
        defects = std::make_unique<TapeDefectCell[]> ((size_t) mapCellCount);
        cellCount = mapCellCount;
        clearDefects();
    }

    sampleRate = newSampleRate;
    secondsPerSample = 1.0 / sampleRate;
    designBands();

    for (int i = 0; i < numBands; ++i)
    {
        bandV1[i] = bandV2[i] = 0.0f;
        bandLoss[i] = 0.0f;
    }

    format = -1;
    lowCutHz = -1.0f;
    setLowCut (100.0f);

    const auto shelfHz = safeFrequency (4000.0, sampleRate);
    preEmphasis.setCoefficients (
        juce::IIRCoefficients::makeHighShelf (sampleRate, shelfHz, 0.707, 2.0f));
    deEmphasis.setCoefficients (
        juce::IIRCoefficients::makeHighShelf (sampleRate, shelfHz, 0.707, 0.5f));
    dcBlock.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 10.0));
    preEmphasis.reset();
    deEmphasis.reset();
    dcBlock.reset();

    const auto rampSteps = (int) std::floor (0.1 * sampleRate);
    hissLevel.reset (rampSteps);
    hissLevel.setCurrentAndTargetValue (hissLevel.getTargetValue());
    highCutHz.reset (rampSteps);
    highCutHz.setCurrentAndTargetValue (20000.0f);
    highCutCoeffHz = -1.0f;
}

void TapeChannel::setParameters (float newHissLevel, float age, float newHighCutHz,
                                 bool shouldPrintNoise) noexcept
{
    if (std::isfinite (newHissLevel))
        hissLevel.setTargetValue (juce::jlimit (0.0f, 1.0e4f, newHissLevel));

    if (std::isfinite (age))
        ageTarget = juce::jlimit (0.0f, ageMaximum, age);

    if (std::isfinite (newHighCutHz))
        highCutHz.setTargetValue (juce::jlimit (0.0f, 1.0e6f, newHighCutHz));

    noisePrint = shouldPrintNoise;
}

void TapeChannel::setCalibration (int newCalibration) noexcept
{
    if (newCalibration == calibration)
        return;

    calibration = newCalibration;
    designBands();
}

void TapeChannel::designBands() noexcept
{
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

    high = juce::jmin ((float) (0.45 * sampleRate), high);
    const auto ratio = std::pow (high / low, 1.0f / 7.0f);

    for (int i = 0; i < numBands; ++i)
    {
        const auto hz = low * std::pow (ratio, (float) i);
        const auto c =
            juce::IIRCoefficients::makeBandPass (sampleRate, safeFrequency (hz, sampleRate), q);
        bandB0[i] = c.coefficients[0];
        bandB1[i] = c.coefficients[1];
        bandB2[i] = c.coefficients[2];
        bandA1[i] = c.coefficients[3];
        bandA2[i] = c.coefficients[4];
    }
}

void TapeChannel::setLowCut (float hz) noexcept
{
    if (hz == lowCutHz || ! std::isfinite (hz))
        return;

    lowCutHz = hz;
    const auto k =
        std::tan (juce::MathConstants<double>::pi * safeFrequency (hz, sampleRate) / sampleRate);
    const auto norm = 1.0 / (1.0 + k / 1.5 + k * k);
    lowCut.setCoefficients (juce::IIRCoefficients (
        norm, -2.0 * norm, norm, 1.0, 2.0 * norm * (k * k - 1.0), norm * (1.0 - k / 1.5 + k * k)));
}

void TapeChannel::setTapeFormat (int newFormat) noexcept
{
    if (newFormat == format)
        return;

    format = newFormat;
    const auto curve = formatCurve (format);
    lowShelf.setCoefficients (juce::IIRCoefficients::makeLowShelf (
        sampleRate, safeFrequency (curve.lowHz, sampleRate), 0.707, curve.lowGain));
    highShelf.setCoefficients (juce::IIRCoefficients::makeHighShelf (
        sampleRate, safeFrequency (curve.highHz, sampleRate), 0.707, curve.highGain));
    midPeak.setCoefficients (juce::IIRCoefficients::makePeakFilter (
        sampleRate, safeFrequency (curve.midHz, sampleRate), 0.8, curve.midGain));
}

//==============================================================================
void TapeChannel::setAppliedAge (float age) noexcept
{
    if (std::isfinite (age))
        ageTarget = ageApplied = juce::jlimit (0.0f, ageMaximum, age);
}

void TapeChannel::updateDefectMap() noexcept
{
    if (ageTarget <= 0.001f && ageApplied > 0.001f)
    {
        ageApplied = 0.0f;
        regenerateDefects (0.0f);
    }
    else if (std::abs (ageTarget - ageApplied) > 0.01f)
    {
        ageApplied = ageTarget;
        regenerateDefects (ageApplied);
    }
}

void TapeChannel::regenerateDefects (float age) noexcept
{
    clearDefects();

    if (! std::isfinite (age) || age <= 0.001f)
        return;

    age = juce::jmin (age, ageMaximum);

    // A fixed seed: the same age always scatters the same defects.
    juce::Random scatter (12345);
    const auto count = (int) (age * 800.0f);
    const auto mapSamples = sampleRate * mapSeconds;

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

    const auto centre = cellIndexFor (positionSamples / sampleRate * cellsPerSecond, cellCount);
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
    if (! (std::abs (in) >= 1.0e-15f)) // tiny, or not a number
        in = 0.0f;

    in = juce::jlimit (-1.0e6f, 1.0e6f, in);
    drive = std::isfinite (drive) ? juce::jlimit (-1.0e6f, 1.0e6f, drive) : 0.0f;

    const auto hiss = hissLevel.getNextValue();
    const auto printing = noisePrint && recordAmount > 0.0f;

    if (printing)
        in += (2.0f * nextRandomFloat() - 1.0f) * hiss * 0.0004f * recordAmount;

    // 0.05 is the bias: it tilts the curve so the saturation is asymmetric.
    const auto x = (preEmphasis.process (in) + 0.05f) * drive;
    auto out = dcBlock.process (saturate (x));

    if (printing)
        out += ((nextRandomFloat() - 0.5f) * 0.0002f + wobble * 0.00025f) * recordAmount;

    const auto level = std::abs (out);
    meter = level > meter ? level : flushTiny (meter * 0.995f);
    return out;
}

void TapeChannel::classifyCell (const float* cell) noexcept
{
    cellSums = {};

    for (int i = 0; i < numBands; ++i)
    {
        const auto c = cell[i];

        if (c >= 30.0f)
            cellSums.drag += c - 30.0f;
        else if (c >= 20.0f)
            cellSums.crinkle += c - 20.0f;
        else if (c >= 10.0f)
            cellSums.flutter += c - 10.0f;
        else if (c < -0.5f)
            cellSums.splice += c;
        else if (c > 0.0f)
            cellSums.dropout += c;

        // What each kind takes out of its band: a dropout most of its amount,
        // a splice all of it, flutter and crinkle their amount, drag nothing.
        cellLossInput[i] = c >= 30.0f   ? 0.0f
                           : c >= 20.0f ? c - 20.0f
                           : c >= 10.0f ? c - 10.0f
                           : c < -0.5f  ? 1.0f
                                        : c * 0.8f;
    }

    cellCacheValid = true;
}

/** Takes defect cell m (a blank cell without a map) as the one under the
    play head. Its sums and band losses are worked out again only when its
    values change: along the tape a cell lasts 2.5 ms, and most cells hold the
    same values as the last. Returns whether they changed. */
bool TapeChannel::takeCell (int m) noexcept
{
    std::uint32_t changed = cellCacheValid ? 0u : 1u;

    // Compared as bits in registers: gathering them in memory and loading
    // them as a vector stalls on store forwarding.
    for (int i = 0; i < numBands; ++i)
    {
        const auto value = cellCount > 0 ? defects[(size_t) m].get (i) : 0.0f;
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        changed |= bits ^ cachedCellBits[i];
        cachedCellBits[i] = bits;
    }

    if (changed == 0)
        return false;

    float cell[numBands];
    std::memcpy (cell, cachedCellBits, sizeof (cell));
    classifyCell (cell);
    return true;
}

float TapeChannel::readHead (const juce::AudioBuffer<float>& tape, double readPositionSamples,
                             double readPositionSeconds, double speed, int recordedExtent) noexcept
{
    if (! isFinite (readPositionSamples))
        readPositionSamples = 0.0;
    if (! isFinite (speed))
        speed = 0.0;

    const auto m =
        cellCount > 0 ? cellIndexFor (readPositionSeconds * cellsPerSecond, cellCount) : 0;
    flutterClock += secondsPerSample;

    if (flutterClock > 1000.0)
        flutterClock -= 1000.0;

    takeCell (m);

    const auto dragSum = cellSums.drag, crinkleSum = cellSums.crinkle,
               flutterSum = cellSums.flutter, spliceSum = cellSums.splice,
               dropoutSum = cellSums.dropout;

    const auto u = juce::jmax (std::abs (speed), 0.1);
    double shift = 0.0;

    if (flutterSum > 0.001f)
        shift = std::sin (flutterClock * 6.28318 * 28.0) * flutterSum * 10.0 * u;
    else if (crinkleSum > 0.001f)
        shift = -(u * crinkleSum * 2.5);

    dragAmount = dragSum;
    double spliceTarget = 0.0;

    if (dragSum > 0.001f)
        shift = -(u * dragSum * 1.5);
    else if (spliceSum < -0.5f)
        spliceTarget = 4.0;

    spliceShift = flushTiny (spliceShift + (spliceTarget - spliceShift) * 0.05);
    dropoutShift = flushTiny (
        dropoutShift + ((dropoutSum > 0.0f ? 2.0 * dropoutSum : 0.0) - dropoutShift) * 0.0005);

    const auto n = tape.getNumChannels() > 0 ? tape.getNumSamples() : 0;

    if (n <= 0)
        return 0.0f;

    // Sound on the tape: a linear read between the two samples around the point,
    // the point moved by flutter, crinkle, drag, splices and dropouts.
    auto point = shift + spliceShift - dropoutShift * 20.0 + readPositionSamples;
    point = juce::jlimit (-1.0e15, 1.0e15, point);
    auto index = (juce::int64) point;
    const auto frac = (float) (point - (double) index);

    if (index < 0 || index >= n)
    {
        index %= n;

        if (index < 0)
            index += n;
    }

    const auto* samples = tape.getReadPointer (0);
    const auto a = samples[index];
    const auto b = samples[index == n - 1 ? 0 : index + 1];
    auto x = a + (b - a) * frac;

    if (! std::isfinite (x))
        x = 0.0f;

    wobble = juce::jlimit (-1.0f, 1.0f, ((nextRandomFloat() - 0.5f) * 0.002f + wobble) * 0.999f);

    float sum = 0.0f;

    if (recordedExtent >= 1)
    {
        // Even and odd bands wobble against each other, as a weaving tape would.
        const auto even = std::abs (wobble + 0.2f), odd = std::abs (wobble - 0.2f);
        const float bandTilt[numBands] = { even, odd, even, odd, even, odd, even, odd };
        float bandOut[numBands];

        // Branch-free so that it runs as vector code.
        for (int i = 0; i < numBands; ++i)
        {
            auto loss = bandLoss[i] * 0.98f + cellLossInput[i] * 0.02f;
            loss *= (float) (std::abs (loss) >= 1.0e-20f);
            bandLoss[i] = loss;

            const auto gain = std::max (0.0f, 1.0f - loss - bandTilt[i] * loss * 2.0f);

            // As TapeBiquad: the framework's snap to 0 feeds the state, as a mask
            // (x and the states are finite).
            const auto out = bandB0[i] * x + bandV1[i];
            const auto snapped = out * (float) (std::abs (out) > 1.0e-8f);
            bandV1[i] = bandB1[i] * x - bandA1[i] * snapped + bandV2[i];
            bandV2[i] = bandB2[i] * x - bandA2[i] * snapped;
            bandOut[i] = out * gain;
        }

        // Summed in pairs: a shorter chain of additions on the audio path.
        sum = ((bandOut[0] + bandOut[1]) + (bandOut[2] + bandOut[3]))
              + ((bandOut[4] + bandOut[5]) + (bandOut[6] + bandOut[7]));

        sum *= 0.5f;
    }

    const auto y = highShelf.process (
        midPeak.process (lowShelf.process (lowCut.process (deEmphasis.process (sum)))));

    // High-frequency loss of the head and tape: a one-pole low-pass.
    updateHighCutCoeff (highCutHz.getNextValue());

    const auto lowPassed = highCutState + (y - highCutState) * highCutCoeff;
    highCutState = flushTiny (lowPassed);

    // The record path has already moved the hiss ramp this sample when it prints noise.
    const auto hiss = noisePrint ? hissLevel.getCurrentValue() : hissLevel.getNextValue();
    auto out = (float) juce::jmin (1.0, std::abs (speed)) * (2.0f * nextRandomFloat() - 1.0f) * hiss
                   * 0.0004f
               + lowPassed;

    if (loopThump > 0.001f)
    {
        out = juce::jmax (0.0f, 1.0f - loopThump * loopThump * loopThump) * out
              + std::sin (loopThump * 3.14159f) * 0.05f;
        loopThump *= 0.992f;
    }

    const auto level = std::abs (out);
    meter = level > meter ? level : flushTiny (meter * 0.995f);
    return out;
}
