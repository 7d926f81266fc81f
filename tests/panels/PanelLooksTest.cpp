/*
 * Tests the drawn state of buttons by scanning their images, then walks MIDI learn through a small
 * panel and a running engine. The scanning helpers return row numbers, so a pressed key or a
 * dropped caption shows as a shift in pixels. In the learn test a click on the glass pane arms the
 * engine, a controller message in the next block completes the binding, and poll() brings the
 * panel back in line with the engine.
 */
#include "PanelTestSupport.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/LookTestSupport.h"
#include "look/RackButtonLook.h"
#include "look/RhythmButtonLook.h"
#include "look/RhythmLCDLook.h"
#include "panels/PanelLearnMode.h"
#include "support/EngineFixture.h"

namespace
{
/** The first and last rows in which any pixel of column `x` is lighter than `level`. */
std::pair<int, int> litRows (const juce::Image& image, int x, float level)
{
    // Stays -1 for both rows if no pixel passes; `first` is set once, while `last` moves on with
    // each hit.
    auto first = -1, last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getBrightness() > level)
        {
            first = first < 0 ? y : first;
            last = y;
        }

    return { first, last };
}

/** The first row holding text-coloured ink (pure red) anywhere. */
int firstInkRow (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Red has to lead green by more than 60, which keeps out greys and white, where the
            // two are equal, as well as the 0x303030 face of the key.
            const auto p = image.getPixelAt (x, y);

            // Red ink, or the paler red a look turns it into on a dark face.
            if (p.getRed() > 200 && p.getRed() - p.getGreen() > 60 && p.getAlpha() > 200)
                return y;
        }

    return -1;
}
} // namespace

TEST (PanelLooks, RackKeyStandsUpAndSitsDownWhenPressed)
{
    RackButtonLook look;
    juce::TextButton button;
    button.setSize (100, 50);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0c0b0));

    // A 50 px key: the face from 1 to 47 with its shadow to 51 (clipped at
    // 50) while up, from 3 to 49 while pressed.
    const auto up = litRows (LookTest::drawButton (look, button, false), 50, 0.3f);
    const auto pressed = litRows (LookTest::drawButton (look, button, true), 50, 0.3f);
    // Rows count from 0, so an edge at 49 means 48 is the last lit row, and the clipped shadow of
    // the raised key ends at row 49.
    EXPECT_EQ (up.first, 1);
    EXPECT_EQ (up.second, 49);
    EXPECT_EQ (pressed.first, 3);
    EXPECT_EQ (pressed.second, 48);
}

TEST (PanelLooks, LcdWashesWhenDownAndRhythmCaptionsDrop)
{
    RhythmLCDLook lcd;
    // The empty caption keeps text away from the centre pixel that is compared.
    juce::TextButton display ("");
    display.setSize (80, 20);
    const auto up = LookTest::drawButton (lcd, display, false).getPixelAt (40, 10);
    const auto down = LookTest::drawButton (lcd, display, true).getPixelAt (40, 10);
    EXPECT_EQ (up, juce::Colour (0xff111111));
    EXPECT_GT (down.getBrightness(), up.getBrightness());

    RhythmButtonLook rhythm;
    juce::TextButton step ("STEP");
    step.setSize (60, 40);
    step.setColour (juce::TextButton::textColourOffId, juce::Colours::red);
    step.setColour (juce::TextButton::textColourOnId, juce::Colours::red);
    step.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff303030));
    const auto raised = firstInkRow (LookTest::drawButton (rhythm, step, false));
    const auto pressed = firstInkRow (LookTest::drawButton (rhythm, step, true));
    // firstInkRow gives -1 when it finds nothing, which would make the difference below
    // meaningless.
    ASSERT_GE (raised, 0);
    EXPECT_EQ (pressed - raised, 4);
    // Switched on but not pressed, the caption must sit at the same lowered row as on a pressed
    // key.
    step.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (firstInkRow (LookTest::drawButton (rhythm, step, false)), pressed);
}

