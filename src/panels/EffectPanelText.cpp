/*
 * Turns knob values into the text shown beside them and typed text back into knob values, without
 * keeping state. Synced times and rates go through tables of six note divisions: a value picks an
 * index, and a typed name gives the middle of that index's span, so that reading and showing
 * agree. Percentages, pans and plain milliseconds are parsed by ValueText. Titles, captions and
 * poll intervals are chosen by effect type or mode.
 */
#include "EffectPanelText.h"

#include "look/ValueText.h"

namespace EffectPanelText
{
namespace
{
constexpr int numDivisions = 6;
constexpr const char* echoDivisions[numDivisions] = {
    "1/2", "1/4 D", "1/4", "1/8 D", "1/8", "1/16"
};
constexpr const char* modulatorDivisions[numDivisions] = { "1 Bar", "1/2",  "1/4",
                                                           "1/8",   "1/16", "1/32" };

/** The division shown for a position 0..1 along the knob. */
int divisionIndex (double position)
{
    // The factor stays just under 6 so that position 1 gives 5, the last index, and not 6, past
    // the table's end; 0.5 gives 2.995, so index 2.
    return (int) (juce::jlimit (0.0, 1.0, position) * 5.99);
}

/** The index of the division named by `text`, or -1. */
int divisionNamed (const char* const (&names)[numDivisions], const juce::String& text)
{
    // Blanks go from both sides of the comparison, so "1/4d" finds "1/4 D".
    const auto typed = text.removeCharacters (" \t");

    for (int i = 0; i < numDivisions; ++i)
        if (typed.equalsIgnoreCase (juce::String (names[i]).removeCharacters (" ")))
            return i;

    return -1;
}

/** The middle of division i's span, as a position 0..1 along the knob. */
double divisionMiddle (int i)
{
    // Divides by the same 5.99 that divisionIndex multiplies by: index 2 gives 0.417, which leads
    // back to 2.5 and so to index 2.
    return ((double) i + 0.5) / 5.99;
}

constexpr double minEchoMs = 50.0, echoSpanMs = 950.0;
constexpr double slowestHz = 0.1, rateSpanHz = 14.9;
} // namespace

juce::String percent (double x)
{
    return ValueText::percentText (x, ValueText::UnitSpacing::spaced);
}

juce::String pan (double x)
{
    return ValueText::panText (x);
}

juce::String decibel (double x)
{
    return (x > 0.0 ? "+" : "") + juce::String (x, 1) + " dB";
}

juce::String integer (double x)
{
    return juce::String (juce::roundToInt (x));
}

juce::String attack (double x)
{
    return juce::String (x, 2) + " ms";
}

juce::String release (double x)
{
    return juce::String (juce::roundToInt (x)) + " ms";
}

juce::String echoTime (double x, bool synced)
{
    // The time becomes a position along the knob first: 525 ms is (525 - 50) / 950 = 0.5, shown as
    // "1/4".
    if (synced)
        return echoDivisions[divisionIndex ((x - minEchoMs) / echoSpanMs)];

    return juce::String (juce::roundToInt (x)) + " ms";
}

juce::String modulatorSpeed (double x, int mode, bool synced)
{
    // The mode is tested before the sync, so DISTORT shows a percentage even while synced.
    if (mode == distortMode)
        return percent (x);

    if (synced)
        return modulatorDivisions[divisionIndex (x)];

    return juce::String (x * rateSpanHz + slowestHz, 1) + " Hz";
}

double percentFromText (const juce::String& text)
{
    return ValueText::percentFromText (text);
}

double panFromText (const juce::String& text)
{
    return ValueText::panFromText (text);
}

double echoTimeFromText (const juce::String& text, bool synced)
{
    // A division name counts only while synced; "1/4" then gives 50 + 950 x 0.417, about 446 ms.
    // Other text is read as milliseconds.
    if (const auto i = divisionNamed (echoDivisions, text); synced && i >= 0)
        return minEchoMs + echoSpanMs * divisionMiddle (i);

    return ValueText::millisecondsFromText (text);
}

double modulatorSpeedFromText (const juce::String& text, int mode, bool synced)
{
    if (mode == distortMode)
        return percentFromText (text);

    if (const auto i = divisionNamed (modulatorDivisions, text); synced && i >= 0)
        return divisionMiddle (i);

    // Undoes the rate formula of modulatorSpeed: "15 Hz" gives (15 - 0.1) / 14.9 = 1.
    return (text.removeCharacters ("HhZz ").getDoubleValue() - slowestHz) / rateSpanHz;
}

std::pair<juce::String, juce::String> modulatorCaptions (int mode)
{
    if (mode == adtMode)
        return { "VARIANCE", "WIDTH" };

    if (mode == distortMode)
        return { "DRIVE", "MIX" };

    return { "DEPTH", "RATE" };
}

juce::String windowTitle (int type)
{
    switch (type)
    {
    case 1:
        return "KVL Analog Reverb";
    case 2:
        return "KVL Tape Echo";
    case 3:
        return "KVL Opto Comp";
    case 4:
        return "KVL Line Amp";
    case 5:
        return "KVL Equalizer";
    case 7:
        return "KVL Tovrik";
    default:
        return "KVL Multi-Modulator";
    }
}

juce::String panelTitle (int type)
{
    return type == 7 ? juce::String ("KVL Tovrik") : windowTitle (type).toUpperCase();
}

int timerIntervalMs (int type)
{
    return type == 2 || type == 6 ? 66 : type == 3 || type == 7 ? 33 : 0;
}
} // namespace EffectPanelText
