/*
 * Checks the import panel at three depths: its static text and layout functions alone, panels
 * built directly over the fixture's engine, and whole imports started by dropping a file on the
 * editor. In the whole imports, a drop opens the panel, a click on print starts the job, and the
 * test runs the message loop until the panel has gone, then reads the engine's tapes, names and
 * groups. The engine is shared by the panels and the editor, so tracks are created or prepared
 * before a panel is opened.
 */
#include "exchangescreens/ImportPanel.h"
#include "editor/EditorFixture.h"
#include "exchange/ImportFiles.h"
#include "exchange/ImportJob.h"
#include "exchange/StageGate.h"
#include "look/FlatDefaultLook.h"
#include "look/ModernLookAndFeel.h"
#include "support/AlertWindows.h"
#include "support/ContrastSweep.h"
#include "support/RecordingNotices.h"
#include "support/Screenshots.h"

#include <optional>

namespace
{
class ImportPanelTest : public EditorTest
{
protected:
    juce::File wav (const juce::String& name, int channels)
    {
        // 4800 frames at 48 kHz last 0.1 s, so an import at time 0 lies wholly inside the first
        // second of tape. A failed write is recorded as a failure, but the path is still returned.
        const auto f = root / name;
        EXPECT_TRUE (ImportFiles::writeWav (f, 48000.0, channels, 4800,
                                            ImportFiles::sine (440.0, 48000.0, 0.3f)));
        return f;
    }

