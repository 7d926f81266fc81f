#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/SlotRack.h"
#include "exchange/ImportFiles.h"
#include "look/MachineFonts.h"
#include "look/Question.h"
#include "look/TextSizes.h"
#include "panels/EffectPanelGeometry.h"
#include "panels/InstrumentWindowSizing.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"
#include "reels/ChosenReel.h"
#include "reels/ReelFiles.h"
#include "support/AlertWindows.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/ImportChooser.h"
#include "support/Screenshots.h"
#include "support/TextRuns.h"
#include "support/WindowFocus.h"

#include <map>

namespace
{
/** The screens a user has: the machine's window fills it under a title bar
    and the menu bar, and the tool windows open in its whole area. */
struct Screen
{
    const char* name;
    juce::Rectangle<int> area;
    juce::Point<int> editor;
};

const Screen screens[] = {
    { "1920 x 1080", { 0, 0, 1920, 1080 }, { 1920, 1080 - 30 - 24 } },
    { "1366 x 768", { 0, 0, 1366, 768 }, { 1366, 768 - 30 - 24 } },
};
} // namespace

/** Every screen the app shows, at the size it has on a 1920 x 1080 and on a
    1366 x 768 screen: each text a user reads stands TextSizes::leastCapHeight
    tall there, or taller, and reads at 4.5:1 as drawn at that scale. */
class TextsOnScreen : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (8);
        // The panels as they first open: their on-screen keyboards hidden.
        InternalInstrumentWindow::instrumentKeyboardShown = false;
    }

    /** Reads `component` drawn at `scale` on `screen`: a failure for each
        text too small or too faint there; the smallest capital height is
        kept for the summary, and a picture of it goes to screenshots/. */
    void read (const Screen& screen, const juce::String& where, juce::Component& component,
               float scale)
    {
        const auto name = look + ", " + where + ", " + screen.name;
        SCOPED_TRACE (name);

        for (const auto& text : ContrastSweep::tooSmallTexts (component, scale))
            ADD_FAILURE() << text.what << ": capitals " << text.height << " px on the screen";

        for (const auto& text : ContrastSweep::unreadableTexts (component, scale))
            ADD_FAILURE() << text.what << " reads " << text.ratio << ":1";

        const TextRuns runs (component, scale);
        auto least = 1000.0f;

        for (const auto& run : runs.readableRuns())
            least = juce::jmin (least, run.capHeight);

        smallest[name] = least;
        Screenshots::save (runs.getPicture(), "texts on screen, " + name);
    }

    void TearDown() override
    {
        for (const auto& [name, height] : smallest)
            std::cout << "smallest capitals: " << name << ": " << height << " px\n";

        EngineFixture::TearDown();
    }

    juce::String look;
    std::map<juce::String, float> smallest;
};

TEST_F (TextsOnScreen, TheMachinesOverlaysAndTapeRoomAtBothScreenSizes)
{
    const auto wav = root / "Acoustic Guitar.wav";
    ASSERT_TRUE (
        ImportFiles::writeWav (wav, 48000.0, 2, 4800, ImportFiles::sine (440.0, 48000.0, 0.3f)));

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor& editor)
        {
            look = c.name;
            editor.setNoticeFunction ({});

            for (const auto& screen : screens)
            {
                editor.setSize (screen.editor.x, screen.editor.y);

                editor.openImportPanel ({ wav.getFullPathName() });
                if (auto* panel = editor.getImportPanel())
                {
                    read (screen, "import panel", *panel, ContrastSweep::screenScaleOf (*panel));
                    editor.closeImportPanel();
                }
                else
                    ADD_FAILURE() << "no import panel";

                for (int tab = 0; tab < 4; ++tab)
                {
                    editor.openSettingsPanel (tab);

                    if (auto* panel = editor.getMachinePanel().findChildWithID ("settings_panel"))
                        read (screen, "settings, tab " + juce::String (tab + 1), *panel,
                              ContrastSweep::screenScaleOf (*panel));
                    else
                        ADD_FAILURE() << "no settings panel";

                    editor.closeSettingsPanel();
                }

                editor.showExportPanel();
                if (auto* panel = editor.getMachinePanel().findChildWithID ("export_overlay"))
                {
                    read (screen, "export panel", *panel, ContrastSweep::screenScaleOf (*panel));
                    delete panel;
                }
                else
                    ADD_FAILURE() << "no export panel";

                // The tape room is drawn one to one at any window size.
                editor.showTapeRoom();
                read (screen, "tape room", editor, 1.0f);
                editor.showMachine();
            }
        });
}

