/*
 * Drives the tape room as a user would: tests select rows, type searches, click buttons, drop
 * files and answer dialogs, then check the list, the notices and the files on disk. The fixture
 * gives each test a temporary library of three reels and a component whose load and save callbacks
 * only record what was asked for. Clicks and typed searches arrive as messages, so the helpers run
 * the message loop before a result is read. Folder times decide the "recent" order and are
 * therefore set explicitly. The last test reaches the room through the real editor instead.
 */
#include "taperoom/TapeRoomComponent.h"

#include "editor/BrevoxaAudioProcessorEditor.h"
#include "reels/ChosenReel.h"
#include "reels/ReelBackup.h"
#include "reels/ReelFiles.h"
#include "reels/ReelLibrary.h"
#include "reels/TapeRoomFiles.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/Screenshots.h"
#include "support/TestAudioDeviceType.h"
#include "support/TextContrast.h"

#include <gtest/gtest.h>

namespace
{
// Lets a path go on after its first step, as in root / "drops" / "Song.reel".
juce::File operator/ (const juce::File& folder, const char* child)
{
    return folder.getChildFile (child);
}

// JUCE counts months from 0, so 4 is May. A fixed base keeps the reels' order independent of when
// the tests run.
const juce::int64 baseTimeMs = juce::Time (2025, 4, 12, 9, 30).toMilliseconds();
constexpr juce::int64 hourMs = 3600 * 1000;

juce::File makeReel (const juce::File& library, const juce::String& name, int hours,
                     double seconds = 600.0, double rate = 44100.0, int tracks = 8)
{
    EXPECT_TRUE (ReelFiles::createReelFolder (library, name, seconds, rate, tracks).wasOk());
    const auto folder = library.getChildFile (name);
    // Set last, because creating files inside the folder would move its modification time to now.
    folder.setLastModificationTime (juce::Time (baseTimeMs + hours * hourMs));
    return folder;
}

void runMessageLoop (int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Answers the shown dialog titled `title` with the button `caption`. */
void answer (const juce::String& title, const juce::String& caption)
{
    answerAlert (title, caption, 30);
}

void pressKey (const juce::String& title, int key)
{
    pressOnAlert (title, key, 30);
}

/** Takes the notice `title` off the screen and returns its text. */
juce::String dismiss (const juce::String& title)
{
    auto* notice = findAlert (title);

    // A missing notice gives a text that no test expects, so the comparison fails with a readable
    // message instead of a crash.
    if (notice == nullptr)
        return "(no notice " + title + ")";

    // The text is copied out before the window that holds it is deleted.
    const auto text = notice->getProperties()["bodyText"].toString();
    delete notice;
    return text;
}

/** The dialog's child named `name`, at any depth. */
juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findNamed (*child, name))
            return found;
    }
    return nullptr;
}

/** The device button inside the new-reel dialog's wrapper. */
juce::TextButton* deviceButtonOf (juce::Component& dialog)
{
    // The wrapper is recognised by its shape, a child whose only child is a text button, since the
    // dialog's custom components carry no name to search for. Gives null if there is no such
    // child.
    for (auto* child : dialog.getChildren())
        if (child->getNumChildComponents() == 1)
            if (auto* b = dynamic_cast<juce::TextButton*> (child->getChildComponent (0)))
                return b;
    return nullptr;
}

juce::uint32 pixel (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

/** A zip archive holding a small reel, or none while backups cannot be read. */
bool writeBackup (const juce::File& file)
{
    juce::ZipFile::Builder builder;
    // The memory block is a temporary, so the stream is told to keep its own copy (the `true`);
    // the builder then owns the stream. 7 is the length of "<REEL/>", without the terminating
    // zero.
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("<REEL/>", 7), true), 0,
                      "settings.xml", juce::Time::getCurrentTime());
    // The stream appends to a file that already exists and does not create folders, so callers
    // pass a fresh path in an existing folder.
    juce::FileOutputStream out (file);
    return builder.writeToStream (out, nullptr);
}
} // namespace

class TapeRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folders.library.createDirectory();
        folders.appData.createDirectory();
        // The hours make the two sort orders differ. By date, newest first, the list is My Tape
        // (2), TAPE 2 (1), Demo (0); by name it is Demo, My Tape, TAPE 2.
        makeReel (folders.library, "Demo", 0);
        makeReel (folders.library, "My Tape", 2, 1800.0, 48000.0, 16);
        makeReel (folders.library, "TAPE 2", 1);
        makeRoom();
    }

    void TearDown() override
    {
        // The room's callbacks capture the fixture, so it goes first, while the recorders and
        // folders still exist. The loop then handles messages that were still waiting.
        room.reset();
        runMessageLoop (10);
    }

    void makeRoom()
    {
        // Changing the library goes to the real setReelLibraryFolder and so updates `folders`,
        // which tests read back. Loading only notes the name, and saving notes it and keeps the
        // continuation. The last callback does nothing.
        room = std::make_unique<TapeRoomComponent> (
            folders, [this] (const juce::File& f) { return setReelLibraryFolder (folders, f); },
            [this] (const juce::String& n) { loaded.add (n); },
            [this] (const juce::String& n, std::function<void()> then)
            {
                saved.add (n);
                afterSave = std::move (then);
            },
            [] {});
        room->setSize (1000, 700);
    }

    juce::TextButton* button (const juce::String& caption)
    {
        // Finds hidden buttons too, which lets tests check that one is not visible. Gives null for
        // a caption that no text button has.
        return dynamic_cast<juce::TextButton*> (findButton (*room, caption));
    }

    /** Types a search as the user does: the box reports it as a message. */
    void search (const juce::String& text)
    {
        room->getSearchBox().setText (text, juce::sendNotification);
        runMessageLoop();
    }

    void select (const juce::String& name)
    {
        // Rows are looked up in the list as it is filtered and sorted now, so a reel hidden by a
        // search cannot be selected. An unlisted name fails the test and leaves the selection as
        // it was.
        const auto row = room->getListedReels().indexOf (name);
        ASSERT_GE (row, 0) << name;
        room->getList().selectRow (row);
    }

    TempFolder root;
    // Built from `root`, so it must stay declared after it.
    EngineFolders folders{ root / "appdata", root / "library" };
    std::unique_ptr<TapeRoomComponent> room;
    juce::StringArray loaded, saved;
    std::function<void()> afterSave; // what the last save asked for holds until the test runs it
};

TEST_F (TapeRoomTest, ListsTheLibraryAndShowsTheReelButtonsOnlyForASelection)
{
    EXPECT_EQ (room->getListedReels(), juce::StringArray ({ "My Tape", "TAPE 2", "Demo" }));
    // Rows are 75 pixels high, so y 80 already lies in the second row, which is row 1.
    EXPECT_EQ (room->getList().getRowContainingPosition (10, 80), 1);

    for (const auto* caption : { "NEW TAPE", "OPEN...", "CHANGE LIBRARY" })
        EXPECT_TRUE (button (caption)->isVisible()) << caption;
    for (const auto* caption : { "LOAD TAPE", "RENAME", "DUPLICATE", "BACKUP ZIP", "DELETE TAPE" })
        EXPECT_FALSE (button (caption)->isVisible()) << caption;
    EXPECT_FALSE (room->getUpdateButton().isVisible());

    // These bounds hold for the room's size of 1000 by 700, set in makeRoom.
    EXPECT_EQ (button ("NEW TAPE")->getBounds(), juce::Rectangle<int> (25, 75, 270, 42));
    EXPECT_EQ (room->getSearchBox().getBounds(), juce::Rectangle<int> (25, 135, 270, 28));
    EXPECT_EQ (button ("OPEN...")->getBounds(), juce::Rectangle<int> (215, 173, 80, 28));
    EXPECT_EQ (room->getList().getBounds(), juce::Rectangle<int> (0, 218, 320, 422));
    EXPECT_EQ (button ("CHANGE LIBRARY")->getBounds(), juce::Rectangle<int> (25, 660, 270, 28));

    select ("My Tape");
    // The figure is four bytes for each sample of each track: 1800 s x 48000 x 16 tracks x 4 =
    // 5,529,600,000 bytes, and divided by 1,048,576 that is 5273.4.
    EXPECT_EQ (room->getSelectedTape()->ramText, "5273.4 MB");

    struct Place
    {
        const char* caption;
        juce::Rectangle<int> bounds;
    };

    // DELETE TAPE stands apart from the row of the others: it ends at 860 + 100 = 960 and 624 + 36
    // = 660, 40 pixels from the right and bottom edges.
    for (const auto& p :
         { Place{ "LOAD TAPE", { 382, 390, 180, 36 } }, Place{ "RENAME", { 577, 390, 90, 36 } },
           Place{ "DUPLICATE", { 677, 390, 100, 36 } },
           Place{ "BACKUP ZIP", { 787, 390, 100, 36 } },
           Place{ "DELETE TAPE", { 860, 624, 100, 36 } } })
    {
        SCOPED_TRACE (p.caption);
        EXPECT_TRUE (button (p.caption)->isVisible());
        EXPECT_EQ (button (p.caption)->getBounds(), p.bounds);
    }

    // Narrow: below 887 pixels DUPLICATE and BACKUP ZIP take a second row.
    room->setSize (887, 700);
    EXPECT_EQ (button ("DUPLICATE")->getY(), 390);
    // BACKUP ZIP ends at 787 + 100 = 887, so one pixel less no longer holds the row. The second
    // row starts at 382 again, 46 pixels lower, with ten pixels between its buttons: 382 + 100 +
    // 10 = 492.
    room->setSize (886, 700);
    EXPECT_EQ (button ("DUPLICATE")->getBounds(), juce::Rectangle<int> (382, 436, 100, 36));
    EXPECT_EQ (button ("BACKUP ZIP")->getBounds(), juce::Rectangle<int> (492, 436, 100, 36));

    // The click is posted, so the load is recorded only once the loop has run.
    button ("LOAD TAPE")->triggerClick();
    runMessageLoop();
    EXPECT_EQ (loaded, juce::StringArray ("My Tape"));
}

