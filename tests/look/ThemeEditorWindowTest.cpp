/*
 * Drives the theme colour editor through clicks on its swatches and its reset button, then
 * compares the look's colours, the swatch texts and the saved theme XML. A test starts from a dark
 * look whose theme file lies in the fixture's own folder, so the expected colours are those of the
 * dark set. Clicks and the closing of the call-out box travel as posted messages, so the message
 * loop has to run between an action and its check. The window can delete itself, which is why the
 * fixture watches it through a SafePointer.
 */
#include "look/ThemeEditorWindow.h"

#include "support/TempFolder.h"
#include "support/TextContrast.h"
#include "support/WindowFocus.h"

#include <gtest/gtest.h>

namespace
{
/** The open call-out box's colour selector, or null. */
juce::ColourSelector* openSelector()
{
    auto& desktop = juce::Desktop::getInstance();

    // A call-out box is a desktop component of its own, so the search starts at the desktop rather
    // than at the window. The first selector found is returned, so a box left over from an earlier
    // test would be mistaken for the current one.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)))
            for (auto* child : box->getChildren())
                if (auto* selector = dynamic_cast<juce::ColourSelector*> (child))
                    return selector;

    return nullptr;
}
} // namespace

class ThemeEditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The texts expected below, such as FF181818, belong to the dark set, so the mode is fixed
        // before the window is built.
        look.setDarkMode (true);
        editor.setSize (200, 200);
        window = new ThemeEditorWindow (editor, look, [this] { ++saves; });
    }

    void TearDown() override
    {
        // Deleting null does nothing, so this also holds after a test in which the window has
        // closed itself.
        delete window.getComponent();

        if (auto* selector = openSelector())
            if (auto* box = selector->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();

        // dismiss() just posts the closing. The box is gone only after the loop has run, and that
        // must happen while the fixture's members still exist.
        runMessageLoop (50);
    }

    juce::XmlElement theme() const
    {
        auto xml = juce::parseXML (file);
        // A missing or unparsable file gives an element without attributes, so the checks fail on
        // an empty string instead of dereferencing null.
        return xml != nullptr ? *xml : juce::XmlElement ("NONE");
    }

    // The order of these members matters: the file is built from the folder and the look from the
    // file, and destruction runs the other way round.
    TempFolder folder;
    juce::File file = folder / "modern_theme.xml";
    ModernLookAndFeel look{ file };
    juce::Component editor;
    juce::Component::SafePointer<ThemeEditorWindow> window;
    int saves = 0;
};

TEST_F (ThemeEditorWindowTest, ListsTheSevenColoursInRowsWithTheirSwatches)
{
    ASSERT_NE (window.getComponent(), nullptr);
    EXPECT_EQ (window->getName(), "Edit Minimal Theme Colors");
    ASSERT_EQ (window->getNumRows(), 7);

    struct Row
    {
        const char* label;
        const char* swatch;
    };

    const Row rows[] = { { "Background", "FF181818" },     { "Chassis Top", "FF222222" },
                         { "Chassis Bottom", "FF1E1E1E" }, { "Channel Strip", "FF2A2A2A" },
                         { "Accent (Mint)", "FF1ABC9C" },  { "Dark Text/Knobs", "FFE0E0E0" },
                         { "Warning (Red)", "FFE74C3C" } };

    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (rows[i].label);
        EXPECT_EQ (window->getLabel (i).getText(), rows[i].label);
        // Rows are 34 px apart, 24 px of height and a gap of 10, so the last one starts at 10 + 34
        // * 6 = 214 and ends at 238.
        EXPECT_EQ (window->getLabel (i).getBounds(),
                   juce::Rectangle<int> (10, 10 + 34 * i, 140, 24));
        EXPECT_EQ (window->getSwatch (i).getButtonText(), rows[i].swatch);
        EXPECT_EQ (window->getSwatch (i).getBounds(),
                   juce::Rectangle<int> (160, 10 + 34 * i, 150, 24));
    }

    // The button starts 20 px below the last row, 238 + 20 = 258, and spans both columns, from the
    // labels' left edge at 10 to the swatches' right edge at 310.
    EXPECT_EQ (window->getResetButton().getBounds(), juce::Rectangle<int> (10, 258, 300, 24));
    EXPECT_EQ (window->getContentComponent()->getWidth(), 320);
    EXPECT_EQ (window->getContentComponent()->getHeight(), 320);
}

