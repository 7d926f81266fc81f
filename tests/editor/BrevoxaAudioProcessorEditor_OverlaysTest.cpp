/*
 * Covers what lies around the machine itself: the theme file and the look it selects, the dust
 * cover, the questions and notices of saving and loading states, the end of a live bounce and the
 * theme editor's window. The theme is read as an editor starts, so a test that needs a certain one
 * writes the file before building the editor. State tests issue menu commands, answer the alert by
 * its title and button caption, and then read the notice titles the fixture gathers.
 */
#include "EditorFixture.h"

#include "look/ThemeEditorWindow.h"
#include "support/AlertWindows.h"
#include "support/CutShortXml.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

using Look = ModernLookAndFeel;

class EditorOverlaysTest : public EditorTest
{
protected:
    juce::File themeFile() const { return folders.appData.getChildFile ("modern_theme.xml"); }

    // Returns a copy, as the parsed document dies with this call. A missing or unreadable file
    // gives an element named NONE without attributes, so a check fails on its comparison instead
    // of on a null pointer.
    juce::XmlElement theme() const
    {
        auto xml = juce::parseXML (themeFile());
        return xml != nullptr ? *xml : juce::XmlElement ("NONE");
    }

    void writeThemeText (const juce::String& text)
    {
        folders.appData.createDirectory();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE (themeFile().replaceWithText (text));
    }

    void answer (const juce::String& title, const juce::String& caption)
    {
        answerAlert (title, caption);
    }
};

//==============================================================================
// The theme file

TEST_F (EditorOverlaysTest, TheFirstStartWritesTheDarkSetAndShowsTheVintageMachine)
{
    // The test means something only if no theme was there before the editor.
    ASSERT_FALSE (themeFile().exists());
    auto& e = makeEditor();

    EXPECT_FALSE (e.isModernUI());
    EXPECT_TRUE (e.getDustCover()->isVisible());
    const auto xml = theme();
    EXPECT_EQ (xml.getTagName(), "THEME");

    // The names do not tell how light a colour is: cDark is the pale ffe0e0e0 in this dark set and
    // 34495e in the light one.
    for (const auto& [name, value] :
         { std::pair{ "cBg", "ff181818" }, std::pair{ "cChassis1", "ff222222" },
           std::pair{ "cStrip", "ff2a2a2a" }, std::pair{ "cDark", "ffe0e0e0" },
           std::pair{ "cRed", "ffe74c3c" } })
        EXPECT_EQ (xml.getStringAttribute (name), value) << name;
}

TEST_F (EditorOverlaysTest, TheLightSetWithItsOwnBackgroundSurvivesRestarts)
{
    // Only the background is given, under the light set's prefix; the remaining colours must come
    // from the built-in light set.
    writeThemeText (R"(<THEME useModernUI="1" isDark="0" light_cBg="ff112233"/>)");

    // The second start reads the file as the first editor left it, so an override or switch lost
    // in rewriting shows up there.
    for (int start = 0; start < 2; ++start)
    {
        SCOPED_TRACE (start);
        editor = std::make_unique<BrevoxaAudioProcessorEditor> (*engine);
        auto& look = editor->getFlatLook();
        EXPECT_TRUE (editor->isModernUI());
        EXPECT_EQ (&editor->getCurrentLook(), &look);
        EXPECT_EQ (look.cBg, juce::Colour (0xff112233));
        EXPECT_EQ (look.cChassis1, juce::Colour (0xffffffff)); // the light set
        EXPECT_EQ (look.cDark, juce::Colour (0xff34495e));
        EXPECT_EQ (theme().getStringAttribute ("isDark"), "0");
        EXPECT_EQ (theme().getStringAttribute ("light_cBg"), "ff112233");
        editor->showMachine();
        EXPECT_FALSE (editor->getDustCover()->isVisible());
        editor.reset();
    }
}

TEST_F (EditorOverlaysTest, AColourWithoutDigitsReadsAsTransparentBlack)
{
    // One colour with the set's prefix and one without, so both spellings are read. Neither text
    // has a hex digit, which gives 0, alpha included, and not the set's default; cBg, which is
    // absent, does get the default.
    writeThemeText (R"(<THEME useModernUI="1" isDark="1" dark_cAccent="junk" cRed="zz"/>)");
    auto& e = makeEditor();

    EXPECT_EQ (e.getFlatLook().cAccent, juce::Colour (0x00000000));
    EXPECT_EQ (e.getFlatLook().cRed, juce::Colour (0x00000000));
    EXPECT_EQ (e.getFlatLook().cBg, juce::Colour (0xff181818));
}

