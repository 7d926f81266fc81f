/*
 * Renders the mixing console inside a complete plugin editor and checks the result by pixel, text
 * and contrast, saving three of the pictures. Tests set up tracks, names and routing on the
 * engine, then open the editor's machine view, through which the console is reached. Where meters
 * matter, levels are pushed through the engine and the console's timers are stepped by hand before
 * the picture is taken. The contrast tests repeat their checks for each look of a sweep that runs
 * over one shared engine.
 */
#include "ConsoleFixture.h"

#include "console/ConsoleLayout.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "editor/EditorLayout.h"
#include "support/ContrastSweep.h"
#include "support/Screenshots.h"

#include <functional>

class ConsoleScreenshots : public ConsoleFixture
{
protected:
    /** Opens the machine of an 8-track reel once in each contrast look and hands it to `check`. */
    void inEveryContrastLook (
        const std::function<void (const ContrastLook&, BrevoxaAudioProcessorEditor&)>& check);
};

namespace
{
// Takes the picture from the editor and not from the console, so the console appears as the editor
// composes it. The image's origin is the console's top left corner and the scale is 1, so console
// coordinates can be used directly as pixel positions. The machine must be open, since the console
// pointer is used unchecked.
juce::Image snapshotConsole (BrevoxaAudioProcessorEditor& editor)
{
    auto* console = editor.getConsole();
    const auto area = editor.getLocalArea (console, console->getLocalBounds());
    return editor.createComponentSnapshot (area, true, 1.0f);
}

// Stands in for the message loop: each round steps the console's timer first and then that of each
// strip, so meters and button texts catch up with the engine a known number of times.
void tick (StudioConsoleComponent& console, int ticks)
{
    for (int i = 0; i < ticks; ++i)
    {
        console.runTimerTick();
        for (int s = 0; s < StudioConsoleComponent::numStrips; ++s)
            console.getStrip (s)->runTimerTick();
    }
}
} // namespace

void ConsoleScreenshots::inEveryContrastLook (
    const std::function<void (const ContrastLook&, BrevoxaAudioProcessorEditor&)>& check)
{
    // The tracks are made once, ahead of the sweep, and the same engine serves each look. A
    // `check` that changes engine state therefore has to put it back itself.
    engine->createTapeTracks (8);
    ContrastSweep::inEveryContrastLook (*engine, folders.appData, check);
}

TEST_F (ConsoleScreenshots, VintageConsoleWithSignalAndMaskingTape)
{
    shape.inputs = 8;
    engine->createTapeTracks (8);
    const char* const names[] = { "Kick", "Snare", "Hats", "Bass", "Keys", "Gtr", "Vox", "Pad" };

    // Track numbers start at 1 while the array starts at 0: track 8 takes names[7], "Pad".
    for (int n = 1; n <= 8; ++n)
        engine->setTrackName (n, names[n - 1]);

    engine->setShowMaskingTape (true);
    prepare (shape);
    auto& lanes = engine->getLanes();
    // Lanes count from 0, so the first two strips, "Kick" and "Snare", share the one new group,
    // and lane 6 below is the seventh strip, "Vox".
    lanes.laneGroup[0] = lanes.laneGroup[1] = engine->createGroup ("Drums");
    engine->setAutomationMode (6, BrevoxaAudioProcessor::automationRead);

    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
    editor.showMachine();
    auto& desk = *editor.getConsole();

    // Input t feeds strip t, which is why strip 3 has to show "IN 4" further down. The sources are
    // written straight into the engine, so the editor is refreshed before the texts are read.
    for (int t = 0; t < 8; ++t)
        engine->getConsole().inputSource[(size_t) t] = t;

    editor.refreshConsole();
    // One level per input, held for 0.3 seconds of samples (14400 at 48 kHz). The levels climb
    // gently up to input 7, and the last one is high enough to take strip 7's meter past 1.0.
    runLevels ({ 0.03f, 0.06f, 0.1f, 0.14f, 0.18f, 0.22f, 0.26f, 0.55f },
               (int) (shape.sampleRate * 0.3));
    tick (desk, 1); // a second tick without new audio would let the meters fall
    EXPECT_GT (desk.getStrip (7)->getMeterLevel(), 1.0f);
    EXPECT_EQ (desk.getStrip (3)->ioButton.getButtonText(), "IN 4");
    EXPECT_TRUE (desk.getStrip (0)->nameLabel.isVisible());

    // The master averages settle over the paints, as on screen.
    for (int i = 0; i < 60; ++i)
        desk.createComponentSnapshot ({ 15, 30, 150, 175 });

    EXPECT_TRUE (Screenshots::save (snapshotConsole (editor), "console-vintage"));
}

