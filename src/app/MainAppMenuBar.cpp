/*
 * Builds the main window's menus from the current engine and editor state, and routes a chosen
 * item by its number. Most numbers go straight to the editor's performMenuAction(); the two track
 * commands first ask for a track, the plug-in manager is opened here, and Quit goes on to the
 * application after the editor. A timer compares the engine's group names, reel name, slot files
 * and unsaved state with the copies kept from the last tick, and refreshes title and menus only on
 * a difference. The engine and window are held as plain pointers and must outlive the bar.
 */
#include "MainAppMenuBar.h"

#include "BrevoxaApp.h"
#include "MainWindow.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "engine/AutoSaveThread.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "engine/ProjectAddresses.h"
#include "look/Question.h"
#include "pluginscreens/PluginManagerWindow.h"
#include "reels/XmlReadGate.h"

namespace
{
// Appended to a group's name, hence the leading space. Indexed by group number minus one, so
// numGroups must not exceed the twelve entries.
const char* const groupColours[] = { " (Red)",    " (Blue)",  " (Green)",  " (Yellow)",
                                     " (Purple)", " (Cyan)",  " (Orange)", " (Pink)",
                                     " (Teal)",   " (White)", " (Grey)",   " (Brown)" };

// Reads a switch parameter for a menu tick: above 0.5 is on, and an id the engine doesn't know
// reads as off.
bool on (const BrevoxaAudioProcessor& engine, const juce::String& id)
{
    if (auto* raw = engine.parameters.getRawParameterValue (id))
        return raw->load() > 0.5f;

    return false;
}
} // namespace

MainAppMenuBar::MainAppMenuBar (BrevoxaAudioProcessor& e, MainWindow& w) : engine (&e), window (&w)
{
    // Filled before the timer starts, so the first tick reports only names that really changed.
    // Group g sits at index g - 1.
    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
        groupNames.add (getGroupName (e, g));

    startTimer (250);
}

MainAppMenuBar::~MainAppMenuBar()
{
    stopTimer();
    // A window closed earlier has left its SafePointer null, and deleting null does nothing.
    delete trackQuestion.getComponent();
    delete pluginManager.getComponent();
}

juce::String MainAppMenuBar::getGroupName (const BrevoxaAudioProcessor& e, int group)
{
    // Keeps an out-of-range number away from the engine. An empty name within the range is
    // returned empty; groupsMenu() puts its own fallback in place.
    if (group < 1 || group > BrevoxaAudioProcessor::numGroups)
        return "Group " + juce::String (group);

    return e.getGroupName (group);
}

void MainAppMenuBar::addShortcutItem (juce::PopupMenu& menu, int id, const juce::String& text,
                                      bool enabled, const juce::KeyPress& key)
{
    juce::PopupMenu::Item item (text);
    item.itemID = id;
    item.isEnabled = enabled;

    // This is display text only and makes no key work. Key code 0 is what a default KeyPress from
    // binding() carries.
    if (key.getKeyCode() != 0)
        item.shortcutKeyDescription = key.getTextDescriptionWithIcons();

    menu.addItem (item);
}

juce::String MainAppMenuBar::autoSaveItemText (int intervalMinutes)
{
    if (intervalMinutes <= 0)
        return "Load Slot 1 (Auto-Saved)";

    return "Load Slot 1 (Auto-Saved " + juce::String (intervalMinutes) + "m)";
}

juce::String MainAppMenuBar::titleFor (const juce::String& name, int slot, bool isDirty)
{
    juce::String title ("KVL Tamberlo");

    // "Untitled" counts as no reel, so slot and unsaved mark are left out as well.
    if (name.isEmpty() || name == "Untitled")
        return title;

    title << " - " << name;

    // Any slot outside 1 to 4 adds no tag. The name "Song" with slot 3 and unsaved changes gives "
    // - Song  [SLOT 3]*" after the application's name.
    if (slot == 1)
        title << "  [AUTO-SAVE]";
    else if (slot >= 2 && slot <= 4)
        title << "  [SLOT " << slot << "]";

    if (isDirty)
        title << "*";

    return title;
}

// Looked up on each call rather than stored, so a replaced editor is never used. Null when the
// window has no content or shows something else; callers must test it.
BrevoxaAudioProcessorEditor* MainAppMenuBar::editor() const
{
    return dynamic_cast<BrevoxaAudioProcessorEditor*> (window->getContentComponent());
}

