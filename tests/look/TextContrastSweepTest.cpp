/*
 * Builds an engine with tracks, instruments and effects, then opens the app's screens in one look
 * after another and reports texts whose contrast is too low. Panels inside the editor are found by
 * their component ID and read in place. Separate windows go through sweepWindowsOpenedBy, which
 * compares the desktop before and after an action, reads what was added and deletes it again. Both
 * tests set `look` before they read anything, since the failure messages name it. A reading that
 * fails is recorded without ending the run, so one pass lists the texts at fault across the looks.
 */
#include "app/MainAppMenuBar.h"
#include "app/MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/SlotRack.h"
#include "exchange/ImportFiles.h"
#include "look/SafeAlertWindow.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"
#include "pluginscreens/TrackInsertWindow.h"
#include "support/ContrastSweep.h"
#include "support/EngineFixture.h"
#include "support/ImportChooser.h"
#include "support/WindowFocus.h"

#include <set>

/** Every window and panel the app shows, painted in each look, and every text
    on it read behind its letters: a new screen cannot slip under 4.5:1. */
class TextContrastSweep : public EngineFixture
{
protected:
    // The base fixture goes first, as the engine is used right after it. The eight tracks match
    // the MON_1 to MON_8 parameters switched in the first test, and the instruments and effects
    // added here are the slots whose windows it opens later.
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine->createTapeTracks (8);
        engine->setCurrentReelName ("Session");

        for (const auto type :
             { SlotRack::monoSynthType, SlotRack::rhythmMachineType, SlotRack::polySynthType,
               SlotRack::tannerinType, SlotRack::stageKeyboardType })
            engine->addBuiltInInstrument (type);

        for (int type = 1; type <= 7; ++type)
            engine->addBuiltInEffect (type, -1, SlotRack::masterInsertList);
    }

    // Windows a test left open were built on the engine, so they are closed before the base
    // fixture is torn down.
    void TearDown() override
    {
        closeNewWindows();
        EngineFixture::TearDown();
    }

    /** Reads `component`, a failure for each text under 4.5:1. */
    void sweep (const juce::String& where, juce::Component& component)
    {
        for (const auto& text : ContrastSweep::unreadableTexts (component))
        {
            ADD_FAILURE() << look << ", " << where << ": " << text.what << " reads " << text.ratio
                          << ":1";
        }
    }

    /** Reads the height of every text of `component` as drawn in the
        editor, a failure for each whose capitals stand under the least. */
    void sweepSizes (const juce::String& where, juce::Component& component)
    {
        for (const auto& text :
             ContrastSweep::tooSmallTexts (component, ContrastSweep::screenScaleOf (component)))
        {
            ADD_FAILURE() << look << ", " << where << ": " << text.what << ": capitals "
                          << text.height << " px tall";
        }
    }

    /** Runs `open`, waits for the windows it puts on the desktop (a failure
        when none comes), then reads each and closes it. */
    void sweepWindowsOpenedBy (const juce::String& where, const std::function<void()>& open)
    {
        // The snapshot has to be taken before `open` runs: a window already on the desktop at this
        // point is neither read nor deleted afterwards.
        known = desktopWindows();
        open();

        // A missing window is a recorded failure, not an early return, so the closing below still
        // runs and the next sweep starts from a clear desktop.
        if (! runMessageLoopUntil ([this] { return ! newWindows().empty(); }))
            ADD_FAILURE() << look << ", " << where << ": no window appeared";

        // Its late parts (a second window, a list filled by a thread) come in.
        runMessageLoop (30);

        for (auto* window : newWindows())
            sweep (where + " (" + window->getName() + ")", *window);

        closeNewWindows();
    }

    // The visible windows that were not there at the last snapshot. Tooltips are left out because
    // they come and go by themselves and would pass for the window being waited for. Until a first
    // snapshot is taken `known` is empty, and each visible window other than a tooltip counts as
    // new.
    std::vector<juce::Component*> newWindows() const
    {
        std::vector<juce::Component*> found;

        for (auto* window : desktopWindows())
            if (known.count (window) == 0 && window->isVisible()
                && dynamic_cast<juce::TooltipWindow*> (window) == nullptr)
                found.push_back (window);

        return found;
    }

    void closeNewWindows()
    {
        // Closing one window may close those it opened: each goes by its safe pointer.
        std::vector<juce::Component::SafePointer<juce::Component>> windows;

        for (auto* window : newWindows())
            windows.emplace_back (window);

        // Menus are dismissed first and the message loop is given time to remove them, so that
        // they go by their own route. The loop below then finds their safe pointers empty and
        // deletes just the windows that remain.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (20);

        for (auto& window : windows)
            if (auto* w = window.getComponent())
            {
                // A modal window leaves its modal state before it is deleted; the result 0 is the
                // one the Cancel button of the progress alert would give.
                w->exitModalState (0);
                delete w;
            }

        runMessageLoop (20);
    }

    /** Clicks the buttons of `window` whose caption is one of `captions`. */
    static void clickButtons (juce::Component& window, const juce::StringArray& captions)
    {
        std::vector<juce::Component::SafePointer<juce::Button>> buttons;
        // A std::function rather than a plain lambda with auto, because it calls itself for the
        // children. Captions must match whole, and a caption the window doesn't have is simply not
        // clicked.
        std::function<void (juce::Component&)> find = [&] (juce::Component& c)
        {
            if (auto* b = dynamic_cast<juce::Button*> (&c);
                b != nullptr && captions.contains (b->getButtonText()))
                buttons.emplace_back (b);

            for (auto* child : c.getChildren())
                find (*child);
        };
        find (window);

        // triggerClick only posts a message, so the click happens in the message loop run below.
        // Without that run the windows the buttons open would not be there yet when this returns.
        for (auto& button : buttons)
            if (button != nullptr)
                button->triggerClick();

        runMessageLoop (30);
    }

    juce::String look;
    // Pointers from the last snapshot, kept for comparing addresses only. They may outlive their
    // windows, so they must not be dereferenced.
    std::set<juce::Component*> known;
};