TEST_F (TapeRoomTest, PaintsItsPanelsRowsAndTheSelectedReel)
{
    // Taken with nothing selected, as the baseline that the selected reel's drawing is compared
    // with.
    const auto empty = room->createComponentSnapshot (room->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (pixel (empty, 10, 650), 0xff181818u);
    EXPECT_EQ (pixel (empty, 500, 690), 0xff1e1e1eu);
    EXPECT_LT (empty.getPixelAt (320, 5).getRed(), 0x18); // the dark edge of the left panel

    select ("TAPE 2");
    const auto image = room->createComponentSnapshot (room->getLocalBounds(), true, 1.0f);
    // The list starts at y 218 and TAPE 2 is the second row, so its top is at 293.
    const auto rowTop = 218 + 75;
    EXPECT_EQ (pixel (image, 1, rowTop + 40), 0xffd0c0b0u);       // the accent bar
    EXPECT_EQ (pixel (image, 300, rowTop + 70), 0xff2a2a2au);     // the selected row
    EXPECT_NE (pixel (image, 400, 140), pixel (empty, 400, 140)); // the rule under the name
    // At x 5 the sample lies left of the caption, so it reads the plain background: the accent
    // colour for LOAD TAPE, the flat grey for RENAME.
    EXPECT_EQ (pixel (button ("LOAD TAPE")->createComponentSnapshot ({ 0, 0, 180, 36 }), 5, 18),
               0xffe2e5e7u);
    EXPECT_EQ (pixel (button ("RENAME")->createComponentSnapshot ({ 0, 0, 90, 36 }), 5, 18),
               0xff2a2a2au);
}

TEST_F (TapeRoomTest, EveryCaptionReadsOnItsPanel)
{
    // The hint is shown only without a selection, so it is measured before a reel is chosen.
    const auto empty = room->createComponentSnapshot (room->getLocalBounds(), true, 1.0f);
    EXPECT_GE (textContrastEitherWay (empty, { 560, 330, 260, 40 }), ColourContrast::readableText)
        << "SELECT A TAPE";

    // TAPE 2 is row 1, so the row at 218 shows its text on the plain panel and the row at 293 on
    // the selection colour. Both backgrounds are measured below.
    select ("TAPE 2");
    const auto image = room->createComponentSnapshot (room->getLocalBounds(), true, 1.0f);

    struct Caption
    {
        const char* name;
        juce::Rectangle<int> area;
    };

    // Rows are 75 pixels from 218, their details and dates 39 below a row's top.
    const Caption captions[] = { { "FORMAT", { 382, 180, 100, 20 } },
                                 { "MODIFIED", { 382, 225, 100, 20 } },
                                 { "SIZE", { 382, 270, 100, 20 } },
                                 { "RAM USAGE", { 382, 315, 100, 20 } },
                                 { "LOCATION", { 382, 360, 100, 20 } },
                                 { "details", { 25, 218 + 39, 120, 21 } },
                                 { "date", { 235, 218 + 39, 60, 21 } },
                                 { "selected details", { 25, 293 + 39, 120, 21 } },
                                 { "selected date", { 235, 293 + 39, 60, 21 } } };

    for (const auto& c : captions)
        EXPECT_GE (textContrastEitherWay (image, c.area), ColourContrast::readableText) << c.name;
}

TEST_F (TapeRoomTest, SearchFiltersAndSortChangesOrderKeepingTheReelSelected)
{
    // The spaces around the word and the letter case must not matter: " tape " finds both "My
    // Tape" and "TAPE 2".
    search (" tape ");
    EXPECT_EQ (room->getListedReels(), juce::StringArray ({ "My Tape", "TAPE 2" }));

    room->getList().selectRow (1);
    // Id 2 sorts by name. The two filtered reels stand in the same order either way, so the change
    // shows only once the search is cleared.
    room->getSortBox().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (room->getListedReels(), juce::StringArray ({ "My Tape", "TAPE 2" }));

    search ("");
    EXPECT_EQ (room->getListedReels(), juce::StringArray ({ "Demo", "My Tape", "TAPE 2" }));
    // The reel has moved from row 1 to row 2, so a selection kept by row number would now be My
    // Tape.
    EXPECT_EQ (room->getSelectedTape()->name, "TAPE 2");

    // A search that hides the selected reel hands the selection to the row in its place.
    search ("demo");
    ASSERT_NE (room->getSelectedTape(), nullptr);
    EXPECT_EQ (room->getSelectedTape()->name, "Demo");
    EXPECT_TRUE (button ("LOAD TAPE")->isVisible());

    search ("nothing like it");
    // With no row left there is no neighbour to take over, so the selection is null and the reel
    // buttons hide.
    EXPECT_EQ (room->getSelectedTape(), nullptr);
    EXPECT_FALSE (button ("LOAD TAPE")->isVisible());
}

TEST_F (TapeRoomTest, TheSelectionFollowsItsReelThroughEveryOperation)
{
    // Reads as "(none)" without a selection, so a lost selection fails with a clear text rather
    // than through a null pointer.
    const auto selectedName = [this]
    { return room->getSelectedTape() != nullptr ? room->getSelectedTape()->name : "(none)"; };
    const auto archive = root / "drops" / "Song.reel";
    ASSERT_TRUE (archive.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (writeBackup (archive));

    struct Case
    {
        const char* name;
        std::function<void()> operation;
        const char* selected;
    };

    // The cases run in this order on one room, each starting from the list and selection the one
    // before left. The rename comes last because the deletion below looks for "Demo Take".
    const Case cases[] = {
        { "refresh",
          [&]
          {
              // Worked on elsewhere: the reel moves to the top of "recent".
              (folders.library / "Demo")
                  .setLastModificationTime (juce::Time (baseTimeMs + 5 * hourMs));
              // Demo was the oldest and so the last row; at five hours after the base it becomes
              // the newest and moves to the first.
              room->refreshTapeList();
          },
          "Demo" },
        { "duplicate",
          [&]
          {
              room->doDuplicate();
              answer ("Duplicate Tape", "Duplicate");
          },
          "Demo" },
        { "import",
          [&] { room->filesDropped (juce::StringArray (archive.getFullPathName()), 0, 0); },
          "Demo" },
        { "rename",
          [&]
          {
              room->doRename();
              findAlert ("Rename Tape")->getTextEditor ("name")->setText ("Demo Take");
              answer ("Rename Tape", "Rename");
          },
          "Demo Take" },
    };

    select ("Demo");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = room->getListedReels();
        c.operation();
        // Proves that the operation really changed the list; otherwise an unchanged selection
        // would say nothing.
        EXPECT_NE (room->getListedReels(), before);
        EXPECT_EQ (selectedName(), c.selected);
    }

    // A deleted reel hands the selection to its neighbour in the list.
    const auto names = room->getListedReels();
    const auto row = names.indexOf ("Demo Take");
    ASSERT_GE (row, 0);
    // The row below takes over, or the row above if the deleted reel was the last. The names are
    // read before the deletion, as the row is gone afterwards.
    const auto neighbour = row + 1 < names.size() ? names[row + 1] : names[row - 1];
    room->doDelete();
    answer ("Delete Tape", "Delete Forever");
    EXPECT_FALSE (room->getListedReels().contains ("Demo Take"));
    EXPECT_EQ (selectedName(), neighbour);
}

TEST_F (TapeRoomTest, DropsImportBackupsWithoutLoadingAndLoadPointers)
{
    const auto pointer = root / "drops" / "Demo.REEL";
    // create() also makes the missing "drops" folder, which the files written later in this test
    // need. The capital extension checks that letter case is ignored.
    pointer.create();
    pointer.replaceWithText (ReelFiles::pointerText);
    const auto text = root / "drops" / "notes.txt";
    text.replaceWithText ("x");

    // One reel file among others is enough for the drag to be accepted.
    EXPECT_TRUE (room->isInterestedInFileDrag (
        juce::StringArray (text.getFullPathName(), pointer.getFullPathName())));
    EXPECT_FALSE (room->isInterestedInFileDrag (juce::StringArray (text.getFullPathName())));

    room->filesDropped (juce::StringArray (text.getFullPathName(), pointer.getFullPathName()), 0,
                        0);
    // The pointer lies outside the library, yet its file name picks the library's reel Demo. The
    // text file dropped with it is passed over.
    EXPECT_EQ (loaded, juce::StringArray ("Demo"));

    const auto archive = root / "drops" / "Song.reel";
    ASSERT_TRUE (writeBackup (archive));
    room->filesDropped (juce::StringArray (archive.getFullPathName()), 0, 0);
    EXPECT_EQ (findAlert ("Import Failed"), nullptr);

    EXPECT_TRUE (room->getListedReels().contains ("Song"));
    // Still just the one load: the archive was added to the list but not opened.
    EXPECT_EQ (loaded, juce::StringArray ("Demo"));
}

TEST_F (TapeRoomTest, NewTapeDialogEstimatesChecksTheNameAndCreatesAtTheDeviceRate)
{
    room->doNew();
    auto* dialog = findAlert ("Create New Reel");
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getProperties()["bodyText"].toString(), "Configure your new tape:");
    EXPECT_EQ (dialog->getTextEditorContents ("name"), "New Tape");

    // The window draws a custom component's name above it: none carries one.
    for (int i = 0; i < dialog->getNumCustomComponents(); ++i)
        EXPECT_EQ (dialog->getCustomComponent (i)->getName(), "") << i;

    auto* stats = dynamic_cast<juce::Label*> (dialog->findChildWithID ("stats"));
    ASSERT_NE (stats, nullptr);
    // Matches ten minutes of eight tracks at 44.1 kHz: 600 x 44100 x 8 x 4 bytes is 807.5 MB in
    // memory, and two bytes a sample make half of that on disk.
    EXPECT_EQ (stats->getText(), "EST. RAM: 807.5 MB   |   DISK: 403.7 MB");
    EXPECT_EQ (stats->findColour (juce::Label::textColourId).getARGB(), 0xffffa500u);

    auto* length = dialog->getComboBoxComponent ("len");
    auto* tracks = dialog->getComboBoxComponent ("tracks");
    // The synchronous notification runs the dialog's handler inside the call, so the new estimate
    // can be read right away.
    length->setSelectedId (4, juce::sendNotificationSync);
    tracks->setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (stats->getText(), "EST. RAM: 7.10 GB   |   DISK: 3.55 GB");
    // The text colour changes with the size, from orange for the first estimate to red for this
    // one.
    EXPECT_EQ (stats->findColour (juce::Label::textColourId).getARGB(), 0xffe74c3cu);

    auto* device = deviceButtonOf (*dialog);
    ASSERT_NE (device, nullptr);
    // No device manager has been set yet, so the line falls back to a default name and 44.1 kHz.
    EXPECT_EQ (device->getButtonText(), "Default Device  (44.1 kHz)");
    EXPECT_EQ (device->getTooltip(), "Click to change audio device or sample rate.");
    EXPECT_EQ (device->getParentComponent()->getBounds().getWidth(), 300);

    // A name taken in another letter case, hidden by a search too.
    search ("demo");
    dialog->getTextEditor ("name")->setText ("my tape");
    answer ("Create New Reel", "Create");
    EXPECT_EQ (dismiss ("Name Taken"), "A tape with this name already exists.");
    // A refused name loads nothing, although the answer was Create.
    EXPECT_TRUE (loaded.isEmpty());

    // An empty name makes "Untitled Tape"; 60 minutes give 3600 s.
    search ("");
    room->doNew();
    findAlert ("Create New Reel")->getTextEditor ("name")->setText ("  ");
    findAlert ("Create New Reel")->getComboBoxComponent ("len")->setSelectedId (6);
    answer ("Create New Reel", "Create");
    EXPECT_EQ (loaded, juce::StringArray ("Untitled Tape"));
    // Creating a reel loads it and selects it in the list as well.
    EXPECT_EQ (room->getSelectedTape()->name, "Untitled Tape");
    EXPECT_EQ (room->getSelectedTape()->lengthText, "60 Min");

    // A name that cannot be a folder is refused, saying why.
    room->doNew();
    findAlert ("Create New Reel")->getTextEditor ("name")->setText ("../Out");
    answer ("Create New Reel", "Create");
    EXPECT_TRUE (dismiss ("Invalid Name").contains ("reel name"));
    // From the library folder "../Out" would lead to root / "Out", so that is where a wrongly
    // accepted name would have left a folder.
    EXPECT_FALSE ((root / "Out").exists());

    // With a 48 kHz device the line and the reel follow it.
    auto manager =
        TestAudioDeviceType::makeManager ({ { "In" }, { "L", "R" }, 48000.0, 256 }, 1, 3);
    room->setDeviceManager (manager.get());
    room->doNew();
    // Looked up again, since `dialog` still points to the window of an earlier doNew.
    dialog = findAlert ("Create New Reel");
    auto* deviceButton = deviceButtonOf (*dialog);
    ASSERT_NE (deviceButton, nullptr);
    EXPECT_EQ (deviceButton->getButtonText(),
               juce::String (TestAudioDeviceType::deviceName) + "  (48.0 kHz)");
    dialog->getTextEditor ("name")->setText ("Fast");
    pressKey ("Create New Reel", juce::KeyPress::returnKey);
    // Read from the files of the new reel, so the rate is shown to reach the disk and not just the
    // button. Return had answered the dialog as Create does.
    EXPECT_EQ (ReelFiles::readReelSampleRate (folders.library, "Fast"), 48000.0);

    // The device line leads to the audio settings and back to a fresh dialog.
    std::function<void()> whenClosed;
    // Keeps the continuation without running it, so the test can look at the state between opening
    // and closing the settings.
    room->setOpenAudioSettings ([&whenClosed] (std::function<void()> f) { whenClosed = f; });
    room->doNew();
    findAlert ("Create New Reel")->getTextEditor ("name")->setText ("Changed");
    deviceButton = deviceButtonOf (*findAlert ("Create New Reel"));
    ASSERT_NE (deviceButton, nullptr);
    deviceButton->triggerClick();
    runMessageLoop();
    // The dialog closes as soon as the settings are asked for, and a new one appears only when the
    // continuation runs. The name typed before is not carried over.
    EXPECT_EQ (findAlert ("Create New Reel"), nullptr);
    ASSERT_TRUE (whenClosed != nullptr);
    whenClosed();
    runMessageLoop();
    ASSERT_NE (findAlert ("Create New Reel"), nullptr);
    EXPECT_EQ (findAlert ("Create New Reel")->getTextEditorContents ("name"), "New Tape");
    pressKey ("Create New Reel", juce::KeyPress::escapeKey);
    EXPECT_EQ (findAlert ("Create New Reel"), nullptr);
    // `manager` is a local and is destroyed at the end of this test, before TearDown removes the
    // room, so the room must let go of it here.
    room->setDeviceManager (nullptr);
}

