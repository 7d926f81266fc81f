/*
 * Pins the conversions between a control's value and its text, in both directions. Gains are
 * linear factors shown in decibels as 20 * log10 (gain), so a doubling reads about 6.0 dB;
 * percentages and pan positions are fractions scaled by 100. The larger tests are tables whose
 * rows carry the values, and in two of them the function too, so one loop serves many formatters
 * or parsers. Texts are compared exactly, parsed gains within a tolerance.
 */
#include "look/ValueText.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The console's texts: signed gains, spaced percentages, double precision.
juce::String gainText (double value)
{
    // The wrapper fixes the sign argument, so the function fits the one-argument signature of the
    // table below.
    return ValueText::gainText (value, ValueText::Sign::plusAndMinus);
}

juce::String percentText (double value)
{
    return ValueText::percentText (value, ValueText::UnitSpacing::spaced);
}
} // namespace

TEST (ValueText, StripTextsFollowTheirTables)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (double)> format;
        double value;
        const char* text;
    };

    // A gain of 0.001 is -60 dB and already shows as -inf, while the EQ text has no such cut and
    // stops at -100.0 dB. 0.404 is 40.4 percent and rounds to 40 %, and a pan of 0.005 is near
    // enough to the middle to show as C.
    const Case cases[] = {
        { "gain at the floor", gainText, 0.001, "-inf dB" },
        { "gain at unity", gainText, 1.0, "0.0 dB" },
        { "gain doubled", gainText, 2.0, "+6.0 dB" },
        { "gain halved", gainText, 0.5, "-6.0 dB" },
        { "eq gain never -inf", ValueText::eqGainText, 0.0, "-100.0 dB" },
        { "eq gain boosted", ValueText::eqGainText, 2.0, "+6.0 dB" },
        { "mid frequency", ValueText::frequencyText, 1234.6, "1235 Hz" },
        { "send", percentText, 0.404, "40 %" },
        { "pan left", ValueText::panText, -0.25, "L 25" },
        { "pan centre", ValueText::panText, 0.005, "C" },
        { "pan right", ValueText::panText, 0.4, "R 40" },
        { "meter silent", ValueText::meterText, 0.0, "-inf" },
        { "meter at -6 dB", ValueText::meterText, 0.5, "-6.0" },
        { "readout silent", ValueText::readoutText, 0.001, "-inf" },
        { "readout over", ValueText::readoutText, 2.0, "+6.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.format (c.value), c.text);
    }
}

TEST (ValueText, TypedStripTextsGiveTheirValues)
{
    struct Case
    {
        const char* name;
        std::function<double (const juce::String&)> parse;
        const char* text;
        double value;
    };

    // Case, outer blanks and the unit do not matter. -6 gives 10^(-6 / 20) = 0.501187, so the text
    // shown for 0.5 does not bring back exactly 0.5. A pan without a letter counts as right.
    const Case cases[] = {
        { "-inf", ValueText::gainFromText<double>, "-inf", 0.0 },
        { "INF in capitals", ValueText::gainFromText<double>, "-INF dB", 0.0 },
        { "-6", ValueText::gainFromText<double>, "-6", 0.501187 },
        { "+6 dB", ValueText::gainFromText<double>, "+6 dB", 1.995262 },
        { "below -100", ValueText::gainFromText<double>, "-120", 0.0 },
        { "eq -6", ValueText::eqGainFromText, "-6 dB", 0.501187 },
        { "frequency", ValueText::frequencyFromText, "800 Hz", 800.0 },
        { "send", ValueText::percentFromText, "40 %", 0.4 },
        { "pan l 25", ValueText::panFromText, "l 25", -0.25 },
        { "pan C", ValueText::panFromText, "C", 0.0 },
        { "pan 40", ValueText::panFromText, "40", 0.4 },
        { "pan R 10", ValueText::panFromText, " R 10 ", 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_NEAR (c.parse (c.text), c.value, 1.0e-5);
    }
}

TEST (ValueText, MasterFaderTextsAndEntries)
{
    struct Shown
    {
        double gain;
        const char* text;
    };

    // The cut includes 0.001 itself; 0.0011 is -59.17 dB and is still shown as a number. With
    // minusOnly a boost has no plus sign, so 2.0 reads 6.0 dB where the strip shows +6.0 dB.
    for (const auto& c :
         { Shown{ 0.001, "-inf dB" }, Shown{ 0.0, "-inf dB" }, Shown{ 0.0011, "-59.2 dB" },
           Shown{ 1.0, "0.0 dB" }, Shown{ 2.0, "6.0 dB" } })
    {
        SCOPED_TRACE (c.gain);
        EXPECT_EQ (ValueText::gainText (c.gain, ValueText::Sign::minusOnly), c.text);
    }

    struct Entry
    {
        const char* text;
        double gain;
        double tolerance;
    };

    // -100 must give exactly 0, while -99 still gives 10^(-99 / 20) = 1.12e-5; its tolerance is
    // small enough to tell the two apart. Text without a number counts as 0 dB, a gain of 1.0, and
    // not as silence.
    for (const auto& c :
         { Entry{ "-INF", 0.0, 0.0 }, Entry{ "-inf dB", 0.0, 0.0 }, Entry{ "inf", 0.0, 0.0 },
           Entry{ "-100", 0.0, 0.0 }, Entry{ "-99", 1.12e-5, 1e-7 }, Entry{ "+6", 1.995, 0.001 },
           Entry{ "-6 dB", 0.501, 0.001 }, Entry{ "rubbish", 1.0, 1e-9 } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_NEAR (ValueText::gainFromText<float> (c.text), c.gain, c.tolerance);
    }
}

TEST (ValueText, TimesAndTightPercentagesRoundTrip)
{
    EXPECT_EQ (ValueText::secondsText (2.5), "2.5 s");
    EXPECT_DOUBLE_EQ (ValueText::secondsFromText ("3.5 S"), 3.5);
    EXPECT_EQ (ValueText::millisecondsText (49.6), "50 ms");
    EXPECT_DOUBLE_EQ (ValueText::millisecondsFromText ("20 MS"), 20.0);
    EXPECT_EQ (ValueText::percentText (1.0, ValueText::UnitSpacing::tight), "100%");
    // The sign is optional when typed and the value is not held to 100: 150 gives 1.5.
    EXPECT_DOUBLE_EQ (ValueText::percentFromText ("150"), 1.5);
    EXPECT_DOUBLE_EQ (ValueText::percentFromText ("50%"), 0.5);
}
