#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** The texts of typed values on every screen: levels in decibels, percentages,
    frequencies, pan and times, value to text and typed text back to value.
    Pure functions; any thread. The screens install them on their controls. */
namespace ValueText
{
//==============================================================================
// Levels

/** 20 log10 gain, never below -100; -100 for gain <= 0. */
double decibels (double gain) noexcept;

/** 10^(dB / 20), exactly 0 at -100 dB and below, computed in the precision the
    control keeps its value in (float or double). */
template <typename Real>
Real gainFromDecibels (Real decibels) noexcept
{
    return decibels > Real (-100) ? std::pow (Real (10), decibels * Real (0.05)) : Real (0);
}

/** Whether a level's decibels show a "+" when above 0. */
enum class Sign
{
    minusOnly,
    plusAndMinus
};

/** A gain: "-inf dB" at 0.001 or less, else its decibels with one decimal,
    "+6.0 dB" or "6.0 dB" by the sign. */
juce::String gainText (double gain, Sign sign);

/** Text with "inf" (any case) gives 0; else the leading number in dB, taken
    in the precision the control keeps (float or double), gives the gain. */
template <typename Real>
double gainFromText (const juce::String& text)
{
    if (text.containsIgnoreCase ("inf"))
        return 0.0;

    return (double) gainFromDecibels ((Real) text.getDoubleValue());
}

/** An EQ gain: as gainText with the sign, but never "-inf" ("-100.0 dB"). */
juce::String eqGainText (double gain);

/** The leading number as dB, in double precision. */
double eqGainFromText (const juce::String& text);

/** A meter's numeric reading: dB not below -60, "-inf" at -59.9 or less, else
    one decimal. */
juce::String meterText (double level);

/** A level readout: "+1.2", "-6.0" or "-inf" at 0.001 or less. */
juce::String readoutText (double level);

//==============================================================================
// Percentages, frequencies and pan

/** Whether a unit stands apart from its number ("40 %") or against it ("40%"). */
enum class UnitSpacing
{
    spaced,
    tight
};

/** A fraction as a whole percentage: 0.404 gives "40 %" spaced, "40%" tight. */
juce::String percentText (double fraction, UnitSpacing spacing);

/** The number, "%" or not, over 100: "40 %", "40%" and "40" give 0.4. */
double percentFromText (const juce::String& text);

/** A frequency to the whole hertz: "1200 Hz". */
juce::String frequencyText (double hertz);

/** The leading number in hertz. */
double frequencyFromText (const juce::String& text);

/** Pan -1..1: "L 25", "C", "R 40". */
juce::String panText (double pan);

/** "l 25" gives -0.25, "C" 0, "R 40" and a bare "40" 0.4. */
double panFromText (const juce::String& text);

//==============================================================================
// Times

/** Seconds with one decimal: "2.5 s". */
juce::String secondsText (double seconds);

/** The number without its "s" (any case). */
double secondsFromText (const juce::String& text);

/** Whole milliseconds: "50 ms". */
juce::String millisecondsText (double milliseconds);

/** The number without its "ms" (any case). */
double millisecondsFromText (const juce::String& text);
} // namespace ValueText
