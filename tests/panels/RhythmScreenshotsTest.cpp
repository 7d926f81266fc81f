/*
 * Paints the rhythm machine's editor, its step sequencer and its drum pads into images for each
 * look in contrastLooks, saves them and measures how well the key texts stand out. One engine and
 * one machine are set up first, with a pattern, a running sequencer and a loaded sample. The
 * components for each look are then built on that same machine, so what one round changes in it is
 * still there in the next.
 */
#include "PanelTestSupport.h"
#include "SampleFiles.h"

#include "look/ModernLookAndFeel.h"
#include "panels/BuiltInRhythmEditor.h"
#include "panels/DrumPadsComponent.h"
#include "panels/RhythmBreakoutComponent.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"

class RhythmScreenshotsTest : public EngineFixture
{
};

TEST_F (RhythmScreenshotsTest, PanelSequencerAndPadsInBothLooks)
{
    prepare();
    engine->addBuiltInInstrument (SlotRack::rhythmMachineType);
    const auto slot = engine->getSlots().instrumentSlots.front();
    auto& machine = *slot->rhythmMachine;
    machine.loadFactoryPattern (0);
    machine.playing = true;

    // A block long enough to move the sequencer a few steps on.
    juce::AudioBuffer<float> buffer (2, 20000);
    machine.processBlock (buffer, {}, 120.0, false, 0.0);

    // The file holds 480 frames at 48000 a second, 10 ms. Its name matters more than its sound:
    // the pad's button has to show it without the extension.
    const auto sample = writeSampleFile (root / "Cabasa.wav", 480);
    ASSERT_TRUE (
        machine.loadPadSample (3, sample.getFullPathName(), engine->getAudioFormatManager())
            .wasOk());

    machine.tempoSync = true;

    for (const auto& look : contrastLooks)
    {
        SCOPED_TRACE (look.name);
        const auto flatLook = look.flat;
        ModernLookAndFeel flat;
        flat.setDarkMode (look.dark);
        // Declared after the look and before the components, so that the components go first, then
        // the default is reset, and the look itself goes last. In another order the default would
        // point at a destroyed look.
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (flatLook)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        const juce::String suffix = ! flatLook ? "-vintage" : (look.dark ? "-flat-dark" : "-flat");

        BuiltInRhythmEditor panel (*engine, slot);
        // The look change and the timer tick are called by hand, since no message loop runs here
        // to bring the panel up to date before the snapshot.
        panel.lookAndFeelChanged();
        panel.runTimerTick();
        // A step of zero or more shows that the tick picked up the position which the processed
        // block left behind.
        ASSERT_GE (panel.getShownStep(), 0);
        const auto panelImage = panel.createComponentSnapshot (panel.getLocalBounds());
        EXPECT_TRUE (Screenshots::save (panelImage, "rhythm-machine" + suffix));
        EXPECT_EQ (panel.sampleButtons[3]->getButtonText(), "Cabasa");

        // Unlit and lit keys: a pattern, the selected pattern, DAW SYNC and
        // the running machine's ON.
        const auto selected = panel.patternButtons[machine.selectedPattern.load()];
        // Without lit keys the loop below would measure unlit ones alone and still pass.
        ASSERT_TRUE (selected->getToggleState() && panel.playButton.getToggleState()
                     && panel.dawSyncButton.getToggleState());

        for (auto* key :
             { panel.patternButtons[1], selected, &panel.dawSyncButton, &panel.playButton })
        {
            SCOPED_TRACE (key->getButtonText());
            // Leaving out the outer 3 pixels keeps the key's edge from counting as text or
            // background.
            EXPECT_GE (textContrastEitherWay (panelImage, key->getBounds().reduced (3)),
                       ColourContrast::readableText);
        }

        RhythmBreakoutComponent sequencer (*engine, slot);
        sequencer.setSize (1100, 700);
        sequencer.lookAndFeelChanged();
        sequencer.runTimerTick();
        EXPECT_TRUE (
            Screenshots::save (sequencer.createComponentSnapshot (sequencer.getLocalBounds()),
                               "rhythm-sequencer" + suffix));

        DrumPadsComponent pads (*engine, slot);
        pads.setSize (800, 350);
        // Pad 5 is held while the image is taken, so the picture has a pressed pad, and the
        // contrast is read from the untouched pad 6.
        pads.pad (5).mouseDown (panelMouseAt (pads.pad (5), { 10.0f, 10.0f }));
        const auto padsImage = pads.createComponentSnapshot (pads.getLocalBounds());
        EXPECT_TRUE (Screenshots::save (padsImage, "drum-pads" + suffix));
        EXPECT_GE (textContrast (padsImage, pads.pad (6).getBounds().reduced (20),
                                 ! flatLook || ModernLookAndFeel::isDark (flat.cChassis1)),
                   4.5f);
        // Each round ends its own press, because the machine behind the pads is shared by the
        // rounds.
        pads.pad (5).mouseUp (panelMouseAt (pads.pad (5), { 10.0f, 10.0f }));
    }
}
