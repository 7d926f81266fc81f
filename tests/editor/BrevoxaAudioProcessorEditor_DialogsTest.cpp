/*
 * Drives the editor's dialogs from question to result: a menu command or chooser result opens an
 * alert, the test reads or types into it and answers it, then checks the engine and the library
 * folder. Alerts are found by title through the support class, so each one is answered before the
 * next step, or a later search could meet an old window. Opening a reel ends later than the call
 * that starts it, so those tests wait for loadEnded before they look at the reel's name. Where
 * nothing may happen, the tests compare the library, the reel name or the visible tape room with
 * what stood before.
 */
#include "DialogTestSupport.h"

#include "reels/ReelBackup.h"
#include "reels/ReelFiles.h"

class EditorDialogsTest : public EditorDialogTest
{
protected:
    juce::File library() const { return folders.library; }
    juce::File appFile (const char* name) const { return folders.appData.getChildFile (name); }

    /** The library's entries, so that a test can see nothing was written. */
    juce::StringArray libraryEntries() const
    {
        juce::StringArray names;

        // Direct children only: a change inside a reel folder does not show in this list.
        for (const auto& f : library().findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        // Directory order is not guaranteed, and two listings are compared entry by entry.
        names.sort (false);
        return names;
    }
};

TEST_F (EditorDialogsTest, EachDialogShowsItsTextButtonsAndKeys)
{
    auto& e = makeEditor (4);
    // With hosting off, command 64 asks first; with it on, it would switch off without a dialog.
    // The group made below gives the rename dialog a row to show and makes 2 the next free group.
    engine->setPluginHostingEnabled (false);
    engine->createGroup ("Drums");

    // One dialog to open and the texts expected in it. In buttons, the part after each slash is
    // the key: R for Return, E for Escape, a dash for none. Tracks count from zero in the command
    // but from one in the title, so track 1 gives "Erase Track 2?".
    struct Case
    {
        const char* name;
        int command, track;
        const char* title;
        const char* body;
        const char* buttons;
    };

    for (const auto& c :
         { Case{ "save as", 5, -1, "Save As...",
                 "Enter a name for the new reel:", "Save/R, Cancel/E" },
           Case{ "erase", 29, 1, "Erase Track 2?", "Permanently erase all audio on this track?",
                 "ERASE/R, Cancel/E" },
           Case{ "plug-ins", 64, -1, "Enable 3rd Party Plugins",
                 "3rd party plugins may cause instability or excessive CPU usage.\n\nAlso, plugin "
                 "window sizing may not be perfectly compatible with all developers.\n\nEnable at "
                 "your own risk?",
                 "Enable/R, Cancel/E" },
           Case{ "code", 8888, -1, "Spoolmar",
                 "Enter secret code to unlock hidden features:", "Unlock/R, Cancel/E" },
           Case{ "create group", 32, -1, "Create Group",
                 "New Group created! Enter a name:", "Save/R, Cancel/E" },
           Case{ "rename groups", 33, -1, "Rename Groups",
                 "Rename your active groups below:", "Save Names/R, Cancel/-" } })
    {
        SCOPED_TRACE (c.name);
        e.performMenuAction (c.command, c.track);
        auto* window = findAlert (c.title);
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (bodyOf (*window), c.body);
        EXPECT_EQ (buttonsOf (*window), c.buttons);
        EXPECT_TRUE (window->isCurrentlyModal());
        // Each dialog is closed before the next command, and Cancel has to leave no window of that
        // title behind.
        answer (c.title, "Cancel");
        EXPECT_EQ (findAlert (c.title), nullptr);
    }

    // Nothing changed on the way: no erase, no hosting, no new group kept.
    EXPECT_FALSE (engine->isPluginHostingEnabled());
    // The create dialog had taken group 2 while it was open; cancelling gave it back.
    EXPECT_FALSE (engine->isGroupEnabled (2));
}

TEST_F (EditorDialogsTest, SaveAsProposesACopyAndRefusesNamesThatAreNotOneFolder)
{
    auto& e = makeEditor (1, true);
    // The reel "Session" has to exist on disk before a copy of it can be proposed.
    ASSERT_TRUE (engine->saveReel (0).wasOk());

    e.performMenuAction (5, -1);
    auto* window = findAlert ("Save As...");
    ASSERT_NE (window, nullptr);
    ASSERT_NE (window->getTextEditor ("newName"), nullptr);
    EXPECT_EQ (window->getTextEditor ("newName")->getText(), "Session Copy");
    answer ("Save As...", "Cancel");

    // A taken copy name is not offered only to be refused.
    for (const auto* taken : { "Session Copy", "Session Copy 2" })
        ASSERT_TRUE (library().getChildFile (taken).createDirectory().wasOk());
    e.performMenuAction (5, -1);
    // "Session Copy" and "Session Copy 2" exist by now, so the proposal counts on to 3.
    EXPECT_EQ (findAlert ("Save As...")->getTextEditorContents ("newName"), "Session Copy 3");
    answer ("Save As...", "Cancel");
    // Taken after the two folders were made, so they do not count as a change in the loop below.
    const auto before = libraryEntries();

    // Blank text, both kinds of path separator, the parent folder and the Windows device name CON
    // are refused, and so are "Untitled" and a name ending in "(Recovered)".
    for (const auto* typed : { "   ", "a/b", "a\\b", "..", "CON", "Untitled", "Song (Recovered)" })
    {
        SCOPED_TRACE (typed);
        e.performMenuAction (5, -1);
        type ("Save As...", "newName", typed);
        answer ("Save As...", "Save");

        EXPECT_NE (findAlert ("Invalid Reel Name"), nullptr);
        answer ("Invalid Reel Name", "OK");
        EXPECT_EQ (libraryEntries(), before);
        // A refused name must not become the current reel's name either.
        EXPECT_EQ (engine->getCurrentReelName(), "Session");
    }

    e.performMenuAction (5, -1);
    // The spaces around the name are dropped: the folder becomes "Mix B". Return stands in for the
    // Save button.
    type ("Save As...", "newName", "  Mix B  ");
    press ("Save As...", juce::KeyPress::returnKey);

    const auto settings = library().getChildFile ("Mix B").getChildFile ("settings.xml");
    // The files may arrive after the dialog has closed, so the test waits for settings.xml instead
    // of checking at once.
    EXPECT_TRUE (waitFor ([&settings] { return settings.existsAsFile(); }));
    EXPECT_EQ (engine->getCurrentReelName(), "Mix B");
}

TEST_F (EditorDialogsTest, SaveAsNeverOverwritesAnotherReel)
{
    auto& e = makeEditor (1, true);
    ASSERT_TRUE (ReelFiles::createReelFolder (library(), "Other", 10.0, 48000.0, 1).wasOk());
    const auto settings = library().getChildFile ("Other").getChildFile ("settings.xml");
    // The whole text is kept, so that even a small change to the other reel's settings shows.
    const auto original = settings.loadFileAsString();

    // Goes straight to the step after the name dialog, so the refusal has to come from saveAsNamed
    // itself.
    e.saveAsNamed ("Other");

    EXPECT_NE (findAlert ("Reel Exists"), nullptr);
    answer ("Reel Exists", "OK");
    EXPECT_EQ (settings.loadFileAsString(), original);
    EXPECT_EQ (engine->getCurrentReelName(), "Session");
}

TEST_F (EditorDialogsTest, OpenReelOffersReelFilesAndFoldersOnly)
{
    auto& e = makeEditor();
    juce::Array<BrevoxaAudioProcessorEditor::ChooserRequest> requests;
    // Catches the request instead of opening a file chooser, which would need a user.
    e.setChooserOpener ([&] (BrevoxaAudioProcessorEditor::ChooserRequest r) { requests.add (r); });

    e.performMenuAction (6, -1);

    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0].title, "Open Reel");
    EXPECT_EQ (requests[0].start, library());
    EXPECT_EQ (requests[0].patterns, "*.reel;*.zip");
    // The patterns cover reel and zip files; folders are let through by this flag.
    EXPECT_NE (requests[0].flags & juce::FileBrowserComponent::canSelectDirectories, 0);
}