bool MainAppMenuBar::reelLoaded() const
{
    const auto name = engine->getCurrentReelName();
    return name.isNotEmpty() && name != "Untitled";
}

// Slot files are looked up under the reel's own name, so the recovery mark is removed: "Song
// (Recovered)" becomes "Song".
juce::String MainAppMenuBar::baseName() const
{
    return engine->getCurrentReelName().replace (" (Recovered)", "");
}

// Without an editor the empty KeyPress makes addShortcutItem() show no shortcut.
juce::KeyPress MainAppMenuBar::binding (const juce::String& action) const
{
    if (auto* e = editor())
        return e->getKeyBinding (action);

    return {};
}

// Track numbers start at 1 and are part of the property's name, as in "TrackName_3". A missing or
// empty property gives plain "Track 3", otherwise "Track 3 (Bass)".
juce::String MainAppMenuBar::trackLabel (int track) const
{
    const auto name =
        engine->parameters.state.getProperty ("TrackName_" + juce::String (track)).toString();
    return "Track " + juce::String (track)
           + (name.isNotEmpty() ? " (" + name + ")" : juce::String());
}

// These strings are also the keys getMenuForIndex() compares, so a renamed menu must be changed in
// both places.
juce::StringArray MainAppMenuBar::getMenuBarNames()
{
    if (reelLoaded())
        return { "File", "Edit", "View", "Track", "Groups", "Transport", "Setup", "Help" };

    return { "File", "Setup", "Help" };
}

// Chosen by name because the index shifts: "Setup" is at 6 with a reel loaded and at 1 without
// one.
juce::PopupMenu MainAppMenuBar::getMenuForIndex (int, const juce::String& name)
{
    if (name == "File")
        return fileMenu();
    if (name == "Edit")
        return editMenu();
    if (name == "View")
        return viewMenu();
    if (name == "Track")
        return trackMenu();
    if (name == "Groups")
        return groupsMenu();
    if (name == "Transport")
        return transportMenu();
    if (name == "Setup")
        return setupMenu();
    if (name == "Help")
        return helpMenu();

    return {};
}

juce::PopupMenu MainAppMenuBar::fileMenu()
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    juce::PopupMenu menu;
    addShortcutItem (menu, 6, "Open Reel...", true, juce::KeyPress ('o', ctrl, 0));
    menu.addSeparator();

    if (reelLoaded())
    {
        menu.addItem (1, "Import Audio...");
        auto* e = editor();
        // Disabled without an editor, which is the one to say whether a mix can be made.
        menu.addItem (2, "Bounce Mix...", e != nullptr && e->canMixDown());
        menu.addSeparator();
        menu.addItem (3, "Close Reel (Return to Library)");
        // Shows the user's own key when one is bound, and otherwise the S key with the platform's
        // command modifier.
        const auto save = binding ("Save Reel");
        addShortcutItem (menu, 4, "Save Reel", true,
                         save.getKeyCode() != 0 ? save : juce::KeyPress ('s', ctrl, 0));
        addShortcutItem (menu, 5, "Save As...", true,
                         juce::KeyPress ('s', ctrl | juce::ModifierKeys::shiftModifier, 0));
        menu.addSeparator();
    }

    menu.addItem (4097, "Quit");
    return menu;
}

juce::PopupMenu MainAppMenuBar::editMenu()
{
    const auto base = baseName();
    const auto named = base.isNotEmpty() && base != "Untitled";
    // An unnamed reel has no slots: named is tested first, so no file is looked for.
    const auto exists = [&] (int slot)
    { return named && ReelFiles::reelSlotExists (engine->getLibraryFolder(), base, slot); };

    juce::PopupMenu states;
    states.addSectionHeader ("Save State");
    addShortcutItem (states, 12, "Save State to Slot 2", true, binding ("Save State 2"));
    addShortcutItem (states, 13, "Save State to Slot 3", true, binding ("Save State 3"));
    states.addItem (14, "Save State to Slot 4");
    states.addSeparator();
    states.addSectionHeader ("Load State");
    states.addItem (3000, "Load Main Mix (Original)", named);
    // A missing parameter counts as 0. The stored number isn't shown directly: intervalMinutes()
    // turns it into the minutes for the item's text.
    const auto* interval = engine->parameters.getRawParameterValue ("AUTO_SAVE_INTERVAL");
    addShortcutItem (states, 15,
                     autoSaveItemText (BrevoxaAudioProcessor::AutoSaveThread::intervalMinutes (
                         interval != nullptr ? juce::roundToInt (interval->load()) : 0)),
                     exists (1), binding ("Load Auto-Save (Slot 1)"));
    addShortcutItem (states, 16, "Load Slot 2", exists (2), binding ("Load State 2"));
    addShortcutItem (states, 17, "Load Slot 3", exists (3), binding ("Load State 3"));
    states.addItem (18, "Load Slot 4", exists (4));

    juce::PopupMenu menu;
    menu.addSubMenu ("Snapshots (Save States)", states);
    menu.addSeparator();
    menu.addItem (9, "Clear Loop Points");
    menu.addItem (10, "Clear All Tape Defects");
    menu.addItem (11, "Clear MIDI Map");
    return menu;
}