TEST_F (ConsoleScreenshots, TwentyFourTrackReelOnItsThirdPage)
{
    engine->createTapeTracks (24);

    // Names just the tracks of the third page, 17 to 24, as these are the ones in the picture.
    for (int n = 17; n <= 24; ++n)
        engine->setTrackName (n, "Take " + juce::String (n));

    engine->setShowMaskingTape (true);
    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
    editor.showMachine();
    // A page holds eight tracks, so two steps lead from 0 over 8 to 16. The page value is the
    // zero-based index of its first track: strip 0 then carries track 17 and strip 7 track 24.
    editor.pageTracks();
    editor.pageTracks();
    auto& desk = *editor.getConsole();
    // An assertion, because the ids and names checked next mean nothing on another page.
    ASSERT_EQ (desk.getTrackPage(), 16);
    EXPECT_EQ (desk.getStrip (0)->volumeFader.getComponentID(), "VOL_17");
    EXPECT_EQ (desk.getStrip (7)->nameLabel.getText(), "Take 24");
    tick (desk, 2);

    EXPECT_TRUE (Screenshots::save (snapshotConsole (editor), "console-24-tracks-page-3"));
}

TEST_F (ConsoleScreenshots, FlatConsoleInTheDefaultDarkTheme)
{
    // The theme file has to be on disk before the editor is built, since nothing later in the test
    // switches the look. The assertion on isModernUI stops the test if the flat look did not come
    // up.
    folders.appData.createDirectory();
    juce::XmlElement theme ("THEME");
    theme.setAttribute ("useModernUI", true);
    theme.setAttribute ("isDark", true);
    ASSERT_TRUE (theme.writeTo (folders.appData.getChildFile ("modern_theme.xml")));

    shape.inputs = 8;
    engine->createTapeTracks (8);
    engine->setShowMaskingTape (true);
    engine->setTrackName (1, "Lead");
    prepare (shape);
    engine->getLanes().laneGroup[2] = engine->createGroup ("Keys");

    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
    editor.showMachine();
    ASSERT_TRUE (editor.isModernUI());
    auto& desk = *editor.getConsole();

    runLevels ({ 0.2f, 0.4f, 0.0f }, (int) (shape.sampleRate * 0.3));
    tick (desk, 1);

    // The flat bar of a strip with signal is drawn in its teal.
    const auto meter = desk.getStrip (0)->createComponentSnapshot ({ 0, 0, 60, 52 }, true, 1.0f);
    // The sample point is the middle column, four rows above the snapshot's lower edge, where even
    // a low meter reading has colour. The match is exact, so it also needs the scale of 1.
    EXPECT_EQ (meter.getPixelAt (30, 48), juce::Colour (0xff1abc9c));

    EXPECT_TRUE (Screenshots::save (snapshotConsole (editor), "console-flat"));
}

TEST_F (ConsoleScreenshots, TheMaskingTapeLiesUnderTheNamesBelowTheFadersOnly)
{
    engine->createTapeTracks (8);
    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (EditorLayout::designWidth, EditorLayout::designHeight);
    editor.showMachine();

    // Toggles only when the current state differs from the wanted one, so both shots come out
    // right whichever way the tape starts.
    const auto shot = [&] (bool tape)
    {
        if (editor.isMaskingTapeShown() != tape)
            editor.toggleMaskingTape();
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    };
    const auto without = shot (false);
    const auto with = shot (true);

    auto* desk = editor.getConsole();
    auto* strip = desk->getStrip (2);
    const auto fader = editor.getLocalArea (strip, strip->volumeFader.getBounds());
    const auto name = editor.getLocalArea (strip, strip->nameLabel.getBounds());
    // Two pixels inside the fader's left edge: still within the strip, but clear of the slot in
    // the middle.
    const auto x = fader.getX() + 2;

    // The tape's rows in a column of the strip, beside its fader slot.
    int top = -1, bottom = -1;
    for (int y = 0; y < with.getHeight(); ++y)
        if (with.getPixelAt (x, y) != without.getPixelAt (x, y))
        {
            // The first differing row fixes `top`, and each later one moves `bottom`. If rows 700
            // to 720 differ, the result is 700 and 720.
            top = top < 0 ? y : top;
            bottom = y;
        }

    // Still -1 when no row differed, which would mean that the tape was not drawn in this column
    // at all.
    ASSERT_GE (top, 0);
    // getBottom() is one past the fader's last row, so the strict comparison demands at least one
    // bare row between fader and tape.
    EXPECT_LT (fader.getBottom(), top);
    EXPECT_GE (name.getCentreY(), top);
    EXPECT_LE (name.getCentreY(), bottom);

    // Nowhere but over the strips: the master column and the deck stay bare.
    const auto strips = editor.getLocalArea (desk, desk->getStripsArea());
    // One column 20 pixels outside each end of the strips. ASSERT stops at the first differing
    // pixel instead of reporting a failure for every row.
    for (const auto column : { strips.getX() - 20, strips.getRight() + 20 })
        for (int y = 0; y < with.getHeight(); ++y)
            ASSERT_EQ (with.getPixelAt (column, y), without.getPixelAt (column, y))
                << column << ", " << y;
}

