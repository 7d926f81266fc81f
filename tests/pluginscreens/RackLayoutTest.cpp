/*
 * Checks the rack's column as plain data, without any component: which rows a given content
 * yields, at which heights and with which texts. The first test turns a whole column into one line
 * of text and compares it with the expected line. The second fills the lists and counts rows by
 * kind.
 */
#include "pluginscreens/RackLayout.h"

#include <gtest/gtest.h>

namespace
{
using Kind = RackLayout::Row::Kind;

// Each row becomes its y and its text, joined by "|", and the content height follows after "||",
// so one comparison covers order, position and wording.
juce::String describeColumn (const RackLayout::Column& column)
{
    juce::StringArray rows;

    for (const auto& row : column.rows)
        rows.add (juce::String (row.y) + " " + row.text);

    return rows.joinIntoString ("|") + " || " + juce::String (column.contentHeight);
}
} // namespace

TEST (RackLayout, ColumnsOfTheRack)
{
    struct Case
    {
        const char* name;
        std::function<void (RackLayout::Contents&)> fill;
        const char* expected;
    };

    // A title takes 20, each row 37, and a gap of 10 ends a section. In the empty case the first
    // title is at 10, its row at 30, and the next title at 30 + 37 + 10 = 77.
    const Case cases[] = {
        { "empty", [] (auto&) {},
          "10 INSTRUMENTS|30 + Load Instrument|77 INPUT INSERTS|97 + Add Insert FX|144 AUX "
          "RETURNS|164 Load Aux 1|201 Load Aux 2 || 248" },
        { "an omni and a channel 12 instrument",
          [] (RackLayout::Contents& c) {
              c.instruments = { { "Synth", 0 }, { "Keys", 12 } };
          },
          "10 INSTRUMENTS|30 Synth [Omni]|67 Keys [Ch 12]|104 + Load Instrument|151 INPUT "
          "INSERTS|171 + Add Insert FX|218 AUX RETURNS|238 Load Aux 1|275 Load Aux 2 || 322" },
        { "an instrument without a name",
          [] (RackLayout::Contents& c) {
              c.instruments = { { "", 3 } };
          },
          "10 INSTRUMENTS|30  [Ch 3]|67 + Load Instrument|114 INPUT INSERTS|134 + Add Insert "
          "FX|181 AUX RETURNS|201 Load Aux 1|238 Load Aux 2 || 285" },
        { "each aux case",
          [] (RackLayout::Contents& c)
          {
              // The two aux cases show the precedence: a hosted plug-in wins over a built-in type,
              // and a built-in type wins over the loading flag.
              c.aux[0] = { "Plate", true, 1, true }; // hosted first
              c.aux[1] = { "", false, 2, true };     // built-in before loading
          },
          "10 INSTRUMENTS|30 + Load Instrument|77 INPUT INSERTS|97 + Add Insert FX|144 AUX "
          "RETURNS|164 Aux 1: Plate|201 Aux 2: KVL Tape Echo || 248" },
        { "reverb and loading",
          [] (RackLayout::Contents& c)
          {
              c.aux[0] = { "", false, 1, false };
              c.aux[1] = { "", false, 0, true };
          },
          "10 INSTRUMENTS|30 + Load Instrument|77 INPUT INSERTS|97 + Add Insert FX|144 AUX "
          "RETURNS|164 Aux 1: KVL Analog Reverb|201 Aux 2: Loading... || 248" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RackLayout::Contents contents;
        c.fill (contents);
        EXPECT_EQ (describeColumn (RackLayout::layOut (contents)), c.expected);
    }
}

TEST (RackLayout, FullListsLoseTheirFreePlace)
{
    RackLayout::Contents contents;
    contents.instruments.resize (8, { "Poly", 0 });
    contents.inputInserts.resize (12, "Comp");
    const auto column = RackLayout::layOut (contents);

    int instruments = 0, inserts = 0, free = 0;

    for (const auto& row : column.rows)
    {
        instruments += row.kind == Kind::instrument ? 1 : 0;
        inserts += row.kind == Kind::inputInsert ? 1 : 0;
        // The two aux places are empty here as well; the index test keeps them out of this count.
        free += row.kind == Kind::emptySlot && row.index < 2 ? 1 : 0;
        EXPECT_EQ (row.height, row.kind == Kind::header ? 18 : 35);
    }

    EXPECT_EQ (instruments, 8);
    EXPECT_EQ (inserts, 12);
    EXPECT_EQ (free, 0) << "no \"+ Load Instrument\" and no \"+ Add Insert FX\"";
    // Three titles with their gaps, 8 + 12 + 2 rows and the top margin: 100 + 22 * 37 = 914.
    EXPECT_EQ (column.contentHeight, 30 + 8 * 37 + 30 + 12 * 37 + 30 + 2 * 37 + 10);
}
