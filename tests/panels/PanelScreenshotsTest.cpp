#include "PanelTestSupport.h"

#include "look/ModernLookAndFeel.h"
#include "panels/BuiltInEffectEditor.h"
#include "panels/EmbeddedInstrumentKeyboard.h"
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
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.06f * (float) (block * 256 + i)));

        engine.getSlots().processBuiltInInsert (slot, buffer, 120.0);
    }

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
        ModernLookAndFeel flat;
        std::unique_ptr<ScopedDefaultLook> scoped;

        if (flatLook)
            scoped = std::make_unique<ScopedDefaultLook> (flat);

        const juce::String suffix = flatLook ? "-flat" : "-vintage";

        for (const auto& effect : effects)
        {
            SCOPED_TRACE (effect.name);
            const auto slot = SlotRack::makeBuiltInEffect (effect.type, -1, 48000.0, 256);
            slot->laReduction = 60.0f;
            slot->fetInput = 6.0f;
            slot->eqGain[1] = 6.0f;
            slot->eqGain[3] = -4.0f;
            BuiltInEffectEditor editor (*engine, effect.type, slot);
            editor.setSize (700, 354);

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
