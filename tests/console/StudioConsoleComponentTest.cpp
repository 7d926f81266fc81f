/*
 * Exercises the console component on a live engine: metering and clip display, layout, aux
 * returns, masking tape and repainting. Most tests build the console alone through the fixture,
 * while the strip menu test needs a whole editor, because the tape flag is held there. Audio is
 * pushed through in blocks and timers are stepped by direct calls, so each test decides when the
 * display catches up. The drawing checks compare pixels of snapshots taken at scale 1.
 */
#include "ConsoleFixture.h"

#include "console/ConsoleLayout.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/EditorLayout.h"
#include "look/ModernLookAndFeel.h"
#include "support/PictureCompare.h"
#include "support/Screenshots.h"

using StudioConsole = ConsoleFixture;

namespace
{
// A monitored input reaches the master through the drive (2), the centre pan
// law and the master headroom (0.35), here with the master fader at 4.
const float inputToMaster = 2.0f * std::cos (0.25f * juce::MathConstants<float>::pi) * 0.35f * 4.0f;

// Builds a left button press by hand, so mouseDown can be called without a real pointer. Position
// and press position are the same point, relative to `c`, with one click and no drag.
juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             juce::ModifierKeys::leftButtonModifier,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             at,
             now,
             1,
             false };
}
} // namespace

TEST_F (StudioConsole, MasterMeterShowsAFullRedBarAndAHoldUntilClicked)
{
    setParameter (*engine, "MASTER_VOL", 4.0f);
    auto& c = makeConsole (2, true);
    // Silence is run past the fade-in first; a level measured during it would come out too low.
    runLevels ({}, (int) (shape.sampleRate * 0.25) + shape.blockSize); // the fade-in
    // Dividing by the path's gain gives the input that arrives at the master as 1.25: the gain is
    // about 1.98, so the input is about 0.63. The assertion that follows confirms this before any
    // pixel is read.
    runLevels ({ 1.25f / inputToMaster }, shape.blockSize);
    ASSERT_NEAR (engine->getMasterPeakLeft(), 1.25f, 1.0e-3f);
    ASSERT_TRUE (engine->isMasterClipping());

    const auto box = ConsoleLayout::meterBox (false);
    // The left bar's column starts 15 pixels into the box, and 7 more lead to about its middle.
    // The lowest 10 rows of the box belong to the letters L and R.
    const auto barX = box.getX() + 15 + 7;
    const auto barBottom = box.getBottom() - 10;
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (barX, barBottom - 1), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (barX, barBottom - 140), juce::Colour (0xffff0000));
    // Red at 140 rows above the base but not at 142 pins down the upper end of a full bar.
    EXPECT_NE (image.getPixelAt (barX, barBottom - 142), juce::Colour (0xffff0000));
    EXPECT_EQ (image.getPixelAt (149, 49), juce::Colour (0xffff0000)); // the clip lamp

    // Quiet again: the bar falls, the hold stays red at the top.
    runLevels ({ 0.5f / inputToMaster }, shape.blockSize);
    image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (barX, barBottom - 140), juce::Colour (0xffff0000));
    // Row 100 lies between the fallen bar and the hold mark, so it shows that the bar itself has
    // dropped.
    EXPECT_NE (image.getPixelAt (barX, barBottom - 100), juce::Colour (0xffff0000));

    // This point is inside the meter box. One press has to reset both the engine's clip flag and
    // the hold value kept in the component's properties.
    c.mouseDown (pressAt (c, { 60.0f, 100.0f }));
    EXPECT_FALSE (engine->isMasterClipping());
    EXPECT_EQ ((double) c.getProperties()["holdL"], 0.0);
    image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    EXPECT_NE (image.getPixelAt (barX, barBottom - 140), juce::Colour (0xffff0000));

    // A press outside the box clears nothing.
    c.getProperties().set ("holdL", 1.0);
    // The hold was just set by hand, because the press before had cleared it; x = 120 lies to the
    // right of the box.
    c.mouseDown (pressAt (c, { 120.0f, 100.0f }));
    EXPECT_EQ ((double) c.getProperties()["holdL"], 1.0);
}

TEST_F (StudioConsole, ANarrowConsoleGivesTheStripsNoWidth)
{
    auto& c = makeConsole (8);
    // So little width leaves nothing for the strips, whose widths must then be exactly 0 and not
    // negative.
    c.setSize (150, 800);

    for (int i = 0; i < StudioConsoleComponent::numStrips; ++i)
        EXPECT_EQ (c.getStrip (i)->getWidth(), 0);
}

TEST_F (StudioConsole, AuxReturnsCarryTheirIdsAndAutomationModes)
{
    auto& c = makeConsole (8);
    EXPECT_EQ (c.aux1Return.getComponentID(), "AUX1_RETURN");
    EXPECT_EQ (c.aux2Pan.getComponentID(), "AUX2_PAN");
    EXPECT_EQ (c.aux2Mute.getComponentID(), "AUX2_MUTE");
    EXPECT_EQ (c.aux1Return.getBounds(), juce::Rectangle<int> (35, 625, 44, 110));

    // Lanes 24 and 25 belong to the two aux returns, following the 24 tracks at 0 to 23. Result 0
    // is a closed menu and must leave the mode alone, while 5 selects writing.
    c.applyAutomationModeChoice (25, c.aux2Auto, 0); // dismissed
    EXPECT_EQ (engine->getAutomationMode (25), 0);
    c.applyAutomationModeChoice (25, c.aux2Auto, 5);
    EXPECT_EQ (engine->getAutomationMode (25), BrevoxaAudioProcessor::automationWrite);
    EXPECT_EQ (c.aux2Auto.getButtonText(), "WRT");

    engine->setAutomationMode (24, BrevoxaAudioProcessor::automationRead);
    // The mode was changed on the engine directly, so the button learns of it through the timer.
    c.runTimerTick();
    EXPECT_EQ (c.aux1Auto.getButtonText(), "READ");
    EXPECT_EQ (c.aux1Auto.findColour (juce::TextButton::textColourOffId),
               juce::Colour (0xff008000));

    // Calling the slider's callbacks stands in for a real drag. The lane must count as touched
    // from the start of the drag until its end.
    c.aux1Return.onDragStart();
    EXPECT_TRUE (engine->getLanes().laneTouched[24].load());
    c.aux1Return.onDragEnd();
    EXPECT_FALSE (engine->getLanes().laneTouched[24].load());
}

