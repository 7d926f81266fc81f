/*
 * Renders the built-in effect and instrument panels in the vintage and the flat look and saves
 * each image, failing if a save fails. Settings are written to the slots before the editors open,
 * so the images show moved controls. Compressor panels are first fed real audio by driveMeter,
 * because their needle depends on measured reduction. A final sheet draws both slide keyboards at
 * chosen pitches, one row for each.
 */
#include "PanelTestSupport.h"

#include "look/ModernLookAndFeel.h"
#include "panels/BuiltInEffectEditor.h"
#include "panels/BuiltInKeyboardEditor.h"
#include "panels/BuiltInTannerinEditor.h"
#include "panels/EmbeddedInstrumentKeyboard.h"
#include "panels/InternalInstrumentWindow.h"
#include "panels/SlideKeyboard.h"
#include "panels/TannerinBreakoutComponent.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"

#include <cmath>

namespace
{
/** Runs a loud tone through a compressor insert until its meter shows
    reduction, then lets the panel's needle settle on it. */
void driveMeter (BrevoxaAudioProcessor& engine, SlotRack::InsertPlugin& slot,
                 BuiltInEffectEditor::ContentLayer& layer)
{
    juce::AudioBuffer<float> buffer (2, 256);

    for (int block = 0; block < 200; ++block)
    {
        // Refilled for each block, so the slot gets the plain tone whatever it wrote to the buffer
        // before. The phase runs on across blocks, since block * 256 + i counts samples from the
        // start; 200 blocks make 51200 samples, just over a second at 48 kHz.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.06f * (float) (block * 256 + i)));

        engine.getSlots().processBuiltInInsert (slot, buffer, 120.0);
    }

    // The ticks are called directly, so the needle settles without a running message loop.
    for (int tick = 0; tick < 40; ++tick)
        layer.runTimerTick();
}
} // namespace

class PanelScreenshotsTest : public EngineFixture
{
};

TEST_F (PanelScreenshotsTest, EffectPanelsAndKeyboardInBothLooks)
{
    prepare();

    struct Effect
    {
        const char* name;
        int type;
    };

    const Effect effects[] = { { "reverb", 1 }, { "echo", 2 },      { "opto", 3 }, { "lineamp", 4 },
                               { "eq", 5 },     { "modulator", 6 }, { "fet", 7 } };

    for (const auto flatLook : { false, true })
    {
        // Declared before `scoped`, so the guard is destroyed first at the end of each pass and
        // the look outlives it. In the vintage pass the look exists but is never installed.
        ModernLookAndFeel flat;
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (flatLook)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        const juce::String suffix = flatLook ? "-flat" : "-vintage";

        for (const auto& effect : effects)
        {
            SCOPED_TRACE (effect.name);
            const auto slot = SlotRack::makeBuiltInEffect (effect.type, -1, 48000.0, 256);
            // Written to each slot whatever its type, which spares a branch for each effect.
            slot->laReduction = 60.0f;
            slot->fetInput = 6.0f;
            slot->eqGain[1] = 6.0f;
            slot->eqGain[3] = -4.0f;
            BuiltInEffectEditor editor (*engine, effect.type, slot);
            editor.setSize (700, 354);

            // Only the two compressor types, opto and fet, have a meter to drive; the level is
            // checked before the snapshot is taken.
            if (effect.type == 3 || effect.type == 7)
            {
                driveMeter (*engine, *slot, editor.getContent());
                EXPECT_GT (editor.getContent().getMeterLevel(), 1.0f);
            }

            const auto image = editor.createComponentSnapshot (editor.getLocalBounds());
            EXPECT_TRUE (
                Screenshots::save (image, "effect-" + juce::String (effect.name) + suffix));
        }

        EmbeddedInstrumentKeyboard keyboard (*engine, nullptr);
        keyboard.setSize (1350, 320);
        EXPECT_TRUE (
            Screenshots::save (keyboard.createComponentSnapshot (keyboard.getLocalBounds()),
                               "onscreen-keyboard" + suffix));
    }
}

TEST_F (PanelScreenshotsTest, SlideAndStagePanelsInBothLooks)
{
    prepare();
    engine->addBuiltInInstrument (SlotRack::tannerinType);
    engine->addBuiltInInstrument (SlotRack::stageKeyboardType);
    const auto slide = engine->getSlots().instrumentSlots[0];
    const auto stage = engine->getSlots().instrumentSlots[1];
    slide->tannerinSynth->slidePitch = 61.5f;
    slide->tannerinSynth->gateLatch = true;
    stage->stageKeyboard->model = 3;
    // A static flag shared by the whole process: it is set before the panels are built and cleared
    // after the loop, so later tests don't inherit it.
    InternalInstrumentWindow::instrumentKeyboardShown = true;

    for (const auto flatLook : { false, true })
    {
        ModernLookAndFeel flat;
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (flatLook)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        const juce::String suffix = flatLook ? "-flat" : "-vintage";
        const auto shoot = [&suffix] (juce::Component& c, const char* name)
        {
            // Called by hand so that the component takes on the current default look before it is
            // drawn.
            c.lookAndFeelChanged();
            return Screenshots::save (c.createComponentSnapshot (c.getLocalBounds()),
                                      name + suffix);
        };

        BuiltInTannerinEditor slidePanel (*engine, slide);
        EXPECT_TRUE (slidePanel.latchButton.getToggleState());
        EXPECT_TRUE (shoot (slidePanel, "slide-panel"));

        // Holds a pointer to a button of slidePanel, which therefore has to be declared first and
        // destroyed last.
        TannerinBreakoutComponent performance (*engine, slide, &slidePanel.touchButton);
        performance.setSize (1400, 300);
        EXPECT_TRUE (shoot (performance, "slide-performance"));

        BuiltInKeyboardEditor stagePanel (*engine, stage);
        EXPECT_EQ (stagePanel.getHeight(), 800);
        EXPECT_TRUE (shoot (stagePanel, "stage-keyboard"));
    }

    InternalInstrumentWindow::instrumentKeyboardShown = false;
    // Cleared only after both passes, because they share one slot and each expects the latch
    // button to be on.
    slide->tannerinSynth->gateLatch = false;

    // Both keyboards at the pitches that show the lights' rule.
    const float pitches[] = { 36.0f, 60.0f, 60.25f, 61.5f, 84.0f };
    const int rowHeight = 110;
    juce::Image sheet (juce::Image::ARGB, 1400, rowHeight * 5 * 2, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2b2b2b));

    for (int variant = 0; variant < 2; ++variant)
        for (int i = 0; i < 5; ++i)
        {
            // Five rows for each variant: variant 1 at pitch index 2 gives row 7, so its top is
            // 770. The wide keyboard leaves no room at its right, so its label goes below, at top
            // + 88, still inside the 110 px row.
            const auto top = (variant * 5 + i) * rowHeight;
            SlideKeyboard::Drawing d;
            d.variant =
                variant == 0 ? SlideKeyboard::Variant::panel : SlideKeyboard::Variant::window;
            d.area = variant == 0 ? juce::Rectangle<int> (20, top + 10, 609, 55)
                                  : juce::Rectangle<int> (20, top + 10, 1360, 70);
            d.pitch = pitches[i];
            drawSlideKeyboard (g, d);
            g.setColour (juce::Colours::white);
            g.setFont (14.0f);
            g.drawText (juce::String (pitches[i], 2), variant == 0 ? 660 : 20,
                        variant == 0 ? top + 20 : top + 88, 100, 20,
                        juce::Justification::centredLeft);
        }

    EXPECT_TRUE (Screenshots::save (sheet, "slide-keyboard-lights"));
}
