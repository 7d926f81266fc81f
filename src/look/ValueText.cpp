/*
 * Turns control values into display text and typed text back into values. The level texts share
 * decibels and decibelText and differ in whether and where they switch to "-inf" and in showing a
 * plus. The texts are rounded, so a value read back from one keeps only the digits shown.
 */
#include "look/ValueText.h"

namespace ValueText
{
namespace
{
juce::String decibelText (double db, Sign sign)
{
    return (sign == Sign::plusAndMinus && db > 0.0 ? "+" : "") + juce::String (db, 1);
}
} // namespace

double decibels (double gain) noexcept
{
    // The test keeps zero and negative gains away from the logarithm, and the floor catches tiny
    // ones: 0.5 gives about -6.02, while 0.000001 (-120 dB) gives -100.
    return gain > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (gain)) : -100.0;
}

juce::String gainText (double gain, Sign sign)
{
    return gain <= 0.001 ? juce::String ("-inf dB") : decibelText (decibels (gain), sign) + " dB";
}

juce::String eqGainText (double gain)
{
    return decibelText (decibels (gain), Sign::plusAndMinus) + " dB";
}

double eqGainFromText (const juce::String& text)
{
    return gainFromDecibels (text.getDoubleValue());
}

juce::String meterText (double level)
{
    const auto db = juce::jmax (-60.0, decibels (level));
    // The cut lies a little above the floor: a level of 0.00101 is about -59.91 dB and already
    // reads "-inf", where readoutText still shows "-59.9".
    return db <= -59.9 ? juce::String ("-inf") : decibelText (db, Sign::minusOnly);
}

juce::String readoutText (double level)
{
    return level <= 0.001 ? juce::String ("-inf")
                          : decibelText (decibels (level), Sign::plusAndMinus);
}

juce::String percentText (double fraction, UnitSpacing spacing)
{
    return juce::String (juce::roundToInt (fraction * 100.0))
           + (spacing == UnitSpacing::spaced ? " %" : "%");
}

double percentFromText (const juce::String& text)
{
    return text.removeCharacters ("%").getDoubleValue() / 100.0;
}

juce::String frequencyText (double hertz)
{
    return juce::String (juce::roundToInt (hertz)) + " Hz";
}

double frequencyFromText (const juce::String& text)
{
    return text.getDoubleValue();
}

juce::String panText (double pan)
{
    // Values from -0.01 to 0.01 read as centre, so "L 0" and "R 0" never appear; -0.25 gives "L
    // 25".
    if (pan < -0.01)
        return "L " + juce::String (juce::roundToInt (-pan * 100.0));

    if (pan > 0.01)
        return "R " + juce::String (juce::roundToInt (pan * 100.0));

    return "C";
}

double panFromText (const juce::String& text)
{
    const auto t = text.trim().toUpperCase();

    if (t == "C")
        return 0.0;

    if (t.startsWith ("L"))
        return -t.substring (1).trim().getDoubleValue() / 100.0;

    if (t.startsWith ("R"))
        return t.substring (1).trim().getDoubleValue() / 100.0;

    // A bare number carries its own sign: "-40" gives -0.4.
    return text.getDoubleValue() / 100.0;
}

juce::String secondsText (double seconds)
{
    return juce::String (seconds, 1) + " s";
}

double secondsFromText (const juce::String& text)
{
    return text.removeCharacters ("sS ").getDoubleValue();
}

juce::String millisecondsText (double milliseconds)
{
    return juce::String (juce::roundToInt (milliseconds)) + " ms";
}

double millisecondsFromText (const juce::String& text)
{
    // Removes each of these characters wherever it stands, spaces included, so "1 500 ms" becomes
    // "1500" and gives 1500.
    return text.removeCharacters ("msMS ").getDoubleValue();
}
} // namespace ValueText