TEST_F (TapeRoomTest, RenameDuplicateAndDeleteAnswer)
{
    select ("Demo");
    room->doRename();
    EXPECT_EQ (findAlert ("Rename Tape")->getProperties()["bodyText"].toString(),
               "Enter new name for: Demo");
    findAlert ("Rename Tape")->getTextEditor ("name")->setText ("  Demo Take  ");
    answer ("Rename Tape", "Rename");
    // The spaces around the name are dropped, and the pointer file inside the folder is renamed
    // along with it.
    EXPECT_TRUE ((folders.library / "Demo Take" / "Demo Take.reel").existsAsFile());
    EXPECT_TRUE (room->getListedReels().contains ("Demo Take"));

    // An empty or taken name changes nothing, quietly; a reserved one is refused saying why.
    for (const auto* name : { "", "My Tape" })
    {
        select ("Demo Take");
        room->doRename();
        findAlert ("Rename Tape")->getTextEditor ("name")->setText (name);
        answer ("Rename Tape", "Rename");
        EXPECT_EQ (findAlert ("Rename Failed"), nullptr) << name;
    }

    for (const auto* name : { "Untitled", "..", "a/b" })
    {
        SCOPED_TRACE (name);
        select ("Demo Take");
        room->doRename();
        findAlert ("Rename Tape")->getTextEditor ("name")->setText (name);
        answer ("Rename Tape", "Rename");
        // The notice quotes the refused name, and the reel's folder stays where it was. ".." and
        // "a/b" would otherwise lead to a folder other than a direct child of the library.
        EXPECT_TRUE (dismiss ("Rename Failed").contains (name));
        EXPECT_TRUE ((folders.library / "Demo Take").isDirectory());
    }

    select ("Demo Take");
    room->doDuplicate();
    EXPECT_EQ (findAlert ("Duplicate Tape")->getTextEditorContents ("name"), "Demo Take Copy");
    answer ("Duplicate Tape", "Duplicate");
    EXPECT_TRUE ((folders.library / "Demo Take Copy" / "Demo Take Copy.reel").existsAsFile());
    // The copy holds a pointer of its own name and none left over from the original.
    EXPECT_FALSE ((folders.library / "Demo Take Copy" / "Demo Take.reel").exists());

    // Unlike renaming, duplicating answers an empty or taken name with a notice, and uses the same
    // words for both. "my tape" is taken because letter case is ignored.
    for (const auto* name : { "my tape", "" })
    {
        SCOPED_TRACE (name);
        select ("Demo Take");
        room->doDuplicate();
        findAlert ("Duplicate Tape")->getTextEditor ("name")->setText (name);
        answer ("Duplicate Tape", "Duplicate");
        EXPECT_EQ (dismiss ("Name Taken"), "A tape with this name already exists.");
    }

    // Return in the delete warning answers Cancel; only the button deletes.
    select ("TAPE 2");
    room->doDelete();
    EXPECT_EQ (findAlert ("Delete Tape")->getProperties()["bodyText"].toString(),
               "Are you absolutely sure you want to delete 'TAPE 2'?\nThis cannot be undone.");
    // The folder must survive the key press; the same dialog is then opened again and answered
    // with the button.
    pressKey ("Delete Tape", juce::KeyPress::returnKey);
    EXPECT_EQ (findAlert ("Delete Tape"), nullptr);
    EXPECT_TRUE ((folders.library / "TAPE 2").isDirectory());

    select ("TAPE 2");
    room->doDelete();
    answer ("Delete Tape", "Delete Forever");
    EXPECT_FALSE ((folders.library / "TAPE 2").exists());
    EXPECT_FALSE (room->getListedReels().contains ("TAPE 2"));
}