TEST_F (StudioConsole, MaskingTapeShowsOrHidesEveryScribbleStrip)
{
    auto& c = makeConsole (8);
    c.setMaskingTapeVisible (false);

    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (c.getStrip (i)->nameLabel.isVisible());

    c.setMaskingTapeVisible (true);
    EXPECT_TRUE (c.getStrip (5)->nameLabel.isVisible());
}

TEST_F (StudioConsole, StripMenuTogglesTheEditorsMaskingTape)
{
    engine->createTapeTracks (8);
    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
    editor.showMachine();
    auto* c = editor.getConsole();
    // Comparing with the starting state makes the test independent of the default.
    const auto before = editor.isMaskingTapeShown();

    // The choice is made on strip 2 but read on strip 7, which shows that it goes through the
    // editor to the whole console.
    c->getStrip (2)->applyContextChoice (2);
    EXPECT_NE (editor.isMaskingTapeShown(), before);
    EXPECT_EQ (engine->getShowMaskingTape(), ! before);
    EXPECT_EQ (c->getStrip (7)->nameLabel.isVisible(), ! before);

    c->getStrip (2)->runTimerTick(); // the timer keeps the labels with the editor's flag
    EXPECT_EQ (c->getStrip (2)->nameLabel.isVisible(), ! before);
}

TEST_F (StudioConsole, TimersRepaintOnlyMetersAndNothingWhileSilent)
{
    shape.inputs = 8;
    auto& c = makeConsole (8, true);

    auto tickAll = [&] (int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            c.runTimerTick();
            for (int s = 0; s < 8; ++s)
                c.getStrip (s)->runTimerTick();
        }
    };

    auto counts = [&]
    {
        // Entry 0 is the console and entry s + 1 is strip s, so `before[3]` further down belongs
        // to strip 2.
        std::vector<int> n{ c.getTimerRepaintCount() };
        for (int s = 0; s < 8; ++s)
            n.push_back (c.getStrip (s)->getTimerRepaintCount());
        return n;
    };

    // Signal: the meters move, and only the meter areas are asked for.
    engine->getConsole().inputSource[2] = 2;
    // The third input carries the signal and feeds strip 2, the one whose meter has to move.
    runLevels ({ 0.0f, 0.0f, 0.3f }, 16 * shape.blockSize);
    const auto before = counts();
    tickAll (1);
    EXPECT_GT (c.getTimerRepaintCount(), before[0]);
    EXPECT_GT (c.getStrip (2)->getTimerRepaintCount(), before[3]);
    EXPECT_EQ (c.getStrip (2)->getLastTimerRepaint(),
               ConsoleLayout::stripMeterArea (c.getStrip (2)->getWidth(), 1020));

    // Silence: once the meters have settled, an hour of ticks repaints nothing.
    runLevels ({}, 16 * shape.blockSize);
    // The meters fall gradually, so they get 200 ticks to come to rest before the counts are
    // taken; after that any further repaint is an error.
    tickAll (200);
    const auto settled = counts();
    tickAll (2000);
    EXPECT_EQ (counts(), settled);
}

TEST_F (StudioConsole, RepaintsOfAnyPartDrawTheSamePicture)
{
    // The console draws its master column only when a repaint reaches it (a
    // strip's meter does not): whatever area is repainted, the picture stays
    // the whole one.
    auto& c = makeConsole (8, true);
    ModernLookAndFeel flat;

    for (const auto isFlat : { false, true })
    {
        SCOPED_TRACE (isFlat ? "flat" : "vintage");
        juce::LookAndFeel::setDefaultLookAndFeel (isFlat ? &flat : nullptr);
        // The layout depends on the look, so it has to be worked out again before the reference
        // picture is taken.
        c.resized();
        const auto whole = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        const auto layout = ConsoleLayout::console (c.getWidth(), c.getHeight(), isFlat);

        juce::RectangleList<int> meters;
        // The meter areas are relative to their strips and are converted to the console's
        // coordinates, in which all areas below are given.
        for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
            meters.add (c.getLocalArea (
                c.getStrip (s),
                ConsoleLayout::stripMeterArea (c.getStrip (s)->getWidth(), c.getHeight())));

        const struct
        {
            const char* name;
            juce::RectangleList<int> area;
        } cases[] = {
            { "the strips' meters", meters },
            { "the first strip's meter", meters.getRectangle (0) },
            { "the master column", juce::Rectangle<int> (0, 0, layout.masterWidth, 260) },
            { "a band across the master fader", juce::Rectangle<int> (120, 100, 120, 30) },
            { "the whole console", c.getLocalBounds() },
        };

        for (const auto& k : cases)
        {
            SCOPED_TRACE (k.name);
            // Repainting over the finished picture must change no pixel. Anything missing from a
            // partial paint, or drawn twice with transparency, would show up as a difference.
            EXPECT_EQ (differingPixels (repaintedPicture (whole, c, k.area), whole), 0);
        }
    }

    // The default look must be reset before `flat` is destroyed at the end of the test. The checks
    // above are EXPECTs, which do not leave the test early, so a failed one still gets here.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