namespace
{
/** The smallest instrument panel: one learnable knob with a caption, a
    background and the learn mode. */
class TestPanel : public juce::Component
{
public:
    TestPanel (BrevoxaAudioProcessor& engine, std::shared_ptr<SlotRack::InstrumentPlugin> slot)
        : learn (*this, engine, std::move (slot))
    {
        // The component ID becomes the end of the learn target's name, INST_3_CUTOFF in the test
        // below.
        knob.setComponentID ("CUTOFF");
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
        addAndMakeVisible (knob);
        addAndMakeVisible (caption);
        // Calls resized() at once, which lays out the knob, the caption and `learn`; all three
        // members exist by the time the constructor body runs.
        setSize (400, 200);
        setVisible (true);
    }

    void resized() override
    {
        knob.setBounds (50, 50, 80, 100);
        caption.setBounds (50, 20, 80, 20);
        learn.midiLearnButton.setBounds (300, 10, 90, 24);
        learn.layOut();
    }

    void paintOverChildren (juce::Graphics& g) override { learn.paintOverChildren (g); }

    juce::Slider knob;
    juce::Label caption{ {}, "CUTOFF" };
    PanelLearnMode learn;
};
} // namespace

class PanelLearnModeTest : public EngineFixture
{
};

TEST_F (PanelLearnModeTest, PicksControlsAndBindsThemThroughTheCallback)
{
    prepare();
    engine->addBuiltInInstrument (SlotRack::polySynthType);
    TestPanel panel (*engine, engine->getSlots().instrumentSlots[0]);
    auto& learn = panel.learn;

    learn.midiLearnButton.triggerClick();
    // triggerClick() only posts the click, so the message loop has to run before the pane can
    // appear.
    runMessageLoop (20);
    EXPECT_TRUE (learn.glassPane.isVisible());

    struct Case
    {
        const char* name;
        juce::Point<float> at;
        bool arms;
    };

    // The knob comes last because it is the only row that arms: the rows before it can then expect
    // an idle engine, and the rest of the test goes on with the armed knob. The value box is the
    // bottom 16 px of the slider, y 134 to 150, so 142 hits it.
    for (const auto& c :
         { Case{ "the caption", { 60, 25 }, false }, Case{ "the value box", { 90, 142 }, false },
           Case{ "the background", { 250, 150 }, false },
           Case{ "the learn button", { 320, 20 }, false }, Case{ "the knob", { 90, 80 }, true } })
    {
        SCOPED_TRACE (c.name);
        learn.learnControlAt (panelMouseAt (learn.glassPane, c.at));
        EXPECT_EQ (engine->isMidiLearnActive(), c.arms);
        EXPECT_EQ (learn.getLearnTarget() != nullptr, c.arms);
    }

    EXPECT_EQ (engine->getMidiLearnTarget(), "INST_3_CUTOFF");
    learn.poll();
    EXPECT_TRUE (learn.isLearnShown());

    juce::AudioBuffer<float> buffer (2, shape.blockSize);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 21, 64), 0);
    processBlock (buffer, midi);
    // The work posted by the block is run here, before the learn state and the saved map are
    // checked.
    engine->deliverPostedWork();
    EXPECT_FALSE (engine->isMidiLearnActive());
    EXPECT_TRUE ((folders.appData.getChildFile ("midi_map.xml"))
                     .loadFileAsString()
                     .contains ("INST_3_CUTOFF"));

    learn.poll();
    EXPECT_EQ (learn.getLearnTarget(), nullptr);
    // A finished binding drops the target but leaves learn mode on, ready for the next control.
    EXPECT_TRUE (learn.midiLearnButton.getToggleState());

    // Armed from elsewhere: the button goes on, the pane stays as it was.
    learn.midiLearnButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (learn.glassPane.isVisible());
    engine->startMidiLearn ("MASTER_VOL");
    learn.poll();
    EXPECT_TRUE (learn.midiLearnButton.getToggleState());
    EXPECT_FALSE (learn.glassPane.isVisible());

    // Switching the button off also cancels learning that was started outside the panel.
    learn.midiLearnButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (engine->isMidiLearnActive());
}