TEST_F (TapeRoomTest, OpenLoadsPointersFoldersAndBackupsAndSaysWhatIsMissing)
{
    room->openChosenFile (folders.library / "Demo");
    EXPECT_EQ (loaded, juce::StringArray ("Demo"));

    room->openChosenFile (folders.library / "TAPE 2" / "TAPE 2.reel");
    // `loaded` grows with each open in this test, so the index is the number of loads before it.
    EXPECT_EQ (loaded[1], "TAPE 2");
    EXPECT_EQ (room->getSelectedTape()->name, "TAPE 2");

    // A reel folder outside the library opens the library's reel of its name,
    // as a second start handed it does.
    const auto outside = root / "elsewhere";
    // Has the same name as a reel in the library, and that is what makes it openable from outside.
    const auto namesake = makeReel (outside, "Demo", 0);
    room->openChosenFile (namesake);
    EXPECT_EQ (loaded[2], "Demo");

    const auto archive = root / "Song.zip";
    ASSERT_TRUE (writeBackup (archive));
    room->openChosenFile (archive);
    EXPECT_EQ (findAlert ("Import Failed"), nullptr);
    // Opening an archive imports it under its file name and loads it at once, whereas a drop only
    // imports.
    EXPECT_EQ (loaded[3], "Song");
}