juce::PopupMenu MainAppMenuBar::viewMenu()
{
    auto* e = editor();
    bool modern = false, coverShown = false;
    juce::Colour background (0xffe2e5e7);

    // The live editor is asked first. Without one, the saved theme file supplies the mode and
    // background; if that can't be read either, the defaults above stand: normal UI, light
    // background.
    if (e != nullptr)
    {
        modern = e->isModernUI();
        coverShown = e->getDustCover() != nullptr && e->getDustCover()->isOn();
        background = e->getFlatLook().getThemeColour (ModernLookAndFeel::bg);
    }
    else if (auto theme = XmlReadGate::parseFile (
                 engine->getFolders().appData.getChildFile ("modern_theme.xml"),
                 XmlReadGate::appSettings))
    {
        modern = theme->getBoolAttribute ("useModernUI", false);
        background = juce::Colour (
            (juce::uint32) theme->getStringAttribute ("cBg", "ffe2e5e7").getHexValue64());
    }

    juce::PopupMenu menu;
    menu.addItem (20, "Masking Tape (Scribble Strip)", true,
                  (bool) engine->parameters.state.getProperty ("ShowMaskingTape", false));
    menu.addItem (22, "Waveform Visualizer", true, on (*engine, "SHOW_WAVE"));
    menu.addItem (23, "Auto-Select Waveform", true, on (*engine, "AUTO_WAVE"));
    menu.addItem (24, "Show Tooltips", true, on (*engine, "SHOW_TIPS"));
    menu.addSeparator();
    // Available only in the normal UI. In the minimal one it is greyed and unticked, even if the
    // cover is on.
    menu.addItem (21, "Toggle Dust Cover", ! modern, ! modern && coverShown);
    menu.addItem (26, modern ? "Switch to Normal UI" : "Switch to Minimal UI");

    if (modern)
    {
        menu.addItem (27, "Edit Minimal Theme Colors...");
        // The text names the mode a click leads to, not the current one. The default background
        // has a lightness of about 0.9, so it offers dark mode.
        menu.addItem (28, background.getLightness() < 0.5f ? "Minimal UI: Light Mode"
                                                           : "Minimal UI: Dark Mode");
    }

    menu.addSeparator();
    menu.addItem (61, "Musical Keyboard...");
    menu.addSeparator();
    menu.addItem (63, "Performance Monitor...");
    menu.addItem (47, "Low CPU Mode", true, on (*engine, "LIGHT_GUI"));
    return menu;
}

juce::PopupMenu MainAppMenuBar::trackMenu()
{
    juce::PopupMenu menu;
    // These two numbers don't reach the editor: menuItemSelected() opens the track question, and
    // its answer sends 29 or 30 instead.
    menu.addItem (5001, "Erase Audio from Track...");
    menu.addItem (5002, "Clear Automation from Track...");
    return menu;
}