    /** The relative luminance contrast of two colours (WCAG). */
    static double contrast (juce::Colour a, juce::Colour b)
    {
        // Alpha is ignored here, so a translucent colour must be laid over its background before
        // it is passed in.
        const auto lum = [] (juce::Colour c)
        {
            const auto lin = [] (float v)
            { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin (c.getFloatRed()) + 0.7152 * lin (c.getFloatGreen())
                   + 0.0722 * lin (c.getFloatBlue());
        };
        const auto x = lum (a), y = lum (b);
        // Sorting by luminance makes the order of the arguments irrelevant. Equal colours give 1,
        // and white on black gives 1.05 / 0.05 = 21.
        return (juce::jmax (x, y) + 0.05) / (juce::jmin (x, y) + 0.05);
    }
};
} // namespace

TEST (ImportPanelText, TimesTracksAndLayout)
{
    struct TimeCase
    {
        const char* text;
        double seconds;
    };

    // The part before the colon is minutes, and a number without a colon is minutes too, so "2" is
    // 120 s.
    for (const auto& c : { TimeCase{ "1:30", 90.0 }, TimeCase{ "2", 120.0 },
                           TimeCase{ "0:07", 7.0 }, TimeCase{ "10:00", 600.0 } })
        EXPECT_EQ (ImportPanel::parseTimeText (c.text), c.seconds) << c.text;

    // Fractions of a second are cut, not rounded: 90.7 would otherwise show as 01:31.
    EXPECT_EQ (ImportPanel::timeText (90.7), "01:30");

    const juce::StringArray names{ "", "Bass", "" };
    // Track numbers start at 1, and an empty name adds no brackets.
    EXPECT_EQ (ImportPanel::trackChoices (names, false),
               juce::StringArray ({ "Track 1", "Track 2 (Bass)", "Track 3" }));
    // Each item pairs a track with its right neighbour. The last track has none and stands alone,
    // so the list keeps one item per track and an item's position still gives its first track.
    EXPECT_EQ (
        ImportPanel::trackChoices (names, true),
        juce::StringArray ({ "Track 1 & Track 2 (Bass)", "Track 2 (Bass) & Track 3", "Track 3" }));

    // The margins are 20 px on both sides, which leaves 360 - 40 = 320 px for the full-width rows.
    const auto l = ImportPanel::layoutFor (360, 582, true);
    EXPECT_EQ (l.header, juce::Rectangle<int> (20, 45, 320, 25));
    EXPECT_EQ (l.trackBox, juce::Rectangle<int> (20, 100, 320, 25));
    EXPECT_EQ (l.modeBox, juce::Rectangle<int> (20, 155, 320, 25));
    EXPECT_EQ (l.timeSlider, juce::Rectangle<int> (20, 210, 320, 25));
    // The note starts right where the slider ends, at 210 + 25 = 235.
    EXPECT_EQ (l.note, juce::Rectangle<int> (20, 235, 320, 34)) << "two lines";
    EXPECT_EQ (l.driveSlider, juce::Rectangle<int> (20, 294, 320, 25));
    EXPECT_EQ (l.switches[0], juce::Rectangle<int> (30, 329, 300, 30));
    // The switches are 36 px apart, so the fourth starts at 329 + 3 * 36 = 437.
    EXPECT_EQ (l.switches[3], juce::Rectangle<int> (30, 437, 300, 30));
    EXPECT_EQ (l.cancel, juce::Rectangle<int> (20, 527, 100, 35));
    // The two buttons fill the row: 20 + 100, a gap of 20, then 140 + 200 = 340, the right margin.
    EXPECT_EQ (l.print, juce::Rectangle<int> (140, 527, 200, 35));
    // Without the mode row the time slider moves up 55 px into the place that the mode box had.
    EXPECT_EQ (ImportPanel::layoutFor (360, 522, false).timeSlider,
               juce::Rectangle<int> (20, 155, 320, 25));
}

TEST_F (ImportPanelTest, SizesPairsAndTimesFollowTheFiles)
{
    engine->createTapeTracks (4);
    // Track names count from 1, while getTapeTrack counts from 0.
    engine->setTrackName (2, "Bass");

    struct Case
    {
        const char* name;
        juce::Array<juce::File> files;
        int height;
        const char* header;
        const char* trackLabel;
    };

    const Case cases[] = {
        { "mono", { wav ("mono.wav", 1) }, 522, "FILE: mono.wav", "TARGET TRACK" },
        { "stereo", { wav ("Stereo Take.wav", 2) }, 582, "FILE: Stereo Take.wav", "TARGET TRACK" },
        { "batch",
          { wav ("a.wav", 1), wav ("b.wav", 1) },
          582,
          "BATCH IMPORT: 2 Files",
          "START TRACK" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ImportPanel panel (*engine, c.files, {});
        EXPECT_EQ (panel.getWidth(), 360);
        EXPECT_EQ (panel.getHeight(), c.height);
        EXPECT_EQ (panel.header.getText(), c.header);
        EXPECT_EQ (panel.trackLabel.getText(), c.trackLabel);
        // The taller panel is the one with the mode row, so the expected height also tells whether
        // the box shows.
        EXPECT_EQ (panel.modeBox.isVisible(), c.height == 582);
        EXPECT_GE (panel.timeSlider.getValue(), 1.0) << "the default is at least 1 s";
        EXPECT_EQ (panel.timeSlider.getTextFromValue (panel.timeSlider.getValue()), "00:01");

        // The text reads as 720 s, and the slider's range then cuts it to 600.
        panel.timeSlider.setValue (panel.timeSlider.getValueFromText ("12:00"));
        EXPECT_EQ (panel.timeSlider.getValue(), 600.0) << "at most 600 s";
    }

    // A single stereo file splits: the items pair, and track 4 becomes 3.
    ImportPanel stereo (*engine, { wav ("pair.wav", 2) }, {});
    // Item indexes start at 0 and selected ids at 1, so index 1 is the item that starts at track
    // 2.
    EXPECT_EQ (stereo.trackBox.getItemText (1), "Track 2 (Bass) & Track 3");
    stereo.modeBox.setSelectedId (1, juce::sendNotificationSync);
    // Set silently, so that only the mode change below can move the selection. That change is sent
    // synchronously, so its handler has run before the check.
    stereo.trackBox.setSelectedId (4, juce::dontSendNotification);
    stereo.modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (stereo.trackBox.getSelectedId(), 3);
}

TEST_F (ImportPanelTest, DrawsBothLooksReadably)
{
    engine->createTapeTracks (8);

    for (const auto flat : { false, true })
    {
        SCOPED_TRACE (flat ? "flat" : "vintage");
        // Declared before the panel, so the look is destroyed after the panel that was drawn with
        // it.
        std::optional<FlatDefaultLook> flatLook;
        if (flat)
            flatLook.emplace();

        ImportPanel panel (*engine, { wav ("Acoustic Guitar.wav", 2) }, {});
        panel.groupButton.setToggleState (true, juce::dontSendNotification);
        // At scale 1 the image's pixels are the panel's own coordinates, so the pixel read below,
        // at y = 8, lies above the header on bare background.
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);

        const auto background = flat ? flatLook->look.cBg : juce::Colour (0xff222222);
        EXPECT_EQ (image.getPixelAt (100, 8), background);
        // 4.5 is the WCAG AA minimum for text of normal size.
        EXPECT_GE (contrast (panel.trackLabel.findColour (juce::Label::textColourId), background),
                   4.5);
        EXPECT_GE (contrast (panel.header.findColour (juce::Label::textColourId), background), 4.5);
        EXPECT_GE (contrast (panel.note.findColour (juce::Label::textColourId), background), 4.5);

        // The flat look writes the values over its own bars, filled or empty.
        for (auto* slider : { &panel.timeSlider, &panel.driveSlider })
        {
            if (! flat)
                break;

            const auto text = slider->findColour (juce::Slider::textBoxTextColourId);
            // The track colour may be translucent, so the bar is judged as it appears over the
            // background.
            const auto bar =
                background.overlaidWith (slider->findColour (juce::Slider::trackColourId));
            EXPECT_GE (contrast (text, bar), 4.5) << slider->getComponentID();
            EXPECT_GE (contrast (text, background), 4.5) << slider->getComponentID();
        }

        // Every text readable at the panel's own size: the values over the
        // bars and the note too.
        for (const auto& text : ContrastSweep::tooSmallTexts (panel, 1.0f))
            ADD_FAILURE() << text.what << ": capitals " << text.height << " px tall";

        EXPECT_TRUE (
            Screenshots::save (image, flat ? "import-panel-flat" : "import-panel-vintage"));
    }
}

TEST_F (ImportPanelTest, ADropOpensThePanelAndPrintToTapeImports)
{
    auto& e = makeEditor (2);
    for (int t = 0; t < 2; ++t)
        engine->getTapeTrack (t)->prepare (48000.0, 2.0);

    const auto file = wav ("Drop.wav", 2);
    e.filesDropped ({ file.getFullPathName() }, 0, 0);
    auto* panel = dynamic_cast<ImportPanel*> (e.getImportPanel());
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getComponentID(), "import_panel");
    EXPECT_EQ (
        panel->getBounds().getCentre(),
        juce::Rectangle<int> (EditorLayout::designWidth, EditorLayout::designHeight).getCentre());