TEST_F (EditorDialogsTest, OpenReelChecksWhatWasChosen)
{
    auto& e = makeEditor();
    // The tape room gives way when a reel opens, so its staying visible shows that a choice was
    // turned down.
    e.showTapeRoom();

    // A folder that is no reel.
    const auto empty = library().getChildFile ("Empty");
    ASSERT_TRUE (empty.createDirectory().wasOk());
    e.openChosenReel (empty);
    auto* invalid = findAlert ("Invalid Reel");
    ASSERT_NE (invalid, nullptr);
    EXPECT_EQ (bodyOf (*invalid),
               "The selected folder does not appear to be a valid reel (missing settings.xml).");
    // A single OK button that also answers to Return.
    EXPECT_EQ (buttonsOf (*invalid), "OK/R");
    answer ("Invalid Reel", "OK");
    EXPECT_TRUE (e.isTapeRoomShowing());

    // Nothing at all, and a file of another kind: ignored.
    e.openChosenReel (library().getChildFile ("missing"));
    const auto text = root / "notes.txt";
    ASSERT_TRUE (text.replaceWithText ("x"));
    e.openChosenReel (text);
    EXPECT_EQ (findAlert ("Invalid Reel"), nullptr);
    EXPECT_TRUE (e.isTapeRoomShowing());

    // A pointer file opens the library reel of its own name.
    ASSERT_TRUE (ReelFiles::createReelFolder (library(), "Song", 10.0, 48000.0, 2).wasOk());
    // The pointer may already be there from createReelFolder; if not, it is written here.
    const auto pointer = library().getChildFile ("Song").getChildFile ("Song.reel");
    ASSERT_TRUE (pointer.existsAsFile() || pointer.replaceWithText ("Song"));
    // Set to another name first, so that "Song" below can only come from the load.
    engine->setCurrentReelName ("Untitled");
    e.openChosenReel (pointer);
    ASSERT_TRUE (loadEnded (e));
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
    EXPECT_FALSE (e.isTapeRoomShowing());
}

