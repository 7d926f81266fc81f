#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

/** The machine's own typed values: the varispeed ratio (as a percentage or a
    musical interval), the counter's time entry, the punch window's times, the
    FORMAT cycle, the zoom knob and the defect brushes. Pure functions, any
    thread; the editor and the punch window install them on their controls.
    The texts of levels, percentages and times are ValueText's. */
namespace MachineValues
{
//==============================================================================
// Varispeed

struct VarispeedRow
{
    double snap;       // the ratio a snap lands on
    double match;      // the ratio the label is chosen by
    const char* label; // the musical interval
};

/** The musical ratios, slowest first; a tie in the snap goes to the earlier row. */
extern const std::array<VarispeedRow, 13> varispeedRows;

/** With musical snap on, the first row's label whose match value lies within
    0.01; otherwise (or with no row) the ratio as a percentage, "100.0%". */
juce::String varispeedToText (double ratio, bool musicalSnap);

/** "%" means a percentage and "x" a ratio; a bare number above 3 is taken as a
    percentage. So "150%", "150" and "1.5x" all give 1.5, "3.5x" gives 3.5 and
    "3.5" gives 0.035. Unreadable text gives 0. */
double textToVarispeed (const juce::String& text);

/** With musical snap on, the nearest row's snap value (the earlier row on a
    tie); with it off, the value unchanged. */
double snapVarispeedRatio (double proposed, bool musicalSnap);

//==============================================================================
// Counter entry

/** What the counter's editor shows while typing: the last four digits as
    "mm:ss" (no carry), "-" kept in front; a minus alone becomes "-"; text
    without digits or minus stays as typed. */
juce::String formatCounterEntry (const juce::String& typed);

/** The committed counter text in seconds from the zero point: "m:ss" (negated
    when it starts with "-") or a plain number of seconds; nothing for an empty
    text. */
std::optional<double> counterEntrySeconds (const juce::String& text);

/** Track 1's tape in seconds: its length in samples over the engine's rate,
    or 600 s without tracks or rate. */
double tapeLengthSeconds (int trackOneSamples, double engineRate, int numTracks) noexcept;

/** Where a counter entry locates: zero point + entry, within 0..tape length. */
double locateTarget (double entrySeconds, double zeroOffset, double tapeSeconds) noexcept;

/** A tape time's place in the 30-second defect cycle, 0..30. */
double cyclePlace (double seconds) noexcept;

//==============================================================================
// Punch window

/** A punch time relative to the zero point as "mm:ss", "-" in front when
    before it. */
juce::String punchTimeText (double seconds, double zeroOffset);

/** "m:ss" or plain minutes, negated by a "-" anywhere, relative to the zero
    point; the result is tape time (its slider limits it). */
double punchTextToTime (const juce::String& text, double zeroOffset);

//==============================================================================
// Machine controls

/** The FORMAT parameter's next normalised value: the four formats in turn,
    the first after the fourth. */
float nextTapeFormat (float normalised) noexcept;

/** The tape strip's span for the zoom knob: 30 s at 0, 2 s at 1. */
double spanForZoom (double zoom) noexcept;

struct BrushChoice
{
    int kind;            // the strip's brush and the engine's defect kind
    const char* item;    // the brush menu's item
    const char* caption; // the Brush button after the choice
};

/** The brush menu's items, in menu order. */
extern const std::array<BrushChoice, 5> brushChoices;

/** The Brush button's caption for a brush kind; empty for no brush. */
juce::String brushCaption (int kind);
} // namespace MachineValues