// What OPEN... and a drop cannot open gets a notice with the words a second
// start gives for the same path (ChosenReel's): the path, and advice the
// user can follow from here.
TEST_F (TapeRoomTest, WhatCannotBeOpenedIsToldInTheSecondStartsWords)
{
    // The library holds no reel called Away, so there is no namesake to open in its place.
    const auto away = makeReel (root / "elsewhere", "Away", 0);
    const auto awayPointer = away / "Away.reel";
    ASSERT_TRUE (awayPointer.replaceWithText (ReelFiles::pointerText));
    // This folder holds nothing but the pointer, so there is no reel around it, unlike the case of
    // Away.
    const auto lost = root / "stray" / "Lost.reel";
    ASSERT_TRUE (lost.create());
    ASSERT_TRUE (lost.replaceWithText (ReelFiles::pointerText));

    struct Case
    {
        const char* name;
        juce::File path;
        const char* title;
        juce::String says;
    };

    // `says` is a fragment of the expected text, checked by containment. It pins the wording,
    // while the comparison with the notice below checks that the room shows that text in full.
    const Case cases[] = {
        { "a reel folder outside the library", away, "Cannot Open",
          "'" + away.getFullPathName()
              + "' is a reel folder outside the library, which holds no reel of its name. To "
                "open it, copy the folder '"
              + away.getFullPathName() + "' into the library ('" + folders.library.getFullPathName()
              + "')" },
        { "the pointer inside it", awayPointer, "Cannot Open",
          "'" + awayPointer.getFullPathName() + "' lies in a reel folder outside the library" },
        { "a lone pointer", lost, "Missing Audio Files",
          "'" + lost.getFullPathName() + "' is a reel's pointer file without its reel" },
        { "a file that is no reel", root / "nothing.txt", "Cannot Open",
          "nothing.txt' does not exist" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The expected words come from ChosenReel itself, for the same path and library. A
        // missing-audio case has its own message; the others use `problem`.
        const auto chosen = ChosenReel::of (c.path, folders.library);
        const auto words =
            chosen.needsMissingAudioNotice() ? chosen.missingAudioMessage() : chosen.problem;
        EXPECT_TRUE (words.contains (c.says)) << words;

        room->openChosenFile (c.path);
        EXPECT_EQ (dismiss (c.title), words);

        // Only the two pointer files have the extension. The folder and nothing.txt are tried
        // through opening alone.
        if (TapeRoomFiles::hasReelExtension (c.path))
        {
            room->filesDropped (juce::StringArray (c.path.getFullPathName()), 0, 0);
            EXPECT_EQ (dismiss (c.title), words) << "dropped";
        }

        EXPECT_TRUE (loaded.isEmpty());
        EXPECT_FALSE (words.contains ("reel name")) << "a path is not a name";
        EXPECT_FALSE (words.contains ("Back it up")) << "the tape room backs up listed reels only";
    }
}

TEST_F (TapeRoomTest, BackupSavesTheOpenReelAndWritesAReelFile)
{
    select ("Demo");
    room->doBackup();
    EXPECT_EQ (saved, juce::StringArray ("Demo"));
    // The archive holds what is heard: the target is asked for once the save ended.
    EXPECT_EQ (room->getChooser(), nullptr);
    // The save callback only stored the continuation, so the chooser appears when the test runs
    // it.
    ASSERT_NE (afterSave, nullptr);
    afterSave();
    ASSERT_NE (room->getChooser(), nullptr);
    const auto* first = room->getChooser();
    room->doChangeLibrary();
    EXPECT_NE (room->getChooser(), first); // one chooser at a time
    EXPECT_EQ (room->getChooser()->getResults().size(), 0);

    const auto target = root / "foo.zip";
    // Called directly in place of a choice made in the file dialog. The name given ends in .zip,
    // but the archive is written as foo.reel, and the last check shows that foo.zip was not made.
    room->backupToChosenFile (target, "Demo");

    // Needed beside the file check, since the archive can exist while the progress window is still
    // open. The wait ends when the archive or a failure notice is there and this window has gone,
    // or after 200 rounds of 20 ms, about four seconds.
    const auto progressShown = []
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (desktop.getComponent (i)->getName() == "Backing up Tape...")
                return true;

        return false;
    };

    // Until the thread has finished and its progress window has gone.
    for (int i = 0;
         i < 200
         && ((! (root / "foo.reel").existsAsFile() && findAlert ("Backup Failed") == nullptr)
             || progressShown());
         ++i)
        runMessageLoop (20);

    // Dismissing the notice also takes it off the screen, so it does not stay for a later test to
    // find.
    const auto failure =
        findAlert ("Backup Failed") != nullptr ? dismiss ("Backup Failed") : juce::String();

    EXPECT_TRUE (failure.isEmpty()) << failure;
    EXPECT_TRUE ((root / "foo.reel").existsAsFile());
    EXPECT_FALSE (target.exists());
}