TEST_F (EditorDialogsTest, OpenReelOnAFolderOpensByNameOnlyInsideTheLibrary)
{
    auto& e = makeEditor();
    ASSERT_TRUE (ReelFiles::createReelFolder (library(), "Song", 10.0, 48000.0, 1).wasOk());
    engine->setCurrentReelName ("Untitled");

    const auto outside = (root / "elsewhere").getChildFile ("Far");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    // With a settings.xml the folder passes as a reel, so its place outside the library is what
    // gets it refused.
    ASSERT_TRUE (outside.getChildFile ("settings.xml").replaceWithText ("<REEL/>"));
    e.openChosenReel (outside);
    EXPECT_NE (findAlert ("Reel Outside Library"), nullptr);
    answer ("Reel Outside Library", "OK");
    EXPECT_EQ (engine->getCurrentReelName(), "Untitled");

    // The same kind of folder inside the library opens under its folder name.
    e.openChosenReel (library().getChildFile ("Song"));
    ASSERT_TRUE (loadEnded (e));
    EXPECT_EQ (engine->getCurrentReelName(), "Song");
}

TEST_F (EditorDialogsTest, ErasingClearsOnlyATrackTheReelHas)
{
    auto& e = makeEditor (4, true);
    for (int t = 0; t < 4; ++t)
    {
        // Marks one sample on each track and clears the dirty flag, so an erase shows both as
        // silence and as a newly set flag.
        engine->getTapeTrack (t)->getTapeBuffer().setSample (0, 100, 0.5f);
        engine->getTapeTrack (t)->setDirty (false);
    }

    // Index 4 is one past the four tracks. The question still appears, as track 5, but confirming
    // it must leave all the marks in place.
    e.performMenuAction (29, 4);
    ASSERT_NE (findAlert ("Erase Track 5?"), nullptr);
    answer ("Erase Track 5?", "ERASE");
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (engine->getTapeTrack (t)->getTapeBuffer().getSample (0, 100), 0.5f) << t;

    // Index 2 is track 3 to the user. Return confirms the erase, and its neighbour at index 1
    // keeps its mark.
    e.performMenuAction (29, 2);
    press ("Erase Track 3?", juce::KeyPress::returnKey);
    EXPECT_EQ (engine->getTapeTrack (2)->getTapeBuffer().getSample (0, 100), 0.0f);
    EXPECT_TRUE (engine->getTapeTrack (2)->isDirty());
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 100), 0.5f);

    // No track chosen: no question.
    e.performMenuAction (29, -1);
    // Index -1 plus one would make this title, so its absence shows that no question was asked.
    EXPECT_EQ (findAlert ("Erase Track 0?"), nullptr);
}

TEST_F (EditorDialogsTest, EveryCodeIsInvalid)
{
    auto& e = makeEditor();

    for (const auto* typed : { "", "1234", "open sesame" })
    {
        SCOPED_TRACE (typed);
        e.performMenuAction (8888, -1);
        auto* question = findAlert ("Spoolmar");
        ASSERT_NE (question, nullptr);
        ASSERT_NE (question->getTextEditor ("secretCode"), nullptr);
        // A password character of zero means the typed code is shown as plain text.
        EXPECT_FALSE (question->getTextEditor ("secretCode")->getPasswordCharacter() != 0);
        type ("Spoolmar", "secretCode", typed);
        answer ("Spoolmar", "Unlock");

        auto* notice = findAlert ("Spoolmar");
        ASSERT_NE (notice, nullptr);
        // The notice has the same title as the question, so the body text is what tells the two
        // apart.
        EXPECT_EQ (bodyOf (*notice), "Invalid code.");
        answer ("Spoolmar", "OK");
    }
}

