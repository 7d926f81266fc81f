/*
 * Tests the metronome page against the fixture's engine in both directions: what the engine holds
 * when the page is built shows in the controls, and a change in a control arrives in the engine.
 * Engine values are therefore set before the page is made, and changes are sent synchronously so
 * that they can be checked at once. The mapping from signature values to list ids is tested
 * without an engine.
 */
#include "appscreens/ClickTab.h"
#include "support/EngineFixture.h"

using ClickTabTest = EngineFixture;

TEST_F (ClickTabTest, ShowsTheReelsTempoSignatureAndSubdivision)
{
    engine->setProjectTempo (96.0, 12, 8);
    // The stored subdivision counts from zero while the list's ids count from one, so 2 selects
    // the item with id 3.
    engine->setStoredClickSubdivision (2);
    ClickTab page (*engine);

    EXPECT_EQ (page.getTempoSlider().getValue(), 96.0);
    EXPECT_EQ (page.getNumeratorChoice().getText(), "12");
    EXPECT_EQ (page.getDenominatorChoice().getText(), "/ 8");
    EXPECT_EQ (page.getSubdivisionChoice().getText(), "1/16 Notes");
    EXPECT_EQ (page.getVolumeSlider().getValue(),
               engine->parameters.getRawParameterValue ("CLICK_VOL")->load());
}

TEST (ClickTab, NumeratorAndDenominatorItems)
{
    struct Case
    {
        int value, numeratorId, denominatorId;
    };

    // Numerators 1, 2, 8 and 9 are their own ids, but 12 has id 10. The unoffered 10 and 16 give
    // 0, no selection, while zero and negative values count as 4. Denominators 2, 8 and 16 have
    // ids 1, 3 and 4, and the other values here fall back to id 2.
    for (const auto& c :
         { Case{ -1, 4, 2 }, Case{ 0, 4, 2 }, Case{ 1, 1, 2 }, Case{ 2, 2, 1 }, Case{ 8, 8, 3 },
           Case{ 9, 9, 2 }, Case{ 10, 0, 2 }, Case{ 12, 10, 2 }, Case{ 16, 0, 4 } })
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (ClickTab::numeratorItemId (c.value), c.numeratorId);
        EXPECT_EQ (ClickTab::denominatorItemId (c.value), c.denominatorId);
    }
}

TEST_F (ClickTabTest, AnUnofferedNumeratorShowsNothingThenBecomesOne)
{
    engine->setProjectTempo (120.0, 10, 4);
    ClickTab page (*engine);
    EXPECT_EQ (page.getNumeratorChoice().getSelectedId(), 0);
    EXPECT_EQ (page.getNumeratorChoice().getText(), "");

    // Moving the tempo sends the signature along with it, read from the controls. The empty
    // numerator then counts as 1, so 10/4 becomes 1/4.
    page.getTempoSlider().setValue (130.0, juce::sendNotificationSync);

    EXPECT_EQ (engine->getProjectTempo(), 130.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 1);
    EXPECT_EQ (engine->getBeatUnit(), 4);
}

TEST_F (ClickTabTest, TempoSnapsToWholeNumbers)
{
    ClickTab page (*engine);
    auto& tempo = page.getTempoSlider();

    // Halves go up, so 123.5 gives 124. snapValue only returns the snapped value and leaves the
    // slider where it is.
    for (const auto& [dragged, snapped] :
         { std::pair{ 123.4, 123.0 }, std::pair{ 123.5, 124.0 }, std::pair{ 99.97, 100.0 } })
        EXPECT_EQ (tempo.snapValue (dragged, juce::Slider::absoluteDrag), snapped) << dragged;
}

TEST_F (ClickTabTest, ASubdivisionWithoutClickIsOnlyStored)
{
    engine->setProjectTempo (100.0, 3, 4);
    ClickTab page (*engine);

    page.getSubdivisionChoice().setSelectedId (3, juce::sendNotificationSync);

    EXPECT_EQ (engine->getStoredClickSubdivision(), 2);
    EXPECT_EQ (engine->getProjectTempo(), 100.0);
    EXPECT_EQ (engine->getBeatsPerBar(), 3);
    // Choosing a subdivision must not create a click track as a side effect.
    EXPECT_EQ (engine->getClickTrack(), nullptr);

    page.getDenominatorChoice().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (engine->getBeatUnit(), 16);
}

TEST_F (ClickTabTest, TheVolumeReadsInFullWithTwoDecimals)
{
    setParameter (*engine, "CLICK_VOL", 0.5f);
    ClickTab page (*engine);
    page.setSize (500, 700);

    EXPECT_EQ (page.getVolumeSlider().getTextFromValue (0.5), "0.50");

    // The caption fits its place, squeezed at most as far as it may be.
    auto& caption = page.getVolumeCaption();
    // The text is measured at full width and then multiplied by the smallest horizontal scale the
    // label allows. If even that is wider than the space inside the border, the label would have
    // to cut the text short.
    const auto room =
        (float) caption.getBorderSize().subtractedFrom (caption.getLocalBounds()).getWidth();
    const auto width = caption.getFont().getStringWidthFloat (caption.getText());
    EXPECT_EQ (caption.getText(), "VOLUME");
    EXPECT_LE (width * caption.getMinimumHorizontalScale(), room);
}
