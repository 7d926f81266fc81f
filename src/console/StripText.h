#pragma once

#include <juce_core/juce_core.h>

/** The value texts of the console's knobs and faders and of its meters:
    value to text and typed text back to value. Pure functions; any thread. */
namespace StripText
{
/** 20 log10 v, never below -100; -100 for v <= 0. */
double decibels (double value) noexcept;

/** Trim and volume: "-inf dB" at 0.001 or less, else "+6.0 dB", "0.0 dB". */
juce::String gainText (double value);
/** Text containing "inf" (any case) gives 0, else the leading number as dB. */
double gainFromText (const juce::String& text);

/** The EQ gains: as gainText without "-inf". */
juce::String eqGainText (double value);
double eqGainFromText (const juce::String& text);

/** The mid frequency: "1200 Hz"; back: the leading number. */
juce::String frequencyText (double value);
double frequencyFromText (const juce::String& text);

/** The sends: "40 %"; back: the leading number / 100. */
juce::String percentText (double value);
double percentFromText (const juce::String& text);

/** Pan -1..1: "L 25", "C", "R 40"; back: "l 25" -> -0.25, "C" -> 0, "40" -> 0.4. */
juce::String panText (double value);
double panFromText (const juce::String& text);

/** A meter's numeric reading: dB not below -60, "-inf" at -59.9 or less, else
    one decimal. */
juce::String meterText (double level);

/** The master readout: "+1.2", "-6.0" or "-inf" at 0.001 or less. */
juce::String readoutText (double level);
} // namespace StripText