TEST_F (EditorDialogsTest, PluginHostingAsksBeforeOnAndWritesTheSettingKeepingOthers)
{
    auto& e = makeEditor();
    engine->setPluginHostingEnabled (false);
    juce::XmlElement settings ("SETTINGS");
    settings.setAttribute ("customFolder1", "/opt/plugins");
    // An unrelated setting is put on disk first, to see that storing the hosting flag leaves it in
    // place.
    ASSERT_TRUE (settings.writeTo (appFile ("global_settings.xml")));

    e.performMenuAction (64, -1);
    answer ("Enable 3rd Party Plugins", "Enable");
    EXPECT_TRUE (engine->isPluginHostingEnabled());
    auto written = juce::parseXML (appFile ("global_settings.xml"));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getIntAttribute ("enable3rdPartyPlugins", -1), 1);
    // The plug-in folder belongs to another setting and has to come through the write unchanged.
    EXPECT_EQ (written->getStringAttribute ("customFolder1"), "/opt/plugins");

    // Off needs no question.
    e.performMenuAction (64, -1);
    EXPECT_EQ (findAlert ("Enable 3rd Party Plugins"), nullptr);
    EXPECT_FALSE (engine->isPluginHostingEnabled());
    written = juce::parseXML (appFile ("global_settings.xml"));
    // Switching off writes an explicit 0; a missing attribute would read as -1 and fail.
    EXPECT_EQ (written->getIntAttribute ("enable3rdPartyPlugins", -1), 0);
}

TEST_F (EditorDialogsTest, ImportIsRefusedOnAReadOnlyReel)
{
    auto& e = makeEditor();
    // Sets the state directly instead of loading a reel with another sample rate.
    engine->setReadOnlyReel (true);

    e.performMenuAction (1, -1);

    auto* notice = findAlert ("Read Only Mode");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (bodyOf (*notice),
               "Importing audio is disabled because this tape's sample rate does not match your "
               "hardware.\n\nUse 'Save As...' to convert the project first.");
    answer ("Read Only Mode", "OK");
}

TEST_F (EditorDialogsTest, ALibraryFolderChoiceIsStoredAndToldAndACancelDoesNothing)
{
    auto& e = makeEditor();
    const auto oldLibrary = library();

    // An empty file is how a cancelled chooser reports back.
    e.libraryFolderChosen ({});
    EXPECT_EQ (engine->getLibraryFolder(), oldLibrary);
    EXPECT_EQ (findAlert ("Library Folder Changed"), nullptr);

    const auto newLibrary = root / "New Reels";
    ASSERT_TRUE (newLibrary.createDirectory().wasOk());
    e.libraryFolderChosen (newLibrary);

    EXPECT_EQ (engine->getLibraryFolder(), newLibrary);
    auto* notice = findAlert ("Library Folder Changed");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (bodyOf (*notice), "Your reels folder has been updated to:\n"
                                     + newLibrary.getFullPathName()
                                     + "\n\nAny existing reels in the old folder will need to be "
                                       "manually moved using your OS file explorer.");
    answer ("Library Folder Changed", "OK");
}

//==============================================================================
TEST_F (EditorDialogsTest, ACancelledNewGroupIsFreeAgain)
{
    auto& e = makeEditor();
    // Takes groups 1 to 3, so that 4 is the next one free.
    for (int g = 1; g <= 3; ++g)
        engine->createGroup ({});

    // The second round is the proof: had Escape kept group 4, the dialog would now propose "Group
    // 5".
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        e.performMenuAction (32, -1);
        auto* window = findAlert ("Create Group");
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->getTextEditor ("grpName"), nullptr);
        EXPECT_EQ (window->getTextEditor ("grpName")->getText(), "Group 4");
        // The group is already enabled while its name is being asked for, so leaving by Escape has
        // to undo that.
        EXPECT_TRUE (engine->isGroupEnabled (4));
        press ("Create Group", juce::KeyPress::escapeKey);
        EXPECT_FALSE (engine->isGroupEnabled (4));
    }

    // The lowest free group is taken, and an empty name is stored as typed.
    engine->getLanes().groupEnabled[2].exchange (false);
    // Groups 1 and 3 are in use and 2 was just freed, so 2 is taken before 4.
    e.performMenuAction (32, -1);
    type ("Create Group", "grpName", "");
    answer ("Create Group", "Save");
    EXPECT_TRUE (engine->isGroupEnabled (2));
    // An empty name is not replaced by a default such as "Group 2".
    EXPECT_EQ (engine->getGroupName (2), "");
    EXPECT_TRUE (engine->isReelChanged()); // a saved group is the reel's
}