TEST_F (TapeRoomTest, ChangeLibraryListsTheNewFolderAndRemembersIt)
{
    const auto other = root / "Other Library";
    other.createDirectory();
    makeReel (other, "Elsewhere", 0);

    room->changeLibraryTo (root / "missing");
    // A folder that does not exist is refused, and the library stays as it was.
    EXPECT_EQ (folders.library, root / "library");

    room->changeLibraryTo (other);
    // The room's callback and the test share `folders`, so the change is visible here.
    EXPECT_EQ (folders.library, other);
    EXPECT_EQ (room->getListedReels(), juce::StringArray ("Elsewhere"));
    // The path is kept as the whole content of the file, with no line end after it.
    EXPECT_EQ ((folders.appData / "library_path.txt").loadFileAsString(), other.getFullPathName());
}

//==============================================================================
class TapeRoomInEditor : public EngineFixture
{
};

TEST_F (TapeRoomInEditor, TheEditorOpensOnTheTapeRoomOfItsLibrary)
{
    makeReel (folders.library, "Demo", 0);
    makeReel (folders.library, "Night Session", 3, 1800.0, 48000.0, 16);
    makeReel (folders.library, "Sketches", 1, 300.0, 44100.0, 8);
    // Set before the editor is built, because the editor is expected to show the tape room from
    // the start.
    engine->setCurrentReelName ("Untitled");

    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (1360, 906);
    ASSERT_TRUE (editor.isTapeRoomShowing());
    auto& room = *editor.getTapeRoom();
    room.refreshTapeList();
    // Newest first, by the hours given above: 3, 1, 0.
    EXPECT_EQ (room.getListedReels(), juce::StringArray ({ "Night Session", "Sketches", "Demo" }));
    room.getList().selectRow (0);

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (Screenshots::save (image, "tape-room"));
    // The left panel's colour, the same as in the room alone, so the room is seen to be painted
    // inside the editor.
    EXPECT_EQ (pixel (image, 10, 880), 0xff181818u);

    // A library changed in the engine is the room's at its next refresh.
    const auto other = root / "other";
    other.createDirectory();
    ASSERT_TRUE (engine->setLibraryFolder (other).wasOk());
    room.refreshTapeList();
    // The new folder holds no reels, so the empty list shows that the old library's reels are
    // gone.
    EXPECT_TRUE (room.getListedReels().isEmpty());
}
