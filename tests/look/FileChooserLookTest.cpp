#include "editor/BrevoxaAudioProcessorEditor.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/TextRuns.h"
#include "support/WindowFocus.h"

namespace
{
template <typename Kind>
Kind* findChild (juce::Component& parent)
{
    if (auto* found = dynamic_cast<Kind*> (&parent))
        return found;

    for (auto* child : parent.getChildren())
        if (auto* found = findChild<Kind> (*child))
            return found;

    return nullptr;
}

juce::FileChooserDialogBox* openChooser()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}
} // namespace

class FileChooserLook : public EngineFixture
{
};

/** The import chooser as the machine opens it, four of six files selected:
    the selection must be seen at a glance, and the folder box's arrow too. */
TEST_F (FileChooserLook, SelectedRowsAndTheFolderArrowStandOutInEveryLook)
{
    const auto folder = root / "takes";
    ASSERT_TRUE (folder.createDirectory());

    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav", "e.wav", "f.wav" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("take"));

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook&, BrevoxaAudioProcessorEditor& editor)
        {
            editor.askImportAudio();
            ASSERT_TRUE (runMessageLoopUntil ([] { return openChooser() != nullptr; }));
            auto* box = openChooser();
            auto* browser = findChild<juce::FileBrowserComponent> (*box);
            ASSERT_NE (browser, nullptr);
            // Narrow enough that a row holds only its name.
            box->setSize (460, 420);
            browser->setRoot (folder);
            auto* list = dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent());
            ASSERT_NE (list, nullptr);
            // The folder is read on a thread of the browser's; the list drops
            // its selection when the read's last change reaches it.
            auto& rows = *static_cast<juce::ListBox*> (list)->getModel();
            ASSERT_TRUE (runMessageLoopUntil (
                [&rows, list] {
                    return rows.getNumRows() == 6 && ! list->directoryContentsList.isStillLoading();
                }));
            runMessageLoop (30);
            list->selectRangeOfRows (1, 4);
            runMessageLoop (30);
            ASSERT_EQ (list->getNumSelectedRows(), 4);

            const TextRuns runs (*browser);
            const auto& picture = runs.getPicture();
            const auto rowArea = [&] (int row)
            { return browser->getLocalArea (list, list->getRowPosition (row, true)); };
            // The row's end, clear of its icon and name.
            const auto groundOf = [&] (int row)
            {
                const auto area = rowArea (row);
                return picture.getPixelAt (area.getRight() - 30, area.getCentreY());
            };

            const auto listGround = groundOf (0);

            for (int row = 1; row <= 4; ++row)
            {
                const auto fill = groundOf (row);
                EXPECT_GE (ColourContrast::ratio (fill, listGround), 3.0f)
                    << "row " << row << ": " << fill.toDisplayString (false) << " on "
                    << listGround.toDisplayString (false);

                auto texts = 0;

                for (const auto& run : runs.readableRuns())
                    if (rowArea (row).contains (run.area.getCentre()))
                    {
                        ++texts;
                        EXPECT_GE (ColourContrast::ratio (fill.overlaidWith (run.colour), fill),
                                   ColourContrast::readableText)
                            << "row " << row << ": " << run.colour.toDisplayString (true) << " on "
                            << fill.toDisplayString (false);
                    }

                EXPECT_GT (texts, 0) << "row " << row << " shows no name";
            }

            auto* pathBox = findChild<juce::ComboBox> (*browser);
            ASSERT_NE (pathBox, nullptr);
            const auto boxArea = browser->getLocalArea (pathBox, pathBox->getLocalBounds());
            const juce::Rectangle<int> arrow (boxArea.getRight() - 30, boxArea.getY() + 2, 20,
                                              boxArea.getHeight() - 4);
            EXPECT_GE (textContrastEitherWay (picture, arrow), 3.0f) << "the folder box's arrow";

            box->exitModalState (0);
            runMessageLoop (50);
            EXPECT_EQ (openChooser(), nullptr);
        });
}