TEST_F (EditorDialogsTest, TheThirteenthGroupIsRefused)
{
    auto& e = makeEditor();
    // Fills all twelve groups, so the next command finds none free.
    for (int g = 1; g <= 12; ++g)
        engine->createGroup ({});

    e.performMenuAction (32, -1);

    auto* notice = findAlert ("Group Limit Reached");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (bodyOf (*notice), "You have reached the maximum of 12 track groups.");
    // The limit is checked before the name dialog, so the user is not asked for a name that cannot
    // be used.
    EXPECT_EQ (findAlert ("Create Group"), nullptr);
    answer ("Group Limit Reached", "OK");
}

TEST_F (EditorDialogsTest, RenameGroupsListsEnabledGroupsAndStoresTheirNames)
{
    auto& e = makeEditor();
    engine->createGroup ("Drums");
    engine->createGroup ("Bass");
    engine->createGroup ("Keys");
    // Turns group 2 off but leaves its name, "Bass", which the end of this test expects to find
    // unchanged.
    engine->getLanes().groupEnabled[2].exchange (false);

    e.performMenuAction (33, -1);
    auto* window = findAlert ("Rename Groups");
    ASSERT_NE (window, nullptr);
    // The name fields sit inside an inner component, so the window is searched below its direct
    // children.
    auto* one = dynamic_cast<juce::TextEditor*> (findDeep (*window, "grp1"));
    auto* three = dynamic_cast<juce::TextEditor*> (findDeep (*window, "grp3"));
    ASSERT_NE (one, nullptr);
    ASSERT_NE (three, nullptr);
    EXPECT_EQ (findDeep (*window, "grp2"), nullptr);
    EXPECT_EQ (three->getText(), "Keys");
    // Group 3 sits right under group 1, as the disabled group leaves no gap. Rows are 28 high, so
    // two of them make the panel height of 56.
    EXPECT_EQ (three->getY() - one->getY(), 28);
    EXPECT_EQ (one->getParentComponent()->getWidth(), 225);
    EXPECT_EQ (one->getParentComponent()->getHeight(), 56);

    // Cancel has no key: Escape leaves the dialog open.
    press ("Rename Groups", juce::KeyPress::escapeKey);
    ASSERT_NE (findAlert ("Rename Groups"), nullptr);

    // The field pointers belong to the dialog, so the text is set before the answer closes it.
    three->setText ("Synths");
    answer ("Rename Groups", "Save Names");
    EXPECT_EQ (engine->getGroupName (3), "Synths");
    EXPECT_EQ (engine->getGroupName (1), "Drums");
    // A group that was not listed keeps its stored name when the others are saved.
    EXPECT_EQ (engine->getGroupName (2), "Bass");
}

TEST_F (EditorDialogsTest, OpenReelOnABackupOpensWhatTheImportMade)
{
    auto& e = makeEditor();
    ASSERT_TRUE (ReelFiles::createReelFolder (library(), "Song", 10.0, 48000.0, 1).wasOk());
    engine->setCurrentReelName ("Untitled");

    // A backup of "Song" while "Song" is on the shelf: the import must pick
    // another name, and that one is opened.
    const auto archive = root / "Song.reel";
    // zipReelFolder reports how far it has got through this variable; the test needs it just for
    // the call.
    double progress = 0.0;
    // The archive lies outside the library, so it adds no entry beside the "Song" it was made
    // from.
    ASSERT_TRUE (ReelBackup::zipReelFolder (library(), "Song", archive, progress).wasOk());

    e.openChosenReel (archive);
    ASSERT_TRUE (loadEnded (e));

    EXPECT_EQ (findAlert ("Import Failed"), nullptr);
    // The original "Song" is still there, so the imported copy gets the next number and is the
    // reel that opens.
    EXPECT_EQ (engine->getCurrentReelName(), "Song (2)");
    EXPECT_TRUE (library().getChildFile ("Song (2)").getChildFile ("settings.xml").existsAsFile());
}