TEST_F (TextContrastSweep, EveryTextOfEveryWindowReadsInEveryLook)
{
    const auto wav = root / "take.wav";
    ASSERT_TRUE (
        ImportFiles::writeWav (wav, 48000.0, 2, 4800, ImportFiles::sine (440.0, 48000.0, 0.3f)));
    const auto takes = root / "takes";
    ASSERT_TRUE (takes.createDirectory());

    // Four files give the import chooser enough rows to show chosen ones beside others that are
    // not.
    for (const auto* name : { "a.wav", "b.wav", "c.wav", "d.wav" })
        ASSERT_TRUE (wav.copyFileTo (takes.getChildFile (name)));

    ContrastSweep::inEveryContrastLook (
        *engine, folders.appData,
        [&] (const ContrastLook& c, BrevoxaAudioProcessorEditor& editor)
        {
            look = c.name;
            editor.setNoticeFunction ({});
            sweep ("machine", editor);

            // The tape is toggled twice, so the sweeps that follow see the machine as it was
            // before.
            editor.toggleMaskingTape();
            sweep ("machine with the masking tape", editor);
            editor.toggleMaskingTape();

            // Each track's monitor key the other way: tape (T) instead of input (IN).
            for (int track = 1; track <= 8; ++track)
                parameter ("MON_" + juce::String (track)).setValueNotifyingHost (1.0f);

            // The parameters are set from outside the editor, so the message loop runs before the
            // reading to let the keys be redrawn in their new state.
            runMessageLoop (60);
            sweep ("machine, tracks monitoring tape", editor);

            for (int track = 1; track <= 8; ++track)
                parameter ("MON_" + juce::String (track)).setValueNotifyingHost (0.0f);

            runMessageLoop (60);

            // The overlays over the machine, each alone.
            for (int tab = 0; tab < 4; ++tab)
            {
                // Tabs count from 0 here and from 1 in the failure text. The panel is a child of
                // the machine panel, not a window of its own, so it is looked up by ID and closed
                // before the next tab opens.
                editor.openSettingsPanel (tab);

                if (auto* panel = editor.getMachinePanel().findChildWithID ("settings_panel"))
                    sweep ("settings, tab " + juce::String (tab + 1), *panel);
                else
                    ADD_FAILURE() << "no settings panel";

                editor.closeSettingsPanel();
            }

            for (const auto& [command, id] :
                 { std::pair{ 58, "about_panel" }, std::pair{ 59, "special_thanks_panel" } })
            {
                editor.performMenuAction (command, -1);

                if (auto* panel = editor.findChildWithID (id))
                {
                    // The editor's own: hidden, not deleted.
                    sweep (id, *panel);
                    panel->setVisible (false);
                }
                else
                    ADD_FAILURE() << "no " << id;
            }

            editor.showExportPanel();
            if (auto* panel = editor.getMachinePanel().findChildWithID ("export_overlay"))
            {
                sweep ("export panel", *panel);
                // Deleting a component also takes it out of its parent, which leaves the machine
                // uncovered for the import panel.
                delete panel;
            }

            editor.openImportPanel ({ wav.getFullPathName() });
            if (auto* panel = editor.getImportPanel())
            {
                sweep ("import panel", *panel);
                sweepSizes ("import panel", *panel);
                editor.closeImportPanel();
            }

            // The import chooser wide enough for its size and date columns,
            // with rows chosen and not.
            const auto chooser = ImportChooser::open (editor, takes, { 900, 520 }, { 1, 3 });

            if (chooser.list != nullptr)
                sweep ("import chooser", *chooser.box);

            // Asked apart from the list: a chooser whose list was not found still has to be
            // closed, or it would stay open over the windows that follow.
            if (chooser.box != nullptr)
            {
                EXPECT_TRUE (ImportChooser::close (*chooser.box));
            }

            // The tool windows and questions the machine opens.
            const std::pair<const char*, int> commands[] = {
                { "punch", 56 },         { "musical keyboard", 61 },
                { "track order", 31 },   { "performance monitor", 63 },
                { "theme editor", 27 },  { "new group", 32 },
                { "rename groups", 33 }, { "enable plug-ins", 64 },
            };

            // Before C++20 a lambda cannot capture a structured binding by name, hence the copy
            // `command = command`.
            for (const auto& [name, command] : commands)
                sweepWindowsOpenedBy (name, [&editor, command = command]
                                      { editor.performMenuAction (command, -1); });

            sweepWindowsOpenedBy ("erase track", [&editor] { editor.askEraseTrack (0); });
            sweepWindowsOpenedBy ("audio settings", [&editor] { editor.openAudioSettings ({}); });
            sweepWindowsOpenedBy ("master inserts", [&editor] { editor.openMasterInserts(); });
            // Nobody here keeps the pointer: closeNewWindows deletes the window once it has been
            // read. The instrument and effect windows below are handed over the same way.
            sweepWindowsOpenedBy ("track inserts", [this] { new TrackInsertWindow (*engine, 0); });
            sweepWindowsOpenedBy ("progress",
                                  [&editor]
                                  {
                                      // Static because the progress bar keeps a reference to the
                                      // value and goes on reading it after this lambda has
                                      // returned. At 0.5 the bar is half filled.
                                      static double half = 0.5;
                                      auto* alert = new SafeAlertWindow (
                                          "Saving Reel...", {}, juce::MessageBoxIconType::NoIcon);
                                      alert->setLookAndFeel (&editor.getCurrentLook());
                                      alert->addProgressBarComponent (half);
                                      alert->addButton ("Cancel", 0);
                                      // Returns at once instead of waiting for an answer, so the
                                      // sweep can go on to read the alert; closeNewWindows ends
                                      // the modal state.
                                      alert->enterModalState();
                                  });

            // Every built-in instrument and effect, with the windows their keys open.
            for (const auto& slot : engine->getSlots().instrumentSlots)
                sweepWindowsOpenedBy ("instrument",
                                      [this, slot]
                                      {
                                          auto* window =
                                              new InternalInstrumentWindow (*engine, slot);
                                          // Clicked while `open` is still running, so the windows
                                          // these keys bring up count as new and are read and
                                          // closed together with the instrument's own.
                                          clickButtons (*window, { "KBD", "PADS", "MATRIX" });
                                      });

            for (const auto& slot : engine->getSlots().masterInserts)
                sweepWindowsOpenedBy ("effect", [this, slot]
                                      { new InternalEffectWindow (*engine, slot->type, slot); });

            // These windows are opened by type alone, with no slot behind them, unlike the master
            // inserts above.
            for (const auto type : { SlotRack::analogReverbType, SlotRack::tapeEchoType })
                sweepWindowsOpenedBy ("aux return", [this, type]
                                      { new InternalEffectWindow (*engine, type, nullptr); });

            editor.showTapeRoom();
            sweep ("tape room", editor);
            editor.showMachine();
        });
}