TEST_F (ThemeEditorWindowTest, AChosenColourIsSavedPlainAndUnderTheModesPrefix)
{
    window->getSwatch (0).triggerClick();
    runMessageLoop (50);
    // The box owns the selector and may close while the loop runs below, so it is held weakly and
    // tested again before the dismissal.
    juce::Component::SafePointer<juce::ColourSelector> selector (openSelector());
    ASSERT_NE (selector.getComponent(), nullptr);
    EXPECT_EQ (selector->getName(), "Background");

    // A light background turns the theme light: the set goes under "light_".
    // Told at once, as the selector's own posted message would: on the shared
    // test display another test's window may take the focus and close the
    // call-out box before a posted message arrives.
    selector->setCurrentColour (juce::Colour (0x80f0f0f0), juce::dontSendNotification);
    selector->sendSynchronousChangeMessage();
    runMessageLoop (50);

    EXPECT_EQ (look.cBg, juce::Colour (0x80f0f0f0)); // the alpha stays
    EXPECT_EQ (window->getSwatch (0).getButtonText(), "80F0F0F0");
    const auto xml = theme();
    EXPECT_EQ (xml.getStringAttribute ("cBg"), "80f0f0f0");
    // Only the background was chosen, yet the whole set is written under the prefix: light_cDark
    // holds ffe0e0e0, the value the dark set shows for that row.
    EXPECT_EQ (xml.getStringAttribute ("light_cBg"), "80f0f0f0");
    EXPECT_EQ (xml.getStringAttribute ("light_cDark"), "ffe0e0e0");
    EXPECT_EQ (xml.getStringAttribute ("isDark"), "0");
    EXPECT_GE (saves, 1);

    // Its listener goes with the selector.
    if (selector != nullptr)
        selector->findParentComponentOfClass<juce::CallOutBox>()->dismiss();
    runMessageLoop (50);
    EXPECT_EQ (openSelector(), nullptr);
}

TEST_F (ThemeEditorWindowTest, ResetToDefaultsSavesTheModesSetAndCloses)
{
    // Changed in the look alone, so a reset that merely closed the window would leave 010101
    // behind.
    look.cAccent = juce::Colour (0xff010101);
    window->getResetButton().triggerClick();
    runMessageLoop (50);

    EXPECT_EQ (window.getComponent(), nullptr);
    EXPECT_EQ (look.cAccent, juce::Colour (0xff1abc9c));
    const auto xml = theme();
    EXPECT_EQ (xml.getStringAttribute ("isDark"), "1");
    EXPECT_EQ (xml.getStringAttribute ("cBg"), "ff181818");
    EXPECT_EQ (xml.getStringAttribute ("dark_cBg"), "ff181818");
    EXPECT_EQ (xml.getStringAttribute ("dark_cAccent"), "ff1abc9c");
}

TEST_F (ThemeEditorWindowTest, DoesNothingOnceItsEditorIsGone)
{
    // The editor is destroyed while the window still refers to it. A click on a swatch must notice
    // this and open nothing.
    auto other = std::make_unique<juce::Component>();
    auto* orphan = new ThemeEditorWindow (*other, look, [this] { ++saves; });
    other.reset();

    orphan->getSwatch (0).triggerClick();
    runMessageLoop (50);
    EXPECT_EQ (openSelector(), nullptr);
    orphan->closeButtonPressed();
}

TEST_F (ThemeEditorWindowTest, EverySwatchShowsItsValueReadably)
{
    for (const auto dark : { true, false })
    {
        look.setDarkMode (dark);
        // The window is built anew for each mode, so that its swatches are made from that mode's
        // colours.
        delete window.getComponent();
        window = new ThemeEditorWindow (editor, look, [this] { ++saves; });

        for (int row = 0; row < window->getNumRows(); ++row)
        {
            auto& swatch = window->getSwatch (row);
            SCOPED_TRACE (swatch.getButtonText() + (dark ? " dark" : " light"));
            const auto image = swatch.createComponentSnapshot (swatch.getLocalBounds(), true, 1.0f);
            const auto fill = swatch.findColour (juce::TextButton::buttonColourId);
            // contrasting (1.0f) gives white for a dark fill and black for a light one, which
            // tells the measurement which text colour to look for. The inset of 4 px keeps the
            // button's edge out of it.
            EXPECT_GE (textContrast (image, image.getBounds().reduced (4),
                                     fill.contrasting (1.0f) == juce::Colours::white),
                       ColourContrast::readableText);
        }
    }
}
