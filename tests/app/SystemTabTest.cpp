/*
 * Drives the settings page on a real engine and checks that what the user does there reaches the
 * engine's parameters, the settings file and the alerts. Each engine test builds its own SystemTab
 * on the fixture's engine, acts through press() or a direct call, then reads the result back from
 * the engine or from findAlert(). Clicks and alerts are handled on the message loop, so nothing
 * may be checked before the loop has run. The row layout is tested apart, as it needs only a width
 * and a height.
 */
#include "app/SystemTab.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"

class SystemTabTest : public EngineFixture
{
protected:
    juce::File settingsFile() const { return folders.appData.getChildFile ("global_settings.xml"); }

    static void press (juce::Button& button)
    {
        // triggerClick only posts the click, so the button's action has not run when it returns;
        // the loop has to turn before a caller looks at the outcome.
        button.triggerClick();
        runMessageLoop (30);
    }

    /** Presses `caption` on the alert titled `title`. */
    static void answer (const juce::String& title, const juce::String& caption)
    {
        auto* alert = findAlert (title);
        // A failed ASSERT returns from this helper alone: the calling test goes on, with the
        // failure recorded.
        ASSERT_NE (alert, nullptr) << title;
        auto* button = findButton (*alert, caption);
        ASSERT_NE (button, nullptr) << caption;
        press (*button);
        EXPECT_EQ (findAlert (title), nullptr);
    }
};

TEST_F (SystemTabTest, TogglesCarryTheirCaptionsAndParameters)
{
    SystemTab page (*engine);

    for (const auto& option : SystemTab::options)
    {
        SCOPED_TRACE (option.parameterId);
        auto* toggle = page.findToggle (option.parameterId);
        ASSERT_NE (toggle, nullptr);
        EXPECT_EQ (toggle->getButtonText(), option.caption);
        EXPECT_TRUE (toggle->getClickingTogglesState());
        EXPECT_EQ (toggle->findColour (juce::TextButton::buttonColourId),
                   juce::Colour (0xffd0c0b0));
    }

    // One direction at a time: here the engine's parameter changes and the slider must follow,
    // below a press on the page must change the engine.
    setParameter (*engine, "REC_OFFSET", 250.0f);
    EXPECT_EQ (page.getLatencySlider().getValue(), 250.0);

    auto* lowCpu = page.findToggle ("LIGHT_GUI");
    // The starting state is read, not assumed, so the test holds whichever way the parameter is
    // set by default.
    const auto wasOn = lowCpu->getToggleState();
    press (*lowCpu);
    EXPECT_EQ (engine->parameters.getRawParameterValue ("LIGHT_GUI")->load() > 0.5f, ! wasOn);

    // The offset moves in whole steps: 3.6 snaps to 4, and -12.0 is shown without decimals.
    EXPECT_EQ (page.getClockOffsetSlider().snapValue (3.6, juce::Slider::absoluteDrag), 4.0);
    EXPECT_EQ (page.getClockOffsetSlider().getTextFromValue (-12.0), "-12");
}

TEST_F (SystemTabTest, MidiClockOutIsStoredKeepingEveryOtherSetting)
{
    folders.appData.createDirectory();
    // Has to be in place before the press. midiClockOut stands fourth (index 3) with the value 0,
    // somethingElse stands for an attribute the page has no control for, and momentaryTransport
    // and disableAutoDisarm are absent, so that the stored file must gain both as "0".
    ASSERT_TRUE (settingsFile().replaceWithText (
        "<?xml version=\"1.0\"?>\n<SETTINGS enable3rdPartyPlugins=\"1\" customFolder1=\"/vst\" "
        "reelTouchIsFlange=\"0\" midiClockOut=\"0\" somethingElse=\"kept\"/>\n"));
    SystemTab page (*engine);

    press (*page.findToggle ("MIDI_CLOCK"));

    const auto xml = juce::parseXML (settingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("midiClockOut"), "1");
    EXPECT_EQ (xml->getStringAttribute ("momentaryTransport"), "0");
    EXPECT_EQ (xml->getStringAttribute ("disableAutoDisarm"), "0");
    EXPECT_EQ (xml->getStringAttribute ("enable3rdPartyPlugins"), "1");
    EXPECT_EQ (xml->getStringAttribute ("customFolder1"), "/vst");
    EXPECT_EQ (xml->getStringAttribute ("reelTouchIsFlange"), "0");
    EXPECT_EQ (xml->getStringAttribute ("somethingElse"), "kept");
    // An attribute that was there keeps its place.
    EXPECT_EQ (xml->getAttributeName (3), "midiClockOut");
    EXPECT_GT (engine->parameters.getRawParameterValue ("MIDI_CLOCK")->load(), 0.5f);
}