TEST_F (TextContrastSweep, TheMenuBarAndItsMenusReadInEveryLook)
{
    engine->setEditorFactory ([] (BrevoxaAudioProcessor& machine)
                              { return new BrevoxaAudioProcessorEditor (machine); });

    for (const auto& c : contrastLooks)
    {
        look = c.name;
        // The theme is written before the window is built, so that the window comes up in this
        // look.
        ContrastSweep::writeTheme (folders.appData, c);
        MainWindow window ("Tamberlo", *engine);
        MainAppMenuBar model (*engine, window);
        window.setMenuBar (&model);
        auto* bar = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
        ASSERT_NE (bar, nullptr);
        window.setVisible (true);
        window.toFront (true);
        // The framework enables the menu bar only while its window is the active one, so waiting
        // for the bar is waiting for the focus. Read too early, its names would still be dimmed.
        EXPECT_TRUE (runMessageLoopUntil ([bar] { return bar->isEnabled(); }));
        sweep ("menu bar", *bar);

        {
            // A tool window takes the focus: the framework dims the bar's names.
            juce::DocumentWindow tool ("Tool window", juce::Colours::grey, 0);
            tool.setBounds (0, 0, 200, 100);
            tool.addToDesktop (tool.getDesktopWindowStyleFlags());
            tool.setVisible (true);
            // Taking the focus makes the main window inactive, which disables the bar. The tool
            // window is destroyed at the end of this block, before the main window is brought
            // forward again.
            tool.grabKeyboardFocus();
            EXPECT_TRUE (runMessageLoopUntil ([bar] { return ! bar->isEnabled(); }));
            sweep ("menu bar, a tool window focused", *bar);
        }

        window.toFront (true);
        runMessageLoopUntil ([bar] { return bar->isEnabled(); });

        for (int menu = 0; menu < model.getMenuBarNames().size(); ++menu)
            sweepWindowsOpenedBy (
                "menu " + model.getMenuBarNames()[menu],
                [&]
                {
                    // The menu before's dismissal may still be on its way,
                    // or have left the focus elsewhere, and close this one:
                    // the window is brought to the front and the menu shown
                    // again a few times before it counts.
                    for (int attempt = 0; attempt < 5; ++attempt)
                    {
                        window.toFront (true);
                        runMessageLoopUntil ([bar] { return bar->isEnabled(); });
                        bar->showMenu (menu);

                        // Shown, and still up once the focus has settled.
                        if (runMessageLoopUntil ([this] { return ! newWindows().empty(); }))
                        {
                            // A menu can appear and be dismissed a moment later, so it counts only
                            // if it is still there after this pause.
                            runMessageLoop (100);

                            if (! newWindows().empty())
                                break;
                        }

                        // Index -1 means no menu: the bar is put back to its closed state so that
                        // the next attempt opens the menu afresh. After five failed attempts
                        // sweepWindowsOpenedBy reports the missing window.
                        bar->showMenu (-1);
                        runMessageLoop (50);
                    }

                    // The first item lit, as under the mouse.
                    for (auto* popup : newWindows())
                        popup->keyPressed (juce::KeyPress (juce::KeyPress::downKey));

                    // The bar is read here, inside `open`, because its name is lit only while the
                    // menu is up. The menu itself is a new window and is read by
                    // sweepWindowsOpenedBy afterwards.
                    sweep ("menu bar, menu open", *bar);
                });

        sweepWindowsOpenedBy ("plug-in manager", [&model] { model.menuItemSelected (8001, 0); });
        // The window holds a plain pointer to the model, and the model, declared later, is
        // destroyed first. Detaching it here keeps the window from reaching a dead model while it
        // closes.
        window.setMenuBar (nullptr);
    }
}
