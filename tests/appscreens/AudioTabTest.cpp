/*
 * Tests the audio settings page and its device window against a fake device with fixed channel
 * names, rate and buffer size, so that the expected texts and ids can be written out here. makeTab
 * gives the engine a device manager with a chosen set of active outputs and then builds the page
 * on a context made from that engine. The page tests read the status text and the list of output
 * pairs, or choose a pair and look at the engine's console and its output masks. The window tests
 * close a SafeAudioSetupWindow and look for the settings file or for the alert that tells of a
 * failed write.
 */
#include "appscreens/AudioTab.h"
#include "appscreens/SafeAudioSetupWindow.h"
#include "appscreens/SettingsStyles.h"
#include "look/ColourContrast.h"
#include "look/TestScreenContext.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/TestAudioDeviceType.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// Sets one bit per listed channel, counted from zero. An empty list gives an empty set, and naming
// a channel twice changes nothing.
juce::BigInteger channels (std::initializer_list<int> active)
{
    juce::BigInteger bits;

    for (auto channel : active)
        bits.setBit (channel);

    return bits;
}

// Packs output indices into an int, bit n standing for output n: { 0, 1, 5 } gives 1 + 2 + 32 =
// 35. Indices must stay below 31, because toInteger keeps only the low 31 bits.
int mask (std::initializer_list<int> outputs)
{
    return channels (outputs).toInteger();
}

// Four outputs make two stereo pairs, the least that lets a test move the master from one to the
// other. At 48000 Hz a buffer of 512 samples lasts 512 / 48000 s = 10.67 ms, which the status
// shows as 10.7ms.
TestAudioDeviceType::Shape fourOutputs()
{
    TestAudioDeviceType::Shape shape;
    shape.inputNames = { "In 1", "In 2" };
    shape.outputNames = { "Out 1", "Out 2", "Out 3", "Out 4" };
    shape.sampleRate = 48000.0;
    shape.bufferSize = 512;
    return shape;
}
} // namespace

class AudioTabTest : public EngineFixture
{
protected:
    // The page goes before the context it was built on, and the engine lets go of the manager
    // before the manager is destroyed, since it was handed a raw pointer. The base class comes
    // last because the engine is still needed here. Tests that never called makeTab pass through
    // with empty pointers.
    void TearDown() override
    {
        tab.reset();
        context.reset();
        engine->setAudioDeviceManager (nullptr);
        manager.reset();
        EngineFixture::TearDown();
    }

    // Set the console and the tracks before calling this if the page is to see them when it is
    // built. Call it once per test: a second call would destroy the first manager while the engine
    // still points to it.
    AudioTab& makeTab (const juce::BigInteger& activeOutputs)
    {
        manager =
            TestAudioDeviceType::makeManager (fourOutputs(), channels ({ 0, 1 }), activeOutputs);
        engine->setAudioDeviceManager (manager.get());
        context = std::make_unique<TestScreenContext> (*engine);
        context->look = &look;
        tab = std::make_unique<AudioTab> (*context);
        tab->setSize (460, 700);
        return *tab;
    }

    // The context keeps a pointer to this look, so it is declared first and destroyed after the
    // other members.
    juce::LookAndFeel_V4 look;
    std::unique_ptr<juce::AudioDeviceManager> manager;
    std::unique_ptr<TestScreenContext> context;
    std::unique_ptr<AudioTab> tab;
};

TEST_F (AudioTabTest, StatusDescribesTheOpenDevice)
{
    auto& page = makeTab (channels ({ 0, 1, 2, 3 }));

    EXPECT_EQ (page.getStatusLabel().getText(), "INPUT:   Test Device (2 ch)\n"
                                                "OUTPUT:  Test Device (4 ch)\n"
                                                "RATE:    48000 Hz\n"
                                                "BUFFER:  512 Samples (10.7ms)");
    EXPECT_TRUE (page.getWarningLabel().getText().startsWith ("WARNING: Changing Sample Rate"));
    // Red, as deep as it must be to read on the panel.
    const auto warning = page.getWarningLabel().findColour (juce::Label::textColourId);
    EXPECT_EQ (warning, SettingsStyles::readableOnPanel (juce::Colour (0xffff0000)));
    EXPECT_GE (ColourContrast::ratio (warning, SettingsStyles::panelGround()),
               ColourContrast::readableText);

    auto& choice = page.getOutputChoice();
    ASSERT_EQ (choice.getNumItems(), 2);
    EXPECT_EQ (choice.getItemText (0), "Out 1 / Out 2");
    // An item's id is its left output's index plus one, so the pair 2/3 has id 3. The offset is
    // needed because a juce::ComboBox keeps id 0 for no selection.
    EXPECT_EQ (choice.getItemId (1), 3);
    EXPECT_EQ (choice.getItemText (1), "Out 3 / Out 4");
    EXPECT_EQ (choice.getSelectedId(), 1);

    // A fractional rate is shown truncated.
    EXPECT_TRUE (AudioTab::describeDevice ({}, 0, "X", 2, 44100.5, 256)
                     .startsWith ("INPUT:   None (0 ch)\nOUTPUT:  X (2 ch)\nRATE:    44100 Hz\n"));
}