juce::PopupMenu MainAppMenuBar::groupsMenu()
{
    const auto& lanes = engine->getLanes();
    // Gives an unnamed group a visible label, "Group 5" for instance, so that no submenu has a
    // blank title.
    const auto display = [this] (int g)
    {
        const auto name = engine->getGroupName (g);
        return name.isNotEmpty() ? name : "Group " + juce::String (g);
    };

    juce::PopupMenu assign, settings;

    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
    {
        // A disabled group can't be given tracks, but it keeps its entry under Group Settings,
        // where it can be enabled again.
        if (engine->isGroupEnabled (g))
        {
            juce::PopupMenu tracks;

            // The tick reads laneGroup only up to track 26, and the bound is tested before the
            // index. Later tracks are listed without a tick.
            for (int t = 1; t <= engine->getNumTapeTracks(); ++t)
                tracks.addItem (7000 + 100 * g + (t - 1), trackLabel (t), true,
                                t <= 26 && lanes.laneGroup[(size_t) t - 1].load() == g);

            assign.addSubMenu (display (g) + groupColours[g - 1], tracks);
        }

        juce::PopupMenu flags;
        // Each flag has its own hundred, with the group number added: Link Pan of group 4 is 9204.
        // The flag arrays are indexed by the group number itself, unlike groupColours and
        // laneGroup, which start at 0.
        flags.addItem (9000 + g, "Group Enabled", true, lanes.groupEnabled[(size_t) g].load());
        flags.addSeparator();
        flags.addItem (9100 + g, "Link Mute & Solo", true,
                       lanes.groupLinkMuteSolo[(size_t) g].load());
        flags.addItem (9200 + g, "Link Pan", true, lanes.groupLinkPan[(size_t) g].load());
        flags.addItem (9300 + g, "Link EQ & Trim", true, lanes.groupLinkEqTrim[(size_t) g].load());
        settings.addSubMenu (display (g), flags);
    }

    juce::PopupMenu menu;
    menu.addItem (32, "Create New Group...");
    menu.addItem (33, "Rename Groups...");
    menu.addSeparator();
    menu.addSubMenu ("Assign Tracks...", assign);
    menu.addSeparator();
    menu.addSubMenu ("Group Settings", settings);
    menu.addSeparator();
    menu.addItem (34, "Delete All Groups");
    return menu;
}

juce::PopupMenu MainAppMenuBar::transportMenu()
{
    juce::PopupMenu menu;
    menu.addItem (41, "Loop Playback", true, engine->isLoopActive());
    // No parameter is read here: the metronome counts as on while the engine has a click track.
    menu.addItem (44, "Metronome (Enable)", true, engine->getClickTrack() != nullptr);
    menu.addItem (45, "Metronome Settings...");
    menu.addSeparator();
    menu.addItem (46, "Direct Monitor (Mute Input)", true, on (*engine, "DIRECT_MON"));
    menu.addItem (49, "Sound On Sound", true, on (*engine, "SOUND_ON_SOUND"));
    menu.addItem (48, "Auto-Wear Tape", true, on (*engine, "DEGRADE_ON"));
    // The parameter switches the hiss off, so the tick is its inverse. "Disable Auto-Disarm on
    // Stop" below needs no inversion, as text and parameter agree.
    menu.addItem (54, "Print Tape Hiss", true, ! on (*engine, "DISABLE_NOISE"));
    menu.addItem (50, "Reverse Tape", true, on (*engine, "REVERSE"));
    menu.addItem (52, "Momentary Rewind/FFWD", true, on (*engine, "MOMENTARY_TRANSPORT"));
    menu.addItem (53, "Snap Varispeed to Musical Intervals", true,
                  engine->isMusicalVarispeedSnap());
    menu.addItem (56, "Auto-Punch Settings...");
    menu.addSeparator();
    menu.addItem (51, "Disable Auto-Disarm on Stop", true, on (*engine, "DISABLE_AUTO_DISARM"));
    return menu;
}

juce::PopupMenu MainAppMenuBar::setupMenu()
{
    juce::PopupMenu menu;
    // One number for both texts; only the label depends on whether a reel is loaded.
    menu.addItem (25, reelLoaded() ? settingsItem : audioDeviceSettingsItem);
    menu.addSeparator();
    menu.addItem (62, "Change Library Folder...");
    menu.addSeparator();
    menu.addItem (8001, "Manage Plugins...");
    return menu;
}

juce::PopupMenu MainAppMenuBar::helpMenu()
{
    juce::PopupMenu menu;
    // The manual lives on the project's service: none configured, no manual.
    const auto* e = editor();
    // An editor decides for itself whether there is a manual page; the configured address is
    // consulted only without one.
    menu.addItem (60, "Manual...",
                  e != nullptr ? e->hasManualPage()
                               : ProjectAddresses::current().serviceUrl.isNotEmpty());
    menu.addItem (58, "About Tamberlo...");
    menu.addItem (59, "Special Thanks...");
    menu.addSeparator();
    menu.addItem (57, "Send Bug Feedback...");
    menu.addSeparator();
    menu.addItem (8888, "Spoolmar...");
    return menu;
}

