/*
 * Converts linear gains, frequencies, shares and pan positions to display text and typed text back
 * to numbers. Gains go through decibels one way and fromDecibels the other, which share -100 dB as
 * the floor for silence.
 */
#include "StripText.h"

namespace StripText
{
namespace
{
double fromDecibels (double db) noexcept
{
    return db > -100.0 ? std::pow (10.0, db * 0.05) : 0.0;
}

juce::String signedDecibels (double value)
{
    // Negative numbers bring their own minus: 2.0 gives "+6.0 dB" and 0.5 gives "-6.0 dB".
    const auto db = decibels (value);
    return (db > 0.0 ? "+" : "") + juce::String (db, 1) + " dB";
}
} // namespace

double decibels (double value) noexcept
{
    return value > 0.0 ? juce::jmax (-100.0, 20.0 * std::log10 (value)) : -100.0;
}

juce::String gainText (double value)
{
    return value <= 0.001 ? juce::String ("-inf dB") : signedDecibels (value);
}

double gainFromText (const juce::String& text)
{
    // Tested before the number is parsed, so "-inf dB" comes back as exactly 0.
    if (text.containsIgnoreCase ("inf"))
        return 0.0;

    return fromDecibels (text.getDoubleValue());
}

juce::String eqGainText (double value)
{
    return signedDecibels (value);
}

double eqGainFromText (const juce::String& text)
{
    return fromDecibels (text.getDoubleValue());
}

juce::String frequencyText (double value)
{
    return juce::String (juce::roundToInt (value)) + " Hz";
}

double frequencyFromText (const juce::String& text)
{
    return text.getDoubleValue();
}

juce::String percentText (double value)
{
    return juce::String (juce::roundToInt (value * 100.0)) + " %";
}

double percentFromText (const juce::String& text)
{
    return text.getDoubleValue() / 100.0;
}

juce::String panText (double value)
{
    if (value < -0.01)
        return "L " + juce::String (juce::roundToInt (-value * 100.0));

    if (value > 0.01)
        return "R " + juce::String (juce::roundToInt (value * 100.0));

    return "C";
}

double panFromText (const juce::String& text)
{
    // Case and outer spaces do not matter. A letter sets the side, while a bare number carries its
    // own sign: "-40" gives -0.4.
    const auto t = text.trim().toUpperCase();

    if (t == "C")
        return 0.0;

    if (t.startsWith ("L"))
        return -t.substring (1).trim().getDoubleValue() / 100.0;

    if (t.startsWith ("R"))
        return t.substring (1).trim().getDoubleValue() / 100.0;

    return text.getDoubleValue() / 100.0;
}

juce::String meterText (double level)
{
    const auto db = juce::jmax (-60.0, decibels (level));
    // The threshold sits just above the -60 floor, so a level at the floor shows as -inf rather
    // than -60.0.
    return db <= -59.9 ? juce::String ("-inf") : juce::String (db, 1);
}

juce::String readoutText (double level)
{
    if (level <= 0.001)
        return "-inf";

    const auto db = decibels (level);
    return (db > 0.0 ? "+" : "") + juce::String (db, 1);
}
} // namespace StripText
