/*
 * Holds the layouts of the slide panel and the stage panel at their design widths to written-out
 * pixel figures, and the stage knobs' value texts to their wording. The layout functions are
 * called directly with a width and a height, so no panel is created and no state passes between
 * the tests.
 */
#include "panels/SlidePanelGeometry.h"
#include "panels/SlideKeyboard.h"
#include "panels/StagePanelGeometry.h"

#include <gtest/gtest.h>

using R = juce::Rectangle<int>;

// Sections stand 15 apart in both directions. In the lower row 127 + 322 + 15 = 464 and 464 + 242
// + 15 = 721, and that row starts at 83 + 180 + 15 = 278.
TEST (SlidePanelGeometry, DesignSizeGivesTheFiguresOfTheFront)
{
    using namespace SlidePanelGeometry;
    const auto l = layoutOf (1350, 500);
    EXPECT_EQ (l.frame.x0, 112);
    EXPECT_EQ (l.frame.w0, 1124);
    EXPECT_EQ (l.frame.ty, 38);

    struct Case
    {
        const char* name;
        R actual, expected;
    };

    // The knobs are numbered through the sections in turn, so 5 is still in GLOBAL and 6 is the
    // first of the lower row. A caption lies 18 above its knob and shares its centre: 127 + 35 =
    // 142 + 20 = 162.
    const Case cases[] = {
        { "GLOBAL", l.sections[global], { 127, 83, 430, 180 } },
        { "SLIDE CONTROL", l.sections[slideControl], { 572, 83, 649, 180 } },
        { "OSCILLATORS", l.sections[oscillators], { 127, 278, 322, 150 } },
        { "FILTER", l.sections[filter], { 464, 278, 242, 150 } },
        { "FILTER ENVELOPE", l.sections[filterEnvelope], { 721, 278, 242, 150 } },
        { "AMP ENVELOPE", l.sections[ampEnvelope], { 978, 278, 242, 150 } },
        { "strip", l.strip, { 592, 188, 609, 40 } },
        { "keyboard", l.keyboard, { 592, 123, 609, 55 } },
        { "preset", l.presetButton, { 1086, 48, 130, 20 } },
        { "MIDI LEARN", l.midiLearnButton, { 986, 48, 90, 20 } },
        { "TOUCH", l.touchButton, { 1006, 91, 65, 24 } },
        { "LIGHTS", l.lightsButton, { 1076, 91, 65, 24 } },
        { "KBD", l.keyboardButton, { 1146, 91, 65, 24 } },
        { "GATE", l.gateButton, { 242, 128, 120, 24 } },
        { "LATCH", l.latchButton, { 372, 128, 70, 24 } },
        { "MASTER", l.knobs[0].knob, { 142, 183, 40, 56 } },
        { "MASTER caption", l.knobs[0].caption, { 127, 165, 70, 20 } },
        { "VIB ATTACK", l.knobs[5].knob, { 500, 183, 40, 56 } },
        { "LEVEL 1", l.knobs[6].knob, { 147, 364, 40, 56 } },
        { "amp RELEASE", l.knobs[20].knob, { 1169, 364, 40, 56 } },
        { "WAVE 1", l.boxes[0].knob, { 127, 323, 80, 22 } },
        { "WAVE 1 caption", l.boxes[0].caption, { 127, 305, 80, 20 } },
        { "WAVE 2", l.boxes[1].knob, { 368, 323, 80, 22 } },
        { "TYPE", l.boxes[2].knob, { 536, 323, 96, 22 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.actual, c.expected);
    }

    // Knob 20 in the table above is thus the last one.
    EXPECT_EQ (l.knobs.size(), 21u);
    // The strip's thumb travel is the keyboard's: x(n) = 604 + 12.1875 (n - 36).
    EXPECT_EQ (l.strip.getX(), l.keyboard.getX());
    EXPECT_EQ (l.strip.getWidth(), l.keyboard.getWidth());
}

TEST (StagePanelGeometry, DesignWidthGivesTheButtonsAndKnobs)
{
    using namespace StagePanelGeometry;

    // Two heights show that the upper part stays put while the keyboard keeps to the bottom edge,
    // starting at 480 - 320 = 160 and at 800 - 320 = 480.
    for (const auto height : { 480, 800 })
    {
        SCOPED_TRACE (height);
        const auto l = layoutOf (1350, height);
        EXPECT_EQ (l.modelSelect, R (127, 82, 1094, 100));
        EXPECT_EQ (l.toneAndModulation, R (127, 197, 1094, 150));
        EXPECT_EQ (l.keyboard, R (0, height - 320, 1350, 320));
        EXPECT_EQ (l.keyboardButton, R (926, 47, 50, 20));

        // The buttons are 140 wide with gaps of 15, so they start 155 apart. The knobs share the
        // section's 1094 in six cells of 182.33, and their centres are cut to whole pixels: 127 +
        // 91.17 gives 218, and one cell on 400.5 gives 400.
        const int buttonXs[] = { 217, 372, 527, 682, 837, 992 };
        const int centres[] = { 218, 400, 582, 765, 947, 1129 };

        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ (l.modelButtons[i], R (buttonXs[i], 127, 140, 34)) << i;
            // Knob and caption are both centred on the same column, so half of each width comes
            // off: 30 of 60 and 50 of 100.
            EXPECT_EQ (l.knobs[i], R (centres[i] - 30, 262, 60, 76)) << i;
            EXPECT_EQ (l.captions[i], R (centres[i] - 50, 242, 100, 20)) << i;
        }
    }
}

TEST (StagePanelGeometry, KnobValueTexts)
{
    struct Case
    {
        double value;
        const char* unit;
        const char* text;
    };

    // A dB value is shown as twelve times the knob's: 0.5 gives +6.0, with the plus sign written
    // out. The value -0.001 gives -0.012, which rounds to zero and must lose its minus sign. Hz
    // values are shown unscaled with one decimal, and values without a unit with two.
    const Case cases[] = {
        { 0.5, " dB", "+6.0 dB" },   { -0.25, " dB", "-3.0 dB" }, { 0.0, " dB", "0.0 dB" },
        { -1.0, " dB", "-12.0 dB" }, { -0.001, " dB", "0.0 dB" }, { 4.0, " Hz", "4.0 Hz" },
        { 0.1, " Hz", "0.1 Hz" },    { 1.0, "", "1.00" },         { 0.333, "", "0.33" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StagePanelGeometry::formatStageKnobValue (c.value, c.unit), c.text)
            << c.value << c.unit;
}