    // Printing from time 0 puts the tone inside the first 48000 samples measured below.
    panel->timeSlider.setValue (0.0);
    panel->nameButton.setToggleState (true, juce::dontSendNotification);
    // triggerClick only posts the click, so nothing starts until the message loop runs. The loop
    // waits at most about 4 s, and a panel still open then fails the check after it.
    panel->printButton.triggerClick();

    for (int i = 0; i < 200 && e.getImportPanel() != nullptr; ++i)
        runMessageLoop (20);

    EXPECT_EQ (e.getImportPanel(), nullptr) << "the panel closes when the job ends";
    EXPECT_EQ (findAlert ("Importing Audio"), nullptr);
    EXPECT_GT (engine->getTapeTrack (0)->getTapeBuffer().getMagnitude (0, 0, 48000), 0.01f);
    EXPECT_GT (engine->getTapeTrack (1)->getTapeBuffer().getMagnitude (0, 0, 48000), 0.01f);
    // A stereo file split over two tracks gives each the file's name and its side.
    EXPECT_EQ (engine->getTrackName (1), "Drop L");
    // The test never touches the group switch, so the pair is grouped by the panel's default.
    EXPECT_GT (engine->getLanes().laneGroup[0].load(), 0);

    // CANCEL closes at once; a read-only reel refuses the drop with the menu's notice.
    e.filesDropped ({ file.getFullPathName() }, 0, 0);
    ASSERT_NE (e.getImportPanel(), nullptr);
    dynamic_cast<ImportPanel*> (e.getImportPanel())->cancelButton.triggerClick();
    runMessageLoop (50);
    EXPECT_EQ (e.getImportPanel(), nullptr);

