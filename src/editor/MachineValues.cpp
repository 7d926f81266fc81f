/*
 * Converts between what is typed or shown on the machine's controls and the numbers behind it,
 * with constant tables as the only shared data. A counter entry passes through formatCounterEntry
 * while typed, then counterEntrySeconds, then locateTarget. Counter and punch texts share
 * clockSeconds, which drops the sign, so each caller puts it back.
 */
#include "editor/MachineValues.h"

#include <cmath>

namespace MachineValues
{
namespace
{
// "m:ss" in seconds, or a text without a colon as whole minutes; the sign is
// the caller's to read.
double clockSeconds (const juce::String& text)
{
    const auto hasColon = text.contains (":");
    const auto minutes =
        (hasColon ? text.upToFirstOccurrenceOf (":", false, false) : text).getIntValue();
    const auto seconds =
        hasColon ? text.fromFirstOccurrenceOf (":", false, false).getIntValue() : 0;
    // The minutes lose their sign before the seconds are added: "-2:05" gives 125, where -120 + 5
    // would give -115. Seconds above 59 simply carry on, so "1:75" is 135.
    return (double) (std::abs (minutes) * 60 + seconds);
}
} // namespace

const std::array<VarispeedRow, 13> varispeedRows{ {
    { 0.125, 0.125, "1/8x (-3 Oct)" },
    { 0.166667, 0.166, "1/6x (-P5 & -2 Oct)" },
    { 0.2, 0.2, "1/5x (-M3 & -2 Oct)" },
    { 0.25, 0.25, "1/4x (-2 Oct)" },
    { 0.333333, 0.333, "1/3x (-P5 & -1 Oct)" },
    { 0.5, 0.5, "1/2x (-1 Oct)" },
    { 0.666667, 0.666, "2/3x (-P5)" },
    { 0.75, 0.75, "3/4x (-P4)" },
    { 1.0, 1.0, "1.0x (Normal)" },
    { 1.25, 1.25, "5/4x (+M3)" },
    { 1.333333, 1.333, "4/3x (+P4)" },
    { 1.5, 1.5, "3/2x (+P5)" },
    { 2.0, 2.0, "2.0x (+1 Oct)" },
} };

// Menu order differs from kind order, so look a brush up by `kind`, never by index: the second
// item is kind 4.
const std::array<BrushChoice, 5> brushChoices{ {
    { 1, "Dropout", "Brush: Dropout" },
    { 4, "Crinkle", "Brush: Crinkle" },
    { 5, "Drag (Tension)", "Brush: Drag" },
    { 3, "Flutter", "Brush: Flutter" },
    { 2, "Splice (Razor)", "Brush: Splice" },
} };

juce::String varispeedToText (double ratio, bool musicalSnap)
{
    // A ratio of 0.67 is 0.004 from 0.666 and reads "2/3x (-P5)"; 0.68 is 0.014 away and reads
    // "68.0%".
    if (musicalSnap)
        for (const auto& row : varispeedRows)
            if (std::abs (ratio - row.match) < 0.01)
                return row.label;

    return juce::String (ratio * 100.0, 1) + "%";
}

double textToVarispeed (const juce::String& text)
{
    // Both marks are looked for before they are stripped, since they decide how the number is
    // read; "%" wins if both are there.
    const auto percent = text.contains ("%");
    const auto ratio = text.containsAnyOf ("xX");
    const auto value = (double) (float) text.removeCharacters ("%xX").getDoubleValue();

    // "3.5x" is a ratio like "0.5x"; only a bare number above the knob's
    // range is read as a percentage.
    if (percent || (! ratio && value > 3.0))
        return value / 100.0;

    return value;
}

double snapVarispeedRatio (double proposed, bool musicalSnap)
{
    if (! musicalSnap)
        return proposed;

    auto best = proposed;
    auto bestDistance = 100.0;

    for (const auto& row : varispeedRows)
    {
        const auto distance = std::abs (proposed - row.snap);

        // Strictly less keeps the earlier row on a tie: 1.75 is 0.25 from both 1.5 and 2.0 and
        // lands on 1.5.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = row.snap;
        }
    }

    return best;
}

juce::String formatCounterEntry (const juce::String& typed)
{
    const auto negative = typed.contains ("-");
    auto digits = typed.retainCharacters ("0123456789");

    // Keeping the last four lets digits shift in from the right: typing 3 after "00:05" gives
    // 00053, then 0053, shown as "00:53".
    if (digits.length() > 4)
        digits = digits.getLastCharacters (4);

    if (digits.isEmpty())
        return negative ? juce::String ("-") : typed;

    digits = digits.paddedLeft ('0', 4);
    return (negative ? "-" : "") + digits.substring (0, 2) + ":" + digits.substring (2);
}

std::optional<double> counterEntrySeconds (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return std::nullopt;

    // Without a colon the counter means seconds, so "90" is 90 s; clockSeconds would take it as
    // minutes.
    if (! trimmed.contains (":"))
        return trimmed.getDoubleValue();

    const auto t = clockSeconds (trimmed);
    // The sign comes from the text because "-0:30" has no negative number in it to carry one.
    return trimmed.startsWith ("-") ? -t : t;
}

double tapeLengthSeconds (int trackOneSamples, double engineRate, int numTracks) noexcept
{
    if (engineRate > 0.0 && numTracks > 0)
        return trackOneSamples / engineRate;

    return 600.0;
}

double locateTarget (double entrySeconds, double zeroOffset, double tapeSeconds) noexcept
{
    // The lower limit is applied last, so the result is never negative, even for a negative tape
    // length.
    return juce::jmax (0.0, juce::jmin (zeroOffset + entrySeconds, tapeSeconds));
}

double cyclePlace (double seconds) noexcept
{
    // fmod keeps the sign of its input: -5 stays -5 and becomes 25, while 65 gives 5.
    auto place = std::fmod (seconds, 30.0);
    return place < 0.0 ? place + 30.0 : place;
}

juce::String punchTimeText (double seconds, double zeroOffset)
{
    const auto difference = seconds - zeroOffset;
    const auto whole = (int) std::abs (difference);
    return (difference < 0.0 ? "-" : "")
           + juce::String::formatted ("%02d:%02d", whole / 60, whole % 60);
}

double punchTextToTime (const juce::String& text, double zeroOffset)
{
    const auto t = clockSeconds (text);
    // The sign belongs to the distance from the zero point, so it is applied before the offset:
    // "-0:30" with a zero point at 100 gives 70.
    return (text.contains ("-") ? -t : t) + zeroOffset;
}

float nextTapeFormat (float normalised) noexcept
{
    // Thirds are inexact in float; rounding finds the index where truncation could fall one short
    // and repeat a format.
    const auto index = (int) std::round (normalised * 3.0f);
    const auto next = index >= 3 ? 0 : index + 1;
    return (float) next / 3.0f;
}

double spanForZoom (double zoom) noexcept
{
    return 30.0 - 28.0 * zoom;
}

juce::String brushCaption (int kind)
{
    for (const auto& choice : brushChoices)
        if (choice.kind == kind)
            return choice.caption;

    return {};
}
} // namespace MachineValues