TEST_F (SystemTabTest, ASettingThatCannotBeStoredIsToldAndStillTaken)
{
    // The settings file's folder is a file: no write can succeed there, not even as root.
    ASSERT_TRUE (folders.appData.deleteRecursively());
    ASSERT_TRUE (folders.appData.replaceWithText ("not a folder"));
    SystemTab page (*engine);

    press (*page.findToggle ("MIDI_CLOCK"));

    auto* notice = findAlert ("Settings Not Saved");
    ASSERT_NE (notice, nullptr);
    // The notice has to name the file that could not be written; the alert's text is read from its
    // bodyText property.
    EXPECT_TRUE (
        notice->getProperties()["bodyText"].toString().contains (settingsFile().getFullPathName()));
    // The failed write does not undo the switch: the parameter is on for the running engine
    // although nothing was stored.
    EXPECT_GT (engine->parameters.getRawParameterValue ("MIDI_CLOCK")->load(), 0.5f);
    answer ("Settings Not Saved", "OK");
}

TEST_F (SystemTabTest, CalibrationStartsOnlyOnStartAndWarnsAboutTheLevel)
{
    SystemTab page (*engine);

    // CANCEL comes first, while no measurement has been started, so that a false afterwards proves
    // the press did nothing; START would leave the engine measuring. Both pairs hold a const
    // char*, which lets the braces form one list although the captions differ in length.
    for (const auto& [caption, measuring] :
         { std::pair{ "CANCEL", false }, std::pair{ "START", true } })
    {
        SCOPED_TRACE (caption);
        press (page.getCalibrationButton());

        auto* alert = findAlert ("Loopback Calibration");
        ASSERT_NE (alert, nullptr);
        const auto body = alert->getProperties()["bodyText"].toString();
        EXPECT_TRUE (body.startsWith ("Connect Output 1 -> Input 1.\nA loud beep will play to "
                                      "measure latency."));
        EXPECT_TRUE (body.contains ("headphones"));
        EXPECT_TRUE (body.contains ("monitors down before you press START"));

        answer ("Loopback Calibration", caption);
        // Checked after the alert is answered, since pressing the calibration button alone must
        // not start the beep.
        EXPECT_EQ (engine->getConsole().isMeasuringLatency(), measuring);
    }
}

TEST_F (SystemTabTest, ANewLibraryFolderIsTakenAndAnnounced)
{
    SystemTab page (*engine);
    const auto newLibrary = root / "elsewhere";
    ASSERT_TRUE (newLibrary.createDirectory());
    const auto oldLibrary = engine->getLibraryFolder();

    // A file or a missing folder is no library.
    const auto file = root / "a.txt";
    ASSERT_TRUE (file.replaceWithText ("x"));
    // Each of these is refused without a word: the old library stays and no notice comes up. The
    // default juce::File has an empty path.
    for (const auto& notAFolder : { file, root / "missing", juce::File() })
    {
        page.applyLibraryFolder (notAFolder);
        EXPECT_EQ (engine->getLibraryFolder(), oldLibrary);
        EXPECT_EQ (findAlert ("Library Folder Changed"), nullptr);
    }

    // Calls the step that takes a chosen folder directly, so no file chooser has to be opened.
    page.applyLibraryFolder (newLibrary);
    EXPECT_EQ (engine->getLibraryFolder(), newLibrary);
    auto* notice = findAlert ("Library Folder Changed");
    ASSERT_NE (notice, nullptr);
    // Compared in full because the notice must also tell the user that reels in the old folder are
    // not moved along.
    EXPECT_EQ (notice->getProperties()["bodyText"].toString(),
               "Your reels folder has been updated to:\n" + newLibrary.getFullPathName()
                   + "\n\nAny existing reels in the old folder will need to be manually moved "
                     "using your OS file explorer.");
    answer ("Library Folder Changed", "OK");
}

TEST (SystemTab, RowsFollowTheDesignAndCloseUpOnAShortPage)
{
    // At the design height the rows are 300 wide and centred: (460 - 300) / 2 = 80. The last one
    // ends at 672 + 32 = 704, well inside 800.
    const auto design = SystemTab::layoutRows (460, 800);
    ASSERT_EQ (design.size(), 24u);
    EXPECT_EQ (design.front(), juce::Rectangle<int> (80, 10, 300, 20));
    EXPECT_EQ (design[16], juce::Rectangle<int> (80, 450, 300, 26));
    EXPECT_EQ (design.back(), juce::Rectangle<int> (80, 672, 300, 32));

    // The design ends at 704, so a page of 714 could hold it as it is, while one of 699 is 5
    // pixels short and the rows have to close up. Neighbours may overlap by one pixel at most:
    // after a row ending at 476 the next may start at 475.
    for (const auto height : { 714, 699 })
    {
        SCOPED_TRACE (height);
        const auto rows = SystemTab::layoutRows (460, height);
        EXPECT_LE (rows.back().getBottom(), height);

        for (size_t i = 1; i < rows.size(); ++i)
            EXPECT_GE (rows[i].getY(), rows[i - 1].getBottom() - 1) << i;
    }
}
