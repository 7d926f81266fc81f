/*
 * Runs the four-stage resonant filter and carries subtractive-synth settings to the envelopes and
 * to XML. The filter works one sample at a time, with four stage states as its only memory between
 * calls. Envelope settings go through envelopeTimes, which replaces unusable values, and then
 * setEnvelopes, which touches an envelope only when its values differ. Three writers each store
 * one group of settings, while a single reader restores all groups and falls back to the defaults
 * of a fresh SubtractiveSettings.
 */
#include "SynthBlocks.h"

namespace SynthBlocks
{
// Solves the four stages and their feedback within the same sample, so the loop has no added
// delay. The coefficients are recomputed on each call, so cutoff and resonance may change from
// sample to sample. A mode other than highPass or bandPass gives the low-pass.
float LadderFilter::processSample (float input, float cutoffHz, float resonance, double sampleRate,
                                   int mode) noexcept
{
    // A non-finite input would leave the loop saturated at +-1 while the
    // high-pass output carries the infinity on: treat it as a fault and start clean.
    if (! std::isfinite (input))
    {
        reset();
        return 0.0f;
    }

    const auto fs = (float) sampleRate;
    // The upper limit keeps the tan below its pole at half the sample rate: at 44.1 kHz the cutoff
    // stops at 19845 Hz, where g is about 6.3. An infinite or NaN cutoff becomes 20 Hz, not the
    // maximum.
    const auto cutoff =
        cutoffHz < 20.0f || ! std::isfinite (cutoffHz) ? 20.0f : juce::jmin (cutoffHz, 0.45f * fs);
    const auto k = 4.0f * juce::jlimit (0.0f, 1.0f, std::isfinite (resonance) ? resonance : 0.0f);

    // Pre-warped integrator gain of the trapezoidal one-pole stages.
    const auto g = std::tan (cutoff * juce::MathConstants<float>::twoPi * (1.0f / fs) * 0.5f);
    const auto G = g / (1.0f + g);

    // Each sigma is what a stage would output for zero input. S carries all four through the
    // stages that follow them, so the unsaturated fourth output is G^4 * u + S.
    const auto sigma1 = s1 / (1.0f + g);
    const auto sigma2 = s2 / (1.0f + g);
    const auto sigma3 = s3 / (1.0f + g);
    const auto sigma4 = s4 / (1.0f + g);
    const auto G2 = G * G;
    const auto S = G2 * G * sigma1 + G2 * sigma2 + G * sigma3 + sigma4;

    // Linear solve of the feedback loop, input gain-compensated by (1 + k/2).
    const auto u = ((1.0f + 0.5f * k) * input - k * S) / (1.0f + k * G2 * G2);
    // The tanh comes after the linear solve, not inside it, and bounds what enters the stages to
    // +-1. For small steady signals at k = 4 the output settles at (1 + 2) / (1 + 4) = 0.6 of the
    // input; without the compensation it would be 0.2.
    const auto saturated = std::tanh (u);

    const auto y1 = G * saturated + sigma1;
    const auto y2 = G * y1 + sigma2;
    const auto y3 = G * y2 + sigma3;
    const auto y4 = G * y3 + sigma4;

    // Tested before the states are updated, so a bad value is never stored and the next sample
    // starts from a cleared filter.
    if (! std::isfinite (y4))
    {
        reset();
        return 0.0f;
    }

    // Trapezoidal state update: it needs the old state and this sample's output, so it must follow
    // all four stage results.
    s1 = 2.0f * y1 - s1;
    s2 = 2.0f * y2 - s2;
    s3 = 2.0f * y3 - s3;
    s4 = 2.0f * y4 - s4;

    switch (mode)
    {
    case highPass:
        return input - y4;
    case bandPass:
        return (y2 - y4) * 3.0f;
    default:
        return y4;
    }
}

void setEnvelope (juce::ADSR& adsr, float attackMs, float decayMs, float sustain,
                  float releaseMs) noexcept
{
    juce::ADSR::Parameters parameters;
    parameters.attack = attackMs * 0.001f;
    parameters.decay = decayMs * 0.001f;
    parameters.sustain = sustain;
    parameters.release = releaseMs * 0.001f;

    // Setting the same values again is not harmless: the framework then
    // recomputes the release speed from the sustain level, so a note released
    // with sustain 0 would stop dead (a click) instead of fading out.
    const auto& current = adsr.getParameters();

    // Exact comparison works because equal millisecond inputs give equal products. A NaN never
    // equals itself and would get past this test on every call.
    if (current.attack == parameters.attack && current.decay == parameters.decay
        && current.sustain == parameters.sustain && current.release == parameters.release)
        return;

    adsr.setParameters (parameters);
}

// The initialiser is positional: its order must match the members of EnvelopeTimes, filter values
// first, then amp.
EnvelopeTimes envelopeTimes (const SubtractiveSettings& s) noexcept
{
    const SubtractiveSettings d;
    auto time = [] (float value, float fallback) { return safeTimeMs (value, fallback); };
    auto level = [] (float value, float fallback) { return finiteOr (value, fallback); };

    return { time (s.filterAttackMs, d.filterAttackMs), time (s.filterDecayMs, d.filterDecayMs),
             level (s.filterSustain, d.filterSustain),  time (s.filterReleaseMs, d.filterReleaseMs),
             time (s.ampAttackMs, d.ampAttackMs),       time (s.ampDecayMs, d.ampDecayMs),
             level (s.ampSustain, d.ampSustain),        time (s.ampReleaseMs, d.ampReleaseMs) };
}

// Each envelope is compared separately, so editing one leaves a release running in the other
// undisturbed.
void setEnvelopes (juce::ADSR& filterEnvelope, juce::ADSR& ampEnvelope,
                   const EnvelopeTimes& t) noexcept
{
    setEnvelope (filterEnvelope, t.filterAttackMs, t.filterDecayMs, t.filterSustain,
                 t.filterReleaseMs);
    setEnvelope (ampEnvelope, t.ampAttackMs, t.ampDecayMs, t.ampSustain, t.ampReleaseMs);
}

namespace
{
// Attribute names are a file format (presets and the rack state): never rename.
namespace attr
{
constexpr auto cutoff = "synthCutoff";
constexpr auto resonance = "synthRes";
constexpr auto envMod = "synthEnvMod";
constexpr auto fEnvA = "fEnvA";
constexpr auto fEnvD = "fEnvD";
constexpr auto fEnvS = "fEnvS";
constexpr auto fEnvR = "fEnvR";
constexpr auto aEnvA = "aEnvA";
constexpr auto aEnvD = "aEnvD";
constexpr auto aEnvS = "aEnvS";
constexpr auto aEnvR = "aEnvR";
constexpr auto lfoRate = "lfoRate";
constexpr auto lfoAmt = "lfoAmt";
constexpr auto lfoTarget = "lfoTarget";
} // namespace attr
} // namespace

void writeFilterState (juce::XmlElement& e, const SubtractiveSettings& s)
{
    e.setAttribute (attr::cutoff, (double) load (s.cutoffHz));
    e.setAttribute (attr::resonance, (double) load (s.resonance));
    e.setAttribute (attr::envMod, (double) load (s.filterEnvAmountHz));
}

void writeEnvelopeState (juce::XmlElement& e, const SubtractiveSettings& s)
{
    e.setAttribute (attr::fEnvA, (double) load (s.filterAttackMs));
    e.setAttribute (attr::fEnvD, (double) load (s.filterDecayMs));
    e.setAttribute (attr::fEnvS, (double) load (s.filterSustain));
    e.setAttribute (attr::fEnvR, (double) load (s.filterReleaseMs));
    e.setAttribute (attr::aEnvA, (double) load (s.ampAttackMs));
    e.setAttribute (attr::aEnvD, (double) load (s.ampDecayMs));
    e.setAttribute (attr::aEnvS, (double) load (s.ampSustain));
    e.setAttribute (attr::aEnvR, (double) load (s.ampReleaseMs));
}

void writeLfoState (juce::XmlElement& e, const SubtractiveSettings& s)
{
    e.setAttribute (attr::lfoRate, (double) load (s.lfoRateHz));
    e.setAttribute (attr::lfoAmt, (double) load (s.lfoAmount));
    e.setAttribute (attr::lfoTarget, load (s.lfoTarget));
}

// Values are stored as read, without range checks; envelope times and levels are checked later by
// envelopeTimes. A group that was never written comes back as defaults.
void readSubtractiveState (const juce::XmlElement& e, SubtractiveSettings& s)
{
    const SubtractiveSettings d;
    auto real = [&e] (const char* name, float fallback)
    { return (float) e.getDoubleAttribute (name, fallback); };

    s.cutoffHz = real (attr::cutoff, d.cutoffHz);
    s.resonance = real (attr::resonance, d.resonance);
    s.filterEnvAmountHz = real (attr::envMod, d.filterEnvAmountHz);

    s.filterAttackMs = real (attr::fEnvA, d.filterAttackMs);
    s.filterDecayMs = real (attr::fEnvD, d.filterDecayMs);
    s.filterSustain = real (attr::fEnvS, d.filterSustain);
    s.filterReleaseMs = real (attr::fEnvR, d.filterReleaseMs);
    s.ampAttackMs = real (attr::aEnvA, d.ampAttackMs);
    s.ampDecayMs = real (attr::aEnvD, d.ampDecayMs);
    s.ampSustain = real (attr::aEnvS, d.ampSustain);
    s.ampReleaseMs = real (attr::aEnvR, d.ampReleaseMs);
    s.lfoRateHz = real (attr::lfoRate, d.lfoRateHz);
    s.lfoAmount = real (attr::lfoAmt, d.lfoAmount);
    s.lfoTarget = e.getIntAttribute (attr::lfoTarget, load (d.lfoTarget));
}
} // namespace SynthBlocks