TEST_F (ConsoleScreenshots, TheMasterColumnsCaptionsAndUnityMarksReadInEveryLook)
{
    inEveryContrastLook (
        [] (const ContrastLook& c, BrevoxaAudioProcessorEditor& editor)
        {
            auto& desk = *editor.getConsole();
            const auto image = snapshotConsole (editor);
            // Only the flat dark theme letters its panel in light text; the flat light theme and
            // the vintage look use dark text there.
            const auto lightText = c.flat && c.dark;

            const auto layout = ConsoleLayout::console (desk.getWidth(), desk.getHeight(), c.flat);
            const auto box = ConsoleLayout::meterBox (c.flat);
            // The meter's L and R are light on the vintage look's black box.
            const auto onBox = lightText || ! c.flat;

            // One piece of lettering to measure: its area in console coordinates, and whether the
            // text is the light or the dark side of the contrast.
            struct Caption
            {
                juce::String name;
                juce::Rectangle<int> area;
                bool light;
            };

            std::vector<Caption> captions = {
                { "MASTER OUTPUT", { 15, 10, 150, 20 }, lightText },
                { "CLIP", { 135, 30, 30, 10 }, lightText },
                { "L", { box.getX() + 15, box.getBottom() - 10, 15, 10 }, onBox },
                { "R", { box.getX() + 65, box.getBottom() - 10, 15, 10 }, onBox },
            };

            for (const auto& aux : layout.aux)
            {
                captions.push_back (
                    { "aux title", { aux.x - 10, aux.y - 68, aux.width + 20, 15 }, lightText });
                // The unity mark's "0" stands left of the slot, the fader's column.
                captions.push_back (
                    { "aux unity",
                      { aux.fader.getX() - 10, aux.fader.getY(), 12, aux.fader.getHeight() },
                      lightText });
            }

            // One strip stands for all of them. Its fader's bounds are relative to the strip, so
            // they are converted to the console's coordinates, which are also those of the image.
            auto* strip = desk.getStrip (0);
            const auto fader = desk.getLocalArea (strip, strip->volumeFader.getBounds());
            captions.push_back ({ "strip unity",
                                  { fader.getX() - 10, fader.getY(), 12, fader.getHeight() },
                                  lightText });

            for (const auto& caption : captions)
                EXPECT_GE (textContrast (image, caption.area, caption.light),
                           ColourContrast::readableText)
                    << caption.name;
        });
}

TEST_F (ConsoleScreenshots, TheStripKeysReadOnTheirFacesInEveryLook)
{
    inEveryContrastLook (
        [this] (const ContrastLook&, BrevoxaAudioProcessorEditor& editor)
        {
            auto& desk = *editor.getConsole();

            // Strip 1 as it opens (automation OFF, monitoring IN, unarmed);
            // strip 2 reading automation, on tape and armed.
            engine->setAutomationMode (1, BrevoxaAudioProcessor::automationRead);
            // Tape tracks and automation lanes count from 0 but parameter ids from 1, so index 1
            // and "MON_2" mean the same strip.
            engine->getTapeTrack (0)->setArmed (false);
            engine->getTapeTrack (1)->setArmed (true);
            engine->parameters.getParameter ("MON_2")->setValueNotifyingHost (1.0f);
            // The strips take up the new engine state on their timer, so without this tick the
            // picture could show the old keys.
            tick (desk, 1);
            const auto image = snapshotConsole (editor);

            for (const auto strip : { 0, 1 })
                for (auto* key : std::initializer_list<juce::Button*>{
                         &desk.getStrip (strip)->autoButton, &desk.getStrip (strip)->monitorButton,
                         &desk.getStrip (strip)->armButton, &desk.getStrip (strip)->muteButton,
                         &desk.getStrip (strip)->soloButton })
                {
                    SCOPED_TRACE (juce::String (strip + 1) + " " + key->getButtonText());
                    // The middle of the key, clear of the vintage pictures' lamp.
                    const auto area =
                        desk.getLocalArea (key->getParentComponent(), key->getBounds());
                    // The text is looked for in the middle of the key: one of 40 by 20 pixels is
                    // cut by 8 and 5 on each side to 24 by 10. The second area reaches closer to
                    // the edge. Lettering may be lighter or darker than its face, as that changes
                    // with the key's state.
                    EXPECT_GE (textContrastEitherWay (
                                   image, area.reduced (area.getWidth() / 5, area.getHeight() / 4),
                                   area.reduced (3)),
                               ColourContrast::readableText);
                }

            // Undoes the changes to strip 2, or the next look would open with it already armed and
            // reading automation.
            engine->setAutomationMode (1, BrevoxaAudioProcessor::automationOff);
            engine->getTapeTrack (1)->setArmed (false);
            engine->parameters.getParameter ("MON_2")->setValueNotifyingHost (0.0f);
        });
}