TEST_F (TextsOnScreen, TheRhythmMachineAtBothScreenSizes)
{
    engine->addBuiltInInstrument (SlotRack::rhythmMachineType);
    const auto slot = engine->getSlots().instrumentSlots.front();

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor&)
        {
            look = c.name;

            for (const auto& screen : screens)
            {
                // The window at the size it opens at on that screen.
                const auto sizes = InstrumentWindowSizing::opening (
                    slot->type, false, 0, screen.area, MachineFonts::leastScale());
                auto window = std::make_unique<InternalInstrumentWindow> (*engine, slot);
                auto* content = window->getContentComponent();
                ASSERT_NE (content, nullptr);
                content->setSize (sizes.width, sizes.height);
                read (screen, "rhythm machine", *content, 1.0f);
            }
        });
}

TEST_F (TextsOnScreen, TheImportChoosersColumnsAtBothScreenSizes)
{
    const auto takes = root / "takes";
    ASSERT_TRUE (takes.createDirectory());

    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (ImportFiles::writeWav (takes.getChildFile (name), 48000.0, 1, 4800,
                                            ImportFiles::sine (440.0, 48000.0, 0.3f)));

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor& editor)
        {
            look = c.name;

            // The chooser is a window of its own, drawn one to one on either screen.
            for (const auto& screen : screens)
            {
                const auto chooser = ImportChooser::open (
                    editor, takes, { juce::jmin (900, screen.area.getWidth() - 100), 520 },
                    { 1, 2 });

                if (chooser.list != nullptr)
                    read (screen, "import chooser", *chooser.box, 1.0f);

                if (chooser.box != nullptr)
                {
                    EXPECT_TRUE (ImportChooser::close (*chooser.box));
                }
            }
        });
}

TEST_F (TextsOnScreen, ANoticesLinesStandAlike)
{
    // A reel folder outside the library, its path longer than a line and
    // without a blank to break it at.
    const auto folder = (root / "a_folder_with_a_rather_long_name_for_the_reels_a_user_copied")
                            .getChildFile ("and_another_folder_inside_it_with_a_long_name_too")
                            .getChildFile ("and_a_third_one_named_after_the_band_and_the_year")
                            .getChildFile ("Session");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile (ReelFiles::settingsFileName).create());
    const auto problem = ChosenReel::of (folder, engine->getLibraryFolder()).problem;
    ASSERT_TRUE (problem.isNotEmpty());

    for (const auto& c : contrastLooks)
    {
        look = c.name;
        ContrastSweep::writeTheme (folders.appData, c);
        BrevoxaAudioProcessorEditor editor (*engine);
        Question::tell (ChosenReel::cannotOpenTitle, problem);

        ASSERT_TRUE (runMessageLoopUntil ([] { return findAlert (ChosenReel::cannotOpenTitle); }));
        auto* alert = findAlert (ChosenReel::cannotOpenTitle);

        for (const auto& screen : screens)
            read (screen, "Cannot Open", *alert, 1.0f);

        // Every line of the body in one type: none squeezed or shrunk to fit.
        const TextRuns runs (*alert);
        juce::StringArray heights;

        for (const auto& run : runs.readableRuns())
            if (run.area.getY() > 50 && run.area.getBottom() < alert->getHeight() - 60)
                heights.addIfNotAlreadyThere (juce::String (run.capHeight, 1) + " px at "
                                              + juce::String (run.horizontalScale, 2));

        EXPECT_EQ (heights.size(), 1) << "the body's letters come in " << heights.size()
                                      << " sizes: " << heights.joinIntoString (", ");
        answerAlert (ChosenReel::cannotOpenTitle, "OK");
    }
}

TEST_F (TextsOnScreen, TheBuiltInPanelsAtBothScreenSizes)
{
    for (const auto type : { SlotRack::monoSynthType, SlotRack::polySynthType,
                             SlotRack::tannerinType, SlotRack::stageKeyboardType })
        engine->addBuiltInInstrument (type);

    for (int type = 1; type <= 7; ++type)
        engine->addBuiltInEffect (type, -1, SlotRack::masterInsertList);

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor&)
        {
            look = c.name;

            for (const auto& screen : screens)
            {
                // Each window at the size it opens at on that screen.
                for (const auto& slot : engine->getSlots().instrumentSlots)
                {
                    const auto sizes = InstrumentWindowSizing::opening (
                        slot->type, false, 0, screen.area, MachineFonts::leastScale());
                    auto window = std::make_unique<InternalInstrumentWindow> (*engine, slot);
                    window->getContentComponent()->setSize (sizes.width, sizes.height);
                    read (screen, window->getName(), *window->getContentComponent(), 1.0f);
                }

                // An effect's window opens at its face's size, and is never
                // made smaller than its texts read.
                for (const auto& slot : engine->getSlots().masterInserts)
                {
                    auto window =
                        std::make_unique<InternalEffectWindow> (*engine, slot->type, slot);
                    auto* content = window->getContentComponent();
                    const auto least =
                        EffectPanelGeometry::leastWindowSize (MachineFonts::leastScale());
                    read (screen, window->getName(), *content, 1.0f);
                    content->setSize (least.x, least.y);
                    read (screen, window->getName() + " at its least size", *content, 1.0f);
                }
            }
        });
}