TEST_F (AudioTabTest, WithoutADeviceTheStatusSaysSo)
{
    // No manager is given to the engine here. The pair list then stays empty, unlike the list of a
    // device without a whole pair, which gets a placeholder item.
    TestScreenContext plain (*engine);
    AudioTab page (plain);
    EXPECT_EQ (page.getStatusLabel().getText(), "No Audio Device Open.");
    EXPECT_EQ (page.getOutputChoice().getNumItems(), 0);
}

TEST_F (AudioTabTest, OnlyPairsWithBothOutputsActiveAreOffered)
{
    // Outputs 0 and 2: no whole pair.
    auto& page = makeTab (channels ({ 0, 2 }));
    // Pair 0/1 lacks output 1 and pair 2/3 lacks output 3, so only the placeholder remains. It is
    // already selected, and a ComboBox sends no change for the same id again, which is why the
    // handler is called directly below.
    auto& choice = page.getOutputChoice();

    ASSERT_EQ (choice.getNumItems(), 1);
    EXPECT_EQ (choice.getItemText (0), "No Stereo Outputs Available");
    EXPECT_EQ (choice.getSelectedId(), AudioTab::noPairId);

    // Choosing it changes nothing.
    page.masterOutputChanged();
    EXPECT_EQ (engine->getConsole().masterL.load(), 0);
    EXPECT_FALSE (engine->hasUnsavedChanges());
    EXPECT_EQ (context->consoleRefreshes, 0);
}

TEST_F (AudioTabTest, AMasterPairTheDeviceLacksShowsTheFirstPair)
{
    // Outputs 4 and 5 lie beyond the device's four, so no item matches the master. The fallback to
    // the first pair concerns the display alone: building the page must leave the console's
    // routing as it was.
    engine->getConsole().masterL = 4;
    engine->getConsole().masterR = 5;
    auto& page = makeTab (channels ({ 0, 1, 2, 3 }));

    EXPECT_EQ (page.getOutputChoice().getSelectedId(), 1);
    EXPECT_EQ (engine->getConsole().masterL.load(), 4);
}

// The old pair moves only as a whole. With both its bits set, { 0, 1, 5 } becomes { 2, 3, 5 }; a
// single bit of it is dropped with nothing in its place, so { 1, 7 } becomes { 7 }. Bits outside
// the old pair stay, and one already in the new pair simply merges: { 0, 1, 2 } gives { 2, 3 }.
TEST (AudioTab, MasterPairMoveRemapsAnOutputMap)
{
    struct Case
    {
        const char* name;
        int before, after;
    };

    // Master pair 0/1 moves to 2/3.
    for (const auto& c :
         { Case{ "both and a direct output", mask ({ 0, 1, 5 }), mask ({ 2, 3, 5 }) },
           Case{ "left only", mask ({ 0 }), 0 },
           Case{ "right only and another", mask ({ 1, 7 }), mask ({ 7 }) },
           Case{ "not on the master", mask ({ 4, 5 }), mask ({ 4, 5 }) },
           Case{ "on both pairs", mask ({ 0, 1, 2 }), mask ({ 2, 3 }) } })
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (AudioTab::remapOutputMask (c.before, 0, 1, 2, 3), c.after);
    }
}