void MainAppMenuBar::menuItemSelected (int itemId, int)
{
    // Returns without refreshing the menus, as nothing has changed yet; the answer's handler does
    // that.
    if (itemId == 5001 || itemId == 5002)
    {
        askForTrack (itemId);
        return;
    }

    if (itemId == 8001)
    {
        // A manager already on screen is brought forward, so choosing the item again doesn't open
        // a second one.
        if (auto* open = pluginManager.getComponent(); open != nullptr && open->isVisible())
            open->toFront (true);
        else
            pluginManager = PluginManagerWindow::open (engine->getPluginCatalogue(),
                                                       PluginManagerApplyCallback::Notice::none);
        return;
    }

    // The second argument is the track: -1 here, a zero-based index when askForTrack() calls.
    // Without an editor the action is dropped.
    if (auto* e = editor())
        e->performMenuAction (itemId, -1);

    // Quit has already passed through the editor above. A request set with setQuitRequest()
    // replaces the application's own.
    if (itemId == 4097)
    {
        if (quitRequest)
            quitRequest();
        else if (auto* app = dynamic_cast<BrevoxaApp*> (juce::JUCEApplication::getInstance()))
            app->systemRequestedQuit();
    }

    // The action may have changed names or what is loaded, so the bar is told to read its menus
    // again.
    menuItemsChanged();
}

void MainAppMenuBar::askForTrack (int itemId)
{
    const auto erase = itemId == 5001;
    juce::StringArray tracks;
    // Entries are added in track order, so a track's place in the list gives its number.
    for (int t = 1; t <= engine->getNumTapeTracks(); ++t)
        tracks.add (trackLabel (t));

    // Gone with the bar, which deletes an open question: then nothing answers.
    trackQuestion = Question::ask (
        erase ? "Erase Audio" : "Clear Automation",
        "Select a track:", juce::MessageBoxIconType::QuestionIcon, nullptr,
        { { "OK", 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
        [erase, self = this] (int result, SafeAlertWindow& alert)
        {
            const auto* box = alert.getComboBoxComponent ("trackIdx");
            // Ids in the box start at 1, and 0 means no selection: Track 3 has id 3 and goes to
            // the editor as index 2.
            const auto chosen = box != nullptr ? box->getSelectedId() : 0;

            // The editor is looked up now, not when the question opened, since it may have changed
            // in between. Cancel and an empty selection do nothing.
            if (result == 1 && chosen >= 1)
                if (auto* e = self->editor())
                    e->performMenuAction (erase ? 29 : 30, chosen - 1);

            self->menuItemsChanged();
        },
        [&tracks] (SafeAlertWindow& alert)
        {
            alert.addComboBox ("trackIdx", tracks, "Track:");

            // The first track is preselected, so OK works straight away. With no tracks nothing is
            // selected, and OK then has no effect.
            if (auto* box = alert.getComboBoxComponent ("trackIdx");
                box != nullptr && ! tracks.isEmpty())
                box->setSelectedId (1, juce::dontSendNotification);
        });
}

void MainAppMenuBar::timerCallback()
{
    auto groupsChanged = false;

    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
    {
        // Compared through the same getGroupName() that filled the list, so an unchanged name
        // always matches.
        const auto name = getGroupName (*engine, g);

        if (groupNames[g - 1] != name)
        {
            groupNames.set (g - 1, name);
            groupsChanged = true;
        }
    }

    // Each value is read once into a local, so what is compared below is also what is stored and
    // shown.
    const auto name = engine->getCurrentReelName();
    const auto isDirty = engine->hasUnsavedChanges();
    const auto slot = engine->loadedSlot();
    std::array<bool, 4> exist{};
    const auto base = baseName();

    // An unnamed reel leaves all four entries false. The files are checked on every tick, so a
    // slot written or deleted by other means shows up too; slot s is entry s - 1.
    if (base.isNotEmpty() && base != "Untitled")
        for (int s = 1; s <= 4; ++s)
            exist[(size_t) s - 1] = ReelFiles::reelSlotExists (engine->getLibraryFolder(), base, s);

    if (name != reelName || isDirty != dirty || exist != slots || slot != loadedSlot)
    {
        // The copies are updated before the window and menus are told, so the next tick finds no
        // difference and stays quiet.
        reelName = name;
        dirty = isDirty;
        slots = exist;
        loadedSlot = slot;
        window->setName (titleFor (name, slot, isDirty));
        menuItemsChanged();
        // The refresh just sent covers renamed groups as well, so a second one is skipped.
        return;
    }

    // A renamed group alone changes menu texts but not the title, so the window is left as it is.
    if (groupsChanged)
        menuItemsChanged();
}