    engine->setReadOnlyReel (true);
    e.filesDropped ({ file.getFullPathName() }, 0, 0);
    EXPECT_EQ (e.getImportPanel(), nullptr);
    answerAlert ("Read Only Mode", "OK");
}

// "Importing Audio" has a Cancel, and Escape and the window's close press
// it: the import stops as a quit's stop stops it, the window stays until the
// job has ended, then it and the panel go, and the summary says what landed.
TEST_F (ImportPanelTest, CancelAndEscapeStopTheImportAndSayWhatLanded)
{
    struct Case
    {
        const char* name;
        int how; // 0 the button, 1 Escape, 2 the window's close
    };

    const Case cases[] = { { "Cancel", 0 }, { "Escape", 1 }, { "the window's close", 2 } };
    auto& e = makeEditor (2);
    for (int t = 0; t < 2; ++t)
        engine->getTapeTrack (t)->prepare (48000.0, 2.0);

    RecordingNotices recorded;
    // The engine keeps a pointer to this local object until it is cleared at the end of the test.
    engine->setNotices (&recorded);
    const auto file = wav ("Long.wav", 2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        recorded.clear();
        e.filesDropped ({ file.getFullPathName() }, 0, 0);
        auto* panel = dynamic_cast<ImportPanel*> (e.getImportPanel());
        ASSERT_NE (panel, nullptr);

        // The gate must exist before the click. It holds the job at its read stage, so the stop
        // comes before anything is printed, however fast the machine is.
        StageGate gate (TapePrinter::Stage::read);
        click (panel->printButton);
        // This wait blocks the message thread, so the job has to reach the gate on a thread of its
        // own.
        ASSERT_TRUE (gate.reached.wait (60000));

        auto* window = findAlert ("Importing Audio");
        ASSERT_NE (window, nullptr);
        auto* cancel = findButton (*window, "Cancel");
        ASSERT_NE (cancel, nullptr);

        // The casts call these functions through juce::Component, where they are public, and still
        // reach the window's own overrides.
        if (c.how == 0)
            cancel->triggerClick();
        else if (c.how == 1)
            static_cast<juce::Component*> (window)->keyPressed (
                juce::KeyPress (juce::KeyPress::escapeKey));
        else
            static_cast<juce::Component*> (window)->userTriedToCloseWindow();

        // The stop is asked, and the window waits for the job that it holds.
        for (int i = 0; i < 500 && cancel->isEnabled(); ++i)
            runMessageLoop (20);

        EXPECT_FALSE (cancel->isEnabled());
        // Comparing the pointers shows that it is the same window, not a new one with the same
        // title.
        EXPECT_EQ (findAlert ("Importing Audio"), window) << "gone before the job ended";
        // Released only after the checks above, which need the job still held.
        gate.goOn.signal();

        for (int i = 0; i < 500 && e.getImportPanel() != nullptr; ++i)
            runMessageLoop (20);

        EXPECT_EQ (e.getImportPanel(), nullptr) << "the panel closes when the job ends";
        EXPECT_EQ (findAlert ("Importing Audio"), nullptr);

        for (int i = 0; i < 500 && recorded.titles.isEmpty(); ++i)
        {
            // The summary waits in the engine's posted work, so it is delivered by hand until the
            // notice arrives.
            engine->deliverPostedWork();
            runMessageLoop (20);
        }

        // Comparing whole arrays also proves that exactly one notice came, since the recorder is
        // cleared for each case.
        EXPECT_EQ (recorded.titles, juce::StringArray (ImportJob::stoppedTitle));
        EXPECT_EQ (recorded.texts,
                   juce::StringArray ("The import was stopped: 0 of 1 file printed.\n\n"
                                      "Long.wav: not printed, the stop came before it landed"));

        for (int t = 0; t < 2; ++t)
        {
            const auto& tape = engine->getTapeTrack (t)->getTapeBuffer();
            // The whole tape must be exactly silent, which also gives the next case the same clean
            // start.
            EXPECT_EQ (tape.getMagnitude (0, 0, tape.getNumSamples()), 0.0f) << "track " << t + 1;
        }
    }

    engine->setNotices (nullptr);
}