TEST_F (EditorOverlaysTest, ABrokenThemeFileIsKeptBesideTheNewOne)
{
    // Both switches in the cut-short forms are the opposite of the defaults, so a form that was
    // read after all would show the flat machine or hide the cover.
    std::vector<CutShortXml::Form> broken = { { "not XML", "useModernUI=1 <THEME" } };

    // Cut short, however much of it was written: no switch of it holds.
    for (const auto& form : CutShortXml::formsOf (R"(<THEME showDustCover="0" useModernUI="1"/>)"
                                                  "\r\n"))
        broken.push_back (form);

    for (const auto& text : broken)
    {
        SCOPED_TRACE (text.name);
        editor.reset();
        writeThemeText (text.text);
        auto& e = makeEditor();

        EXPECT_FALSE (e.isModernUI());
        EXPECT_TRUE (e.getDustCover()->isVisible());
        // The copy holds this round's text even though an earlier round already left a file of
        // that name.
        EXPECT_EQ (folders.appData.getChildFile ("modern_theme.xml.bad").loadFileAsString(),
                   text.text);
        EXPECT_EQ (theme().getStringAttribute ("cBg"), "ff181818");
    }
}

TEST_F (EditorOverlaysTest, OnTheFlatMachineTheDustCoverNeverShows)
{
    writeThemeText (R"(<THEME useModernUI="1" showDustCover="1"/>)");
    auto& e = makeEditor();
    EXPECT_FALSE (e.getDustCover()->isVisible());

    e.performMenuAction (21, -1); // the cover command does nothing here
    EXPECT_FALSE (e.getDustCover()->isVisible());
    // The command does not touch the stored switch either, so the wish for a cover is still there
    // for the vintage machine.
    EXPECT_EQ (theme().getStringAttribute ("showDustCover"), "1");
}

TEST_F (EditorOverlaysTest, LiftingTheCoverStoresItOffAndKeepsTheRest)
{
    writeThemeText (R"(<THEME useModernUI="0" foreign="7"/>)");
    auto& e = makeEditor();
    auto* cover = e.getDustCover();
    cover->liftCover();

    // Steps the lift by hand instead of waiting for a timer, one call more than there are steps so
    // that the last one is surely past.
    for (int i = 0; i <= DustCoverComponent::steps; ++i)
        cover->step();

    EXPECT_FALSE (cover->isVisible());
    EXPECT_EQ (theme().getStringAttribute ("showDustCover"), "0");
    // An attribute the editor does not know survives, so the file is updated and not written
    // afresh.
    EXPECT_EQ (theme().getStringAttribute ("foreign"), "7");

    editor.reset();
    EXPECT_FALSE (makeEditor().getDustCover()->isVisible());
}

//==============================================================================
// Save states

TEST_F (EditorOverlaysTest, SavingSlotThreeAsksWithItsLabelAndReportsTheSave)
{
    auto& e = makeEditor();
    ASSERT_TRUE (engine->saveReel (0).wasOk());

    // The save commands used here are 10 plus the slot: 13 asks for slot 3, and below 14 asks for
    // slot 4 and 12 for slot 2.
    e.performMenuAction (13, -1);
    auto* question = findAlert ("Save to Slot 3?");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getProperties()["bodyText"].toString(),
               "This will overwrite any existing state in Slot 3.\nAre you sure?");
    EXPECT_EQ (question->getNumButtons(), 2);

    answer ("Save to Slot 3?", "Save State");
    // The question goes away with the answer, while the save is still to report.
    EXPECT_EQ (findAlert ("Save to Slot 3?"), nullptr);

    // The state is written on the save's own thread; the notice follows it.
    for (int i = 0; i < 400 && notices.isEmpty(); ++i)
        runMessageLoop (25);

    // The wait is at most 400 rounds of 25 ms, ten seconds, and ends with the first notice. A save
    // that never reports leaves the list empty and fails here.
    EXPECT_EQ (notices.joinIntoString ("|"), "State Saved");
    EXPECT_TRUE (ReelFiles::reelSlotExists (folders.library, "Session", 3));
    // Saving to a slot also makes it the loaded one.
    EXPECT_EQ (engine->loadedSlot(), 3);
}

TEST_F (EditorOverlaysTest, EscapeInAStateQuestionDoesNothing)
{
    auto& e = makeEditor();

    for (const auto& [command, title] :
         { std::pair{ 14, "Save to Slot 4?" }, std::pair{ 15, "Load Auto-Save?" } })
    {
        SCOPED_TRACE (title);
        e.performMenuAction (command, -1);
        auto* question = findAlert (title);
        ASSERT_NE (question, nullptr);
        // Goes through the Component base class, where keyPressed is public.
        static_cast<juce::Component*> (question)->keyPressed (
            juce::KeyPress (juce::KeyPress::escapeKey));
        runMessageLoop (50);
        EXPECT_EQ (findAlert (title), nullptr);
    }

    // Neither question may have acted: no notice of a save or a load, and no slot 4 on disk.
    EXPECT_TRUE (notices.isEmpty());
    EXPECT_FALSE (ReelFiles::reelSlotExists (folders.library, "Session", 4));
}

