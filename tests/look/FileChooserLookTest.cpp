/*
 * Opens the import chooser in each contrast look and measures whether its rows, texts and arrow
 * can be told from their ground. The fixture supplies the engine and folders, ContrastSweep calls
 * the check with an editor for each look, and ImportChooser opens the box with some rows selected.
 * The check then takes the drawn text runs and the picture from one TextRuns object, so colours
 * and positions belong to the same drawing.
 */
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/ImportChooser.h"
#include "support/Screenshots.h"
#include "support/TextRuns.h"

class FileChooserLook : public EngineFixture
{
};

/** The import chooser as the machine opens it, four of six files selected:
    the selection must be seen at a glance, the folder box's arrow too, and
    every text of every row (name, size and date, where the row is wide
    enough for them) must read on the row, lit or not. */
TEST_F (FileChooserLook, RowsAndTheirTextsStandOutInEveryLook)
{
    const auto folder = root / "takes";
    ASSERT_TRUE (folder.createDirectory());

    // The content is not audio; the chooser needs the files just for their rows, and six of them
    // leave an unselected row at each end.
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("take"));

    struct Case
    {
        const char* name;
        juce::Point<int> size;
        bool columns; // the framework adds size and date to rows over 450 wide
    };

    const Case cases[] = {
        { "a row holds only its name", { 460, 420 }, false },
        { "rows show size and date", { 900, 520 }, true },
    };

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& look, BrevoxaAudioProcessorEditor& editor)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.name);
                // The range { 1, 5 } leaves out its end, so rows 1 to 4 are selected and rows 0
                // and 5 are not.
                const auto chooser = ImportChooser::open (editor, folder, c.size, { 1, 5 });
                // A failed assertion here returns from the lambda, before the null list could be
                // used below.
                ASSERT_NE (chooser.list, nullptr);
                auto* browser = chooser.browser;
                auto* list = chooser.list;

                const TextRuns runs (*browser);
                const auto& picture = runs.getPicture();
                Screenshots::save (chooser.box->createComponentSnapshot (
                                       chooser.box->getLocalBounds(), true, 1.0f),
                                   juce::String ("import chooser, ") + look.name + ", " + c.name);
                // Row positions are relative to the list, while the picture and the text runs are
                // relative to the browser, so they must be converted before they can be compared.
                const auto rowArea = [&] (int row)
                { return browser->getLocalArea (list, list->getRowPosition (row, true)); };
                // Past the name, short of the size column.
                const auto groundOf = [&] (int row)
                {
                    // Multiplies before dividing, as 6 / 10 alone would be 0 in integers. A row
                    // 440 wide is sampled 264 px from its left edge.
                    const auto area = rowArea (row);
                    return picture.getPixelAt (area.getX() + area.getWidth() * 6 / 10,
                                               area.getCentreY());
                };

                // Row 0 is not selected, so its fill is the plain list ground that the selected
                // rows must stand out from.
                const auto listGround = groundOf (0);

                for (int row = 0; row < 6; ++row)
                {
                    const auto chosen = row >= 1 && row <= 4;
                    const auto fill = groundOf (row);

                    // Just the fill of a selected row has to differ from the ground; the texts
                    // further down are checked on selected and unselected rows alike.
                    if (chosen)
                    {
                        EXPECT_GE (ColourContrast::ratio (fill, listGround), 3.0f)
                            << "row " << row << ": " << fill.toDisplayString (false) << " on "
                            << listGround.toDisplayString (false);
                    }

                    auto texts = 0, columnTexts = 0;
                    const auto area = rowArea (row);

                    for (const auto& run : runs.readableRuns())
                        if (area.contains (run.area.getCentre()))
                        {
                            ++texts;
                            // Adds 1 when the run's centre lies beyond seven tenths of the row,
                            // which is right of the sampled ground and counts as the size and date
                            // columns.
                            columnTexts +=
                                run.area.getCentreX() > area.getX() + area.getWidth() * 7 / 10;
                            // A text colour may be partly transparent, so it is laid over the
                            // row's fill first; the contrast is then that of the colour really
                            // seen.
                            EXPECT_GE (ColourContrast::ratio (fill.overlaidWith (run.colour), fill),
                                       ColourContrast::readableText)
                                << "row " << row << (chosen ? " (chosen)" : "") << ": text at "
                                << (run.area - area.getPosition()).toString() << " in "
                                << run.colour.toDisplayString (true) << " on "
                                << fill.toDisplayString (false);
                        }

                    EXPECT_GT (texts, 0) << "row " << row << " shows no name";
                    // Works both ways: the wide chooser must show columns and the narrow one must
                    // not, so neither case can quietly turn into the other.
                    EXPECT_EQ (columnTexts > 0, c.columns)
                        << "row " << row << " shows size and date: " << columnTexts;
                }

                auto* pathBox = ImportChooser::findChild<juce::ComboBox> (*browser);
                ASSERT_NE (pathBox, nullptr);
                const auto boxArea = browser->getLocalArea (pathBox, pathBox->getLocalBounds());
                // A strip 20 px wide that ends 10 px before the box's right edge, with 2 px taken
                // off at top and bottom to keep the outline out. For a box ending at x = 400 it
                // covers 370 to 390.
                const juce::Rectangle<int> arrow (boxArea.getRight() - 30, boxArea.getY() + 2, 20,
                                                  boxArea.getHeight() - 4);
                // The arrow is a shape and not text, so it is held to the 3:1 that also applies to
                // the selection.
                EXPECT_GE (textContrastEitherWay (picture, arrow), 3.0f)
                    << "the folder box's arrow";

                // Closes this chooser before the next size opens, so each case starts with the
                // editor free of the previous one.
                EXPECT_TRUE (ImportChooser::close (*chooser.box));
            }
        });
}
