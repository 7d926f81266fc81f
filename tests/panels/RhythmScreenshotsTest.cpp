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

    const auto sample = writeSampleFile (root / "Cabasa.wav", 480);
    ASSERT_TRUE (
        machine.loadPadSample (3, sample.getFullPathName(), engine->getAudioFormatManager())
            .wasOk());

    for (const auto flatLook : { false, true })
    {
        ModernLookAndFeel flat;
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (flatLook)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        const juce::String suffix = flatLook ? "-flat" : "-vintage";
        SCOPED_TRACE (suffix);

        BuiltInRhythmEditor panel (*engine, slot);
        panel.lookAndFeelChanged();
        panel.runTimerTick();
        ASSERT_GE (panel.getShownStep(), 0);
        const auto panelImage = panel.createComponentSnapshot (panel.getLocalBounds());
        EXPECT_TRUE (Screenshots::save (panelImage, "rhythm-machine" + suffix));
        EXPECT_EQ (panel.sampleButtons[3]->getButtonText(), "Cabasa");
        EXPECT_GE (
            textContrast (panelImage, panel.patternButtons[1]->getBounds().reduced (3), false),
            4.5f);

        RhythmBreakoutComponent sequencer (*engine, slot);
        sequencer.setSize (1100, 700);
        sequencer.lookAndFeelChanged();
        sequencer.runTimerTick();
        EXPECT_TRUE (
            Screenshots::save (sequencer.createComponentSnapshot (sequencer.getLocalBounds()),
                               "rhythm-sequencer" + suffix));

        DrumPadsComponent pads (*engine, slot);
        pads.setSize (800, 350);
        pads.pad (5).mouseDown (panelMouseAt (pads.pad (5), { 10.0f, 10.0f }));
        const auto padsImage = pads.createComponentSnapshot (pads.getLocalBounds());
        EXPECT_TRUE (Screenshots::save (padsImage, "drum-pads" + suffix));
        EXPECT_GE (textContrast (padsImage, pads.pad (6).getBounds().reduced (20),
                                 ! flatLook || ModernLookAndFeel::isDark (flat.cChassis1)),
                   4.5f);
        pads.pad (5).mouseUp (panelMouseAt (pads.pad (5), { 10.0f, 10.0f }));
    }
}