TEST_F (AudioTabTest, ChoosingAPairMovesTheMasterAndEveryTrack)
{
    engine->createTapeTracks (3);
    auto& console = engine->getConsole();
    console.outputMap[0] = mask ({ 0, 1, 5 });
    console.outputMap[1] = mask ({ 0 });
    console.outputMap[2] = mask ({ 0, 1 });
    auto& page = makeTab (channels ({ 0, 1, 2, 3 }));
    // Neither the setup nor building the page may mark the reel as changed, or the check after the
    // choice would prove nothing.
    ASSERT_FALSE (engine->hasUnsavedChanges());

    // The synchronous notification runs the page's handler before this call returns, so the
    // results can be read without a message loop.
    page.getOutputChoice().setSelectedId (3, juce::sendNotificationSync);

    EXPECT_EQ (console.masterL.load(), 2);
    EXPECT_EQ (console.masterR.load(), 3);
    EXPECT_EQ (console.outputMap[0].load(), mask ({ 2, 3, 5 }));
    EXPECT_EQ (console.outputMap[1].load(), 0);
    EXPECT_EQ (console.outputMap[2].load(), mask ({ 2, 3 }));
    EXPECT_TRUE (engine->hasUnsavedChanges());
    EXPECT_EQ (context->consoleRefreshes, 1); // the editor's strips show the new routing

    // The next refresh shows the new pair.
    page.updateDeviceStatus();
    EXPECT_EQ (page.getOutputChoice().getSelectedId(), 3);
}

TEST_F (AudioTabTest, ClosingTheDeviceWindowStoresTheDeviceState)
{
    const auto file = folders.appData.getChildFile (SafeAudioSetupWindow::settingsFileName);
    makeTab (channels ({ 0, 1 }));
    bool closed = false;

    // Held by a raw pointer because the window deletes itself after closing. It must not be
    // touched once the message loop has run.
    auto* window = new SafeAudioSetupWindow (*engine, look);
    EXPECT_EQ (window->getName(), "Audio Device Settings");
    EXPECT_EQ (window->getWidth(), SafeAudioSetupWindow::windowWidth);
    EXPECT_EQ (window->getHeight(), SafeAudioSetupWindow::windowHeight);
    auto* viewport = dynamic_cast<juce::Viewport*> (window->getContentComponent());
    ASSERT_NE (viewport, nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (viewport->getViewedComponent()),
               nullptr);
    window->onClose = [&closed] { closed = true; };
    window->closeButtonPressed();
    runMessageLoop (20); // the window goes by a posted message

    EXPECT_TRUE (closed);
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (xml->getStringAttribute ("audioOutputDeviceName"), TestAudioDeviceType::deviceName);
}

TEST_F (AudioTabTest, ADeviceStateThatCannotBeStoredIsToldOnClosing)
{
    makeTab (channels ({ 0, 1 }));
    // The settings file's folder is a file: no write can succeed there, not even as root.
    ASSERT_TRUE (folders.appData.deleteRecursively());
    ASSERT_TRUE (folders.appData.replaceWithText ("not a folder"));
    bool closed = false;

    auto* window = new SafeAudioSetupWindow (*engine, look);
    window->onClose = [&closed] { closed = true; };
    window->closeButtonPressed();

    // The callback must come even though the write failed, so whoever waits for the closing is not
    // left hanging.
    EXPECT_TRUE (closed);
    auto* notice = findAlert ("Audio Settings Not Saved");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains (
        folders.appData.getChildFile (SafeAudioSetupWindow::settingsFileName).getFullPathName()));
    answerAlert ("Audio Settings Not Saved", "OK");
}

TEST_F (AudioTabTest, ClosingTheDeviceWindowWithoutAStateWritesNothing)
{
    const auto file = folders.appData.getChildFile (SafeAudioSetupWindow::settingsFileName);
    juce::LookAndFeel_V4 windowLook;

    // A manager without explicit settings, then none at all.
    juce::AudioDeviceManager plain;
    // A juce::AudioDeviceManager has no state to give until a device was set explicitly. The null
    // case comes last so that the engine no longer points at the local manager when that goes out
    // of scope.
    for (auto* deviceManager : { &plain, (juce::AudioDeviceManager*) nullptr })
    {
        engine->setAudioDeviceManager (deviceManager);
        auto* window = new SafeAudioSetupWindow (*engine, windowLook);
        EXPECT_EQ (window->getContentComponent() != nullptr, deviceManager != nullptr);
        window->closeButtonPressed();
        // Gone by its posted message before its device manager goes.
        runMessageLoop (20);
        EXPECT_FALSE (file.exists());
    }
}
