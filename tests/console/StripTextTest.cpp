/*
 * Checks the conversions between a control's value and its text in both directions. Each test is a
 * table of function, input and expected result, run through one loop, so a new case needs just one
 * more row.
 */
#include "console/StripText.h"

#include <gtest/gtest.h>

#include <functional>

TEST (StripText, ValueTextsFollowTheirTables)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (double)> format;
        double value;
        const char* text;
    };

    // Gains are shown as 20 * log10 of the value: 2.0 gives 6.02 and so "+6.0 dB". The fader,
    // meter and readout texts turn to "-inf" at their floor, while the eq text stops at -100. A
    // pan of 0.005 still counts as centre.
    const Case cases[] = {
        { "gain at the floor", StripText::gainText, 0.001, "-inf dB" },
        { "gain at unity", StripText::gainText, 1.0, "0.0 dB" },
        { "gain doubled", StripText::gainText, 2.0, "+6.0 dB" },
        { "gain halved", StripText::gainText, 0.5, "-6.0 dB" },
        { "eq gain never -inf", StripText::eqGainText, 0.0, "-100.0 dB" },
        { "eq gain boosted", StripText::eqGainText, 2.0, "+6.0 dB" },
        { "mid frequency", StripText::frequencyText, 1234.6, "1235 Hz" },
        { "send", StripText::percentText, 0.404, "40 %" },
        { "pan left", StripText::panText, -0.25, "L 25" },
        { "pan centre", StripText::panText, 0.005, "C" },
        { "pan right", StripText::panText, 0.4, "R 40" },
        { "meter silent", StripText::meterText, 0.0, "-inf" },
        { "meter at -6 dB", StripText::meterText, 0.5, "-6.0" },
        { "readout silent", StripText::readoutText, 0.001, "-inf" },
        { "readout over", StripText::readoutText, 2.0, "+6.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.format (c.value), c.text);
    }
}

TEST (StripText, TypedTextsGiveTheirValues)
{
    struct Case
    {
        const char* name;
        std::function<double (const juce::String&)> parse;
        const char* text;
        double value;
    };

    // Typed decibels become 10^(dB / 20), so -6 gives 0.501187 and not the 0.5 that is displayed
    // as -6.0. A pan without a letter uses its sign, so 40 is right.
    const Case cases[] = {
        { "-inf", StripText::gainFromText, "-inf", 0.0 },
        { "INF in capitals", StripText::gainFromText, "-INF dB", 0.0 },
        { "-6", StripText::gainFromText, "-6", 0.501187 },
        { "+6 dB", StripText::gainFromText, "+6 dB", 1.995262 },
        { "below -100", StripText::gainFromText, "-120", 0.0 },
        { "eq -6", StripText::eqGainFromText, "-6 dB", 0.501187 },
        { "frequency", StripText::frequencyFromText, "800 Hz", 800.0 },
        { "send", StripText::percentFromText, "40 %", 0.4 },
        { "pan l 25", StripText::panFromText, "l 25", -0.25 },
        { "pan C", StripText::panFromText, "C", 0.0 },
        { "pan 40", StripText::panFromText, "40", 0.4 },
        { "pan R 10", StripText::panFromText, " R 10 ", 0.1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The expected gains are written with six decimals, hence the tolerance.
        EXPECT_NEAR (c.parse (c.text), c.value, 1.0e-5);
    }
}