TEST_F (EditorOverlaysTest, ARecoveredReelLoadsItsMainMixByItsBaseName)
{
    auto& e = makeEditor (1, true);
    ASSERT_TRUE (engine->saveReel (0).wasOk());
    // The state was saved under "Session"; from here on the reel carries a name for which nothing
    // was saved.
    engine->setCurrentReelName ("Session (Recovered)");

    // Replaces the fixture's notice function to record the text as well as the title.
    e.setNoticeFunction ([this] (const juce::String& title, const juce::String& text)
                         { notices.add (title + ": " + text); });
    e.performMenuAction (3000, -1);
    answer ("Load Main Mix?", "Load State");

    // Loading finds the files by the name without the suffix, and the engine goes on under that
    // name.
    EXPECT_EQ (engine->getCurrentReelName(), "Session");
    EXPECT_EQ (notices.joinIntoString ("|"), "State Loaded: Main Mix successfully loaded!");
}

TEST_F (EditorOverlaysTest, AFailedLoadIsReportedNotCelebrated)
{
    auto& e = makeEditor();
    ASSERT_TRUE (engine->saveReel (0).wasOk());

    e.performMenuAction (18, -1); // slot 4 was never saved
    answer ("Load Slot 4?", "Load State");

    // The slot is asked about although it is empty; the failure shows only when loading. The exact
    // comparison also rules out a second notice claiming success.
    EXPECT_EQ (notices.joinIntoString ("|"), "Load Failed");
}

TEST_F (EditorOverlaysTest, AReadOnlyReelRefusesStateSaves)
{
    auto& e = makeEditor();
    engine->setReadOnlyReel (true);

    e.performMenuAction (12, -1);
    // The refusal comes in place of the question, so there is nothing to confirm.
    EXPECT_EQ (findAlert ("Save to Slot 2?"), nullptr);
    ASSERT_NE (findAlert ("Read Only Mode"), nullptr);
    answer ("Read Only Mode", "OK");
}

//==============================================================================
// MIXDOWN

TEST_F (EditorOverlaysTest, MixdownEndsALiveBounceAndNamesItsFile)
{
    auto& e = makeEditor();
    const auto file = root / "mix.wav";
    // Started on the engine directly; the button then meets a running bounce and ends it.
    ASSERT_TRUE (engine->startLiveBounce (file));

    e.mixdownButtonClicked();

    EXPECT_FALSE (engine->isLiveBouncing());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (notices.joinIntoString ("|"), "Mixdown Complete");

    e.mixdownButtonClicked(); // nothing runs: nothing to stop
    EXPECT_EQ (notices.size(), 1);
}

//==============================================================================
// Screenshots of the flat machine

TEST_F (EditorOverlaysTest, PaintsTheFlatMachineLightAndDarkForReview)
{
    for (const auto dark : { false, true })
    {
        editor.reset();
        writeThemeText (juce::String ("<THEME useModernUI=\"1\" isDark=\"") + (dark ? "1" : "0")
                        + "\"/>");
        auto& e = makeEditor (24);
        e.runStatusTick();
        EXPECT_EQ (e.getFlatLook().isDarkMode(), dark);

        const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
        // The window's corner follows the theme.
        EXPECT_EQ (ModernLookAndFeel::isDark (image.getPixelAt (2, 2)), dark);
        EXPECT_TRUE (Screenshots::save (image, dark ? "machine-flat-dark" : "machine-flat-light"));
    }
}

TEST_F (EditorOverlaysTest, TheThemeCommandOpensAnEditorOnTheFlatLook)
{
    writeThemeText (R"(<THEME useModernUI="1" isDark="1"/>)");
    auto& e = makeEditor();

    // The theme window stands on the desktop by itself, so it is searched for among the top-level
    // components.
    const auto findWindow = []() -> ThemeEditorWindow*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* w = dynamic_cast<ThemeEditorWindow*> (desktop.getComponent (i)))
                return w;
        return nullptr;
    };

    e.performMenuAction (27, -1);
    auto* window = findWindow();
    ASSERT_NE (window, nullptr);
    // The first swatch shows the dark set's background with its alpha, the same ff181818 as in the
    // theme file.
    EXPECT_EQ (window->getSwatch (0).getButtonText(), "FF181818");

    // Hidden at once, deleted by a posted message.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    // Until the loop has run, the window still exists though it is hidden, so the search comes
    // only after it.
    runMessageLoop (20);
    EXPECT_EQ (findWindow(), nullptr);
}
