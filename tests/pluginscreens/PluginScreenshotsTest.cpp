/*
 * Builds racks and plug-in windows over a live engine and saves pictures of them, expecting each
 * save to succeed. Two tests paint components straight into an image. The third loads a VST3
 * instrument and copies the real screen instead, because a plug-in's native window does not pass
 * through the framework's own painting. Windows that a test leaves behind are deleted in TearDown,
 * ahead of the fixture's own clean-up.
 */
#include "RackTestSupport.h"
#include "console/ConsoleLayout.h"
#include "editor/EditorLayout.h"
#include "look/CustomLookAndFeel.h"
#include "look/FlatDefaultLook.h"
#include "pluginscreens/MasterInsertWindow.h"
#include "pluginscreens/PluginEditorWindow.h"
#include "pluginscreens/StudioRackComponent.h"
#include "support/EngineFixture.h"
#include "support/OurPlugins.h"
#include "support/ScreenCapture.h"
#include "support/Screenshots.h"

namespace
{
using P = BrevoxaAudioProcessor;

/** The rack as the console shows it: over the part of the chassis picture
    behind it in the vintage look, on the theme's chassis in the flat look. */
juce::Image paintRackOnChassis (StudioRackComponent& rack)
{
    juce::Image image (juce::Image::ARGB, rack.getWidth(), rack.getHeight(), true);
    juce::Graphics g (image);

    // The default look installed at the time of the call decides the background, so a caller must
    // set the look before painting.
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        g.fillAll (flat->getThemeColour (ModernLookAndFeel::chassis1));
    else
    {
        const CustomLookAndFeel vintage;
        const auto& chassis = vintage.getChassisImage();
        const auto console =
            EditorLayout::boundsOf (EditorLayout::Control::console, EditorLayout::Look::vintage);
        const auto area = ConsoleLayout::console (console.getWidth(), console.getHeight(), false)
                              .rack.withSize (rack.getWidth(), rack.getHeight())
                              .translated (console.getX(), console.getY());
        // Picture pixels per design unit: the rack's place is known in design units, while the
        // picture may have another resolution. With a picture twice the design width, sx is 2 and
        // a rack 188 wide is drawn from 376 source pixels.
        const auto sx = (float) chassis.getWidth() / (float) EditorLayout::designWidth;
        const auto sy = (float) chassis.getHeight() / (float) EditorLayout::designHeight;
        g.drawImage (chassis, 0, 0, area.getWidth(), area.getHeight(),
                     juce::roundToInt ((float) area.getX() * sx),
                     juce::roundToInt ((float) area.getY() * sy),
                     juce::roundToInt ((float) area.getWidth() * sx),
                     juce::roundToInt ((float) area.getHeight() * sy));
    }

    rack.paintEntireComponent (g, true);
    return image;
}
} // namespace

class PluginScreenshots : public EngineFixture
{
protected:
    void TearDown() override
    {
        closeLeftoverWindows();
        EngineFixture::TearDown();
    }

    void buildRack()
    {
        engine->addBuiltInInstrument (P::polySynthType);
        engine->addBuiltInInstrument (P::monoSynthType);
        engine->setInstrumentMidiChannel (1, 12);
        engine->addBuiltInEffect (P::optoCompressorType, 0, P::inputInsertList);
        engine->setAuxReturnBuiltIn (0, P::analogReverbType);
        engine->setAuxReturnBuiltIn (1, P::tapeEchoType);
    }
};

TEST_F (PluginScreenshots, StudioRackInBothLooks)
{
    buildRack();

    {
        StudioRackComponent rack (*engine);
        rack.setSize (188, 420);
        EXPECT_TRUE (Screenshots::save (paintRackOnChassis (rack), "studio-rack-vintage"));
    }

    // Comes after the vintage picture, and is declared before the second rack so that it is
    // destroyed after it.
    FlatDefaultLook flat;
    StudioRackComponent rack (*engine);
    rack.setSize (188, 420);
    EXPECT_TRUE (Screenshots::save (paintRackOnChassis (rack), "studio-rack-flat"));
}

TEST_F (PluginScreenshots, MasterInsertWindowWithActiveAndBypassedRows)
{
    engine->addBuiltInEffect (P::equalizerType, -1, P::masterInsertList);
    engine->addBuiltInEffect (P::fetCompressorType, -1, P::masterInsertList);
    engine->addBuiltInEffect (P::tapeEchoType, -1, P::masterInsertList);
    // Index 1 of three inserts puts the bypassed row between two active ones.
    engine->setMasterInsertBypass (1, true);
    auto* window = new MasterInsertWindow (*engine);
    juce::Image image (juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        // The graphics context ends with this scope, so its drawing is finished before the image
        // is saved.
        juce::Graphics g (image);
        window->paintEntireComponent (g, true);
    }
    EXPECT_TRUE (Screenshots::save (image, "insert-window-master"));
    delete window;
}

TEST_F (PluginScreenshots, OurSineInItsOwnEditorWindow)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    // -1 means no answer yet, 0 a failed load, 1 a created instrument. The callback shares
    // ownership, so a late answer still has a valid place to write.
    auto done = std::make_shared<int> (-1);
    engine->addInstrumentPlugin (sine, -1, [done] (bool created) { *done = created ? 1 : 0; });

    // Waits up to about 4 seconds (400 turns of 10 ms) and stops at the first answer.
    for (int i = 0; i < 400 && *done < 0; ++i)
        runMessageLoop (10);

    ASSERT_EQ (*done, 1);
    auto* processor = engine->getSlots().instrumentSlots[0]->instance.get();
    auto* window = PluginEditorWindow::openEditor (*engine, processor,
                                                   PluginEditorWindow::windowId (processor));
    ASSERT_NE (window, nullptr);
    runMessageLoop (500); // the plug-in's own window maps and paints

    auto* content = window->getContentComponent();
    const auto area = content->getScreenBounds();
    const auto shot = captureScreenArea (area);
    ASSERT_TRUE (shot.isValid());
    // Samples 10 pixels in from the bottom left corner, which shows that the plug-in really
    // painted and not only that its window opened.
    EXPECT_EQ (shot.getPixelAt (10, area.getHeight() - 10), juce::Colour (0xff2e8b57))
        << "the plug-in's face, as the X server shows it";
    EXPECT_TRUE (Screenshots::save (shot, "plugin-editor-sine"));
}
