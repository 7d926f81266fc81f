/*
 * Runs the tape room's dialogs for making, opening, renaming, duplicating, backing up and deleting
 * reels, and for changing the library folder. The work comes in two halves: a do... method builds
 * a dialog or file chooser, and its answer arrives later in a callback, which hands over to a
 * second method that does the work. Alert dialogs pass through makeDialog() and then showDialog(),
 * file choosers through launchChooser(); both hold the room weakly and drop the answer once it is
 * gone, so the callbacks given to them may capture a bare this. Answer 1 carries out the action, 0
 * cancels, and the new-reel dialog adds 2 for the device button.
 */
#include "TapeRoomComponent.h"

#include "look/MachineFonts.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "reels/ChosenReel.h"
#include "reels/NewTapeEstimate.h"
#include "reels/ReelBackup.h"
#include "reels/ReelFiles.h"
#include "reels/ReelLibrary.h"
#include "reels/ReelName.h"
#include "reels/TapeRoomFiles.h"
#include "taperoom/BackupThread.h"
#include "taperoom/DevBtnWrapper.h"

namespace
{
// Colours as alpha, red, green, blue, with the leading ff for fully opaque.
constexpr juce::uint32 estimateOrange = 0xffffa500, estimateRed = 0xffe74c3c;
constexpr double fallbackRate = 44100.0;

/** A dialog that owns the extra components it shows (the framework's alert
    window only borrows them). */
class OwningAlertWindow : public SafeAlertWindow
{
public:
    using SafeAlertWindow::SafeAlertWindow;

    // Takes ownership and hands back a plain pointer to set up and add to the window. That pointer
    // is good for as long as the window lives and must not be deleted by the caller.
    template <typename ComponentType>
    ComponentType* own (std::unique_ptr<ComponentType> c)
    {
        // Read before the move, which leaves c null.
        auto* raw = c.get();
        owned.push_back (std::move (c));
        return raw;
    }

private:
    // Members are destroyed before the base class, so these components go before the alert
    // window's own destructor runs; a JUCE component takes itself out of its parent as it dies.
    std::vector<std::unique_ptr<juce::Component>> owned;
};

juce::KeyPress returnKey()
{
    return juce::KeyPress (juce::KeyPress::returnKey);
}

juce::KeyPress escapeKey()
{
    return juce::KeyPress (juce::KeyPress::escapeKey);
}

// A name typed as blanks alone comes back empty, so callers need only the one test for emptiness.
juce::String trimmedField (SafeAlertWindow& dialog, const juce::String& name)
{
    return dialog.getTextEditorContents (name).trim();
}

/** The new-reel dialog's estimate, from its two boxes. */
void updateNewTapeEstimate (juce::AlertWindow& dialog, juce::Label& stats, double rate)
{
    // The boxes are found by the names doNew() gives them: a name changed there must change here
    // too, or the lookup yields nullptr and the estimate stays as it was.
    auto* length = dialog.getComboBoxComponent ("len");
    auto* tracks = dialog.getComboBoxComponent ("tracks");

    if (length == nullptr || tracks == nullptr)
        return;

    // Both boxes are read by item ID, which starts at 1, not by index. createTapeFromDialog()
    // turns the IDs into seconds and tracks with the same two functions, so the reel made matches
    // the estimate shown.
    const auto estimate =
        NewTapeEstimate::of (NewTapeEstimate::secondsForLengthId (length->getSelectedId()), rate,
                             NewTapeEstimate::tracksForId (tracks->getSelectedId()));
    stats.setText (estimate.text(), juce::dontSendNotification);
    stats.setColour (juce::Label::textColourId,
                     juce::Colour (estimate.warns() ? estimateRed : estimateOrange));
}
} // namespace

// Builds a dialog without showing it, so that the caller can add its fields and buttons first. The
// caller must then show it: showDialog() also arranges for its deletion.
SafeAlertWindow* TapeRoomComponent::makeDialog (const juce::String& title,
                                                const juce::String& message,
                                                juce::MessageBoxIconType icon)
{
    // The concrete type matters although the return type hides it: doNew() casts the pointer back
    // to OwningAlertWindow.
    auto* dialog = new OwningAlertWindow (title, message, icon);
    dialog->getProperties().set (ConsoleBrowserLook::bodyTextProperty, message);
    // The window borrows the room's look and does not own it.
    dialog->setLookAndFeel (&look);
    // Null entries are cleared out before each addition, so they do not pile up over a long
    // session.
    openWindows.removeIf ([] (auto& w) { return w == nullptr; });
    openWindows.add (dialog);
    return dialog;
}

// Shows a dialog from makeDialog() and passes its result to answer, with the dialog still alive so
// that its fields can be read. The dialog is deleted when the callback returns, so answer must not
// keep the reference.
void TapeRoomComponent::showDialog (SafeAlertWindow* dialog,
                                    std::function<void (int, SafeAlertWindow&)> answer)
{
    juce::Component::SafePointer<TapeRoomComponent> room (this);
    juce::Component::SafePointer<SafeAlertWindow> window (dialog);

    ModalQueue::show (*dialog,
                      juce::ModalCallbackFunction::create (
                          [room, window, answer] (int result)
                          {
                              // Gone with the room, or deleted after this answer.
                              std::unique_ptr<SafeAlertWindow> owned (window.getComponent());

                              // With the room gone the answer is dropped, but the dialog is still
                              // deleted as owned leaves scope.
                              if (owned != nullptr && room != nullptr)
                                  answer (result, *owned);
                          }),
                      true);
}

void TapeRoomComponent::showNotice (const juce::String& title, const juce::String& message)
{
    // The look goes on before the window shows: a look set on a shown alert
    // gives it a new desktop window, and the modal state ends with the old one.
    auto* notice = makeDialog (title, message, juce::MessageBoxIconType::WarningIcon);
    // Return and Escape both press the one button; no callback is given, as there is nothing to
    // decide.
    notice->addButton ("OK", 1, returnKey(), escapeKey());
    ModalQueue::show (*notice, nullptr, true);
}

// The chooser is kept in a member because it must outlive this call: launchAsync() returns at
// once, and a JUCE chooser closes its dialog when it is destroyed.
void TapeRoomComponent::launchChooser (std::unique_ptr<juce::FileChooser> next, int chooserFlags,
                                       std::function<void (const juce::FileChooser&)> result)
{
    // One chooser at a time: the one before goes with its dialog.
    chooser = std::move (next);
    juce::Component::SafePointer<TapeRoomComponent> room (this);
    chooser->launchAsync (chooserFlags,
                          [room, result] (const juce::FileChooser& closed)
                          {
                              // Tested here once for every caller, so that result may use the room
                              // without a test of its own.
                              if (room != nullptr)
                                  result (closed);
                          });
}

//==============================================================================
void TapeRoomComponent::doNew()
{
    auto* dialog = makeDialog ("Create New Reel",
                               "Configure your new tape:", juce::MessageBoxIconType::NoIcon);
    // Sound only because makeDialog() creates an OwningAlertWindow each time.
    auto& owner = *static_cast<OwningAlertWindow*> (dialog);

    dialog->addTextEditor ("name", "New Tape", "Reel Name:");
    dialog->addComboBox (
        "len",
        { "5 Minutes", "10 Minutes", "20 Minutes", "30 Minutes", "45 Minutes", "60 Minutes" },
        "Tape Length:");
    // IDs count from 1 in list order, so 2 picks "10 Minutes" and, below, 1 picks "8 Tracks".
    // Reordering either list changes the default.
    dialog->getComboBoxComponent ("len")->setSelectedId (2, juce::dontSendNotification);
    dialog->addComboBox ("tracks", { "8 Tracks", "16 Tracks", "24 Tracks" }, "Track Count:");
    dialog->getComboBoxComponent ("tracks")->setSelectedId (1, juce::dontSendNotification);

    // The device read once, now: its rate is the new reel's.
    juce::String deviceName ("Default Device");
    auto rate = fallbackRate;

    if (deviceManager != nullptr)
    {
        if (auto* device = deviceManager->getCurrentAudioDevice())
        {
            deviceName = device->getName();
            // A device that reports a rate of 0 counts as having none: the fallback of 44100 is
            // used, so that neither the estimate nor the new reel gets a rate of zero.
            rate = device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate()
                                                        : fallbackRate;
        }
    }

    juce::Component::SafePointer<SafeAlertWindow> safeDialog (dialog);
    // The button ends the dialog with 2, apart from Create (1) and Cancel (0);
    // createTapeFromDialog() takes that as a wish to change the device.
    auto* device =
        owner.own (std::make_unique<DevBtnWrapper> (NewTapeEstimate::deviceText (deviceName, rate),
                                                    [safeDialog]
                                                    {
                                                        if (safeDialog != nullptr)
                                                            safeDialog->exitModalState (2);
                                                    }));
    device->getButton().setLookAndFeel (&look);
    dialog->addCustomComponent (device);

    // The alert window draws a custom component's name as its caption: this
    // one goes by its ID.
    auto* stats = owner.own (std::make_unique<juce::Label> (juce::String(), "Calculating..."));
    stats->setComponentID ("stats");
    stats->setJustificationType (juce::Justification::centred);
    stats->setFont (MachineFonts::caption (13.0f));
    stats->setColour (juce::Label::textColourId, juce::Colour (estimateOrange));
    // The alert window lays out a custom component by the size it already has, so the size is set
    // before it is added.
    stats->setSize (300, 30);
    dialog->addCustomComponent (stats);

    // The label is captured as a plain pointer and belongs to the dialog, so the dialog is tested
    // before the label is touched.
    for (auto* box :
         { dialog->getComboBoxComponent ("len"), dialog->getComboBoxComponent ("tracks") })
        box->onChange = [safeDialog, stats, rate]
        {
            if (safeDialog != nullptr)
                updateNewTapeEstimate (*safeDialog, *stats, rate);
        };

    // The defaults above were set without notification, so no onChange has run yet: without this
    // call the label would go on saying "Calculating...".
    updateNewTapeEstimate (*dialog, *stats, rate);

    dialog->addButton ("Create", 1, returnKey());
    dialog->addButton ("Cancel", 0, escapeKey());
    // The rate travels with the callback, so the reel is made at the rate the estimate was worked
    // out for, even if the device changes while the dialog is open.
    showDialog (dialog, [this, rate] (int answer, SafeAlertWindow& d)
                { createTapeFromDialog (answer, d, rate); });
}

// Acts on the new-reel dialog: 2 opens the audio settings, 1 makes the reel, and any other answer
// does nothing.
void TapeRoomComponent::createTapeFromDialog (int answer, SafeAlertWindow& dialog, double rate)
{
    if (answer == 2)
    {
        if (onOpenAudioSettings == nullptr)
            return;

        // A fresh dialog, with the device as the settings leave it, once they close.
        juce::Component::SafePointer<TapeRoomComponent> room (this);
        // What was typed in the old dialog is not carried over; doNew() starts again from its
        // defaults.
        onOpenAudioSettings (
            [room]
            {
                // Posted to the message loop so that the new dialog opens after the settings'
                // closing callback has returned. The room may go in between, hence the test
                // inside.
                juce::MessageManager::callAsync (
                    [room]
                    {
                        if (room != nullptr)
                            room->doNew();
                    });
            });
        return;
    }

    if (answer != 1)
        return;

    auto name = trimmedField (dialog, "name");

    // The default name is put in before the check, so it has to pass the same test as a typed one.
    if (name.isEmpty())
        name = "Untitled Tape";

    juce::String title;

    // The check supplies the notice's heading through title and its text through the result. It
    // comes before any disk work, so a refused name leaves nothing behind.
    if (auto r = TapeRoomFiles::checkNewReelName (location.library, name, title); r.failed())
    {
        showNotice (title, r.getErrorMessage());
        return;
    }

    const auto seconds =
        NewTapeEstimate::secondsForLengthId (dialog.getComboBoxComponent ("len")->getSelectedId());
    const auto tracks =
        NewTapeEstimate::tracksForId (dialog.getComboBoxComponent ("tracks")->getSelectedId());

    if (auto r = ReelFiles::createReelFolder (location.library, name, seconds, rate, tracks);
        r.failed())
    {
        showNotice ("Could Not Create Tape", r.getErrorMessage());
        return;
    }

    // The order matters: the list is read again first, so that it has a row for the new reel to
    // select, and loading comes last.
    refreshTapeList();
    selectRowNamed (name);

    if (onLoadTape != nullptr)
        onLoadTape (name);
}

//==============================================================================
void TapeRoomComponent::doOpen()
{
    // Folders may be chosen as well as files, since a reel can also be opened by its folder.
    launchChooser (
        std::make_unique<juce::FileChooser> ("Open Reel", location.library, "*.reel;*.zip"),
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::canSelectDirectories,
        [this] (const juce::FileChooser& closed) { openChosenFile (closed.getResult()); });
}

// Unpacks a backup into the library. With loadIt false it stops after the import, without
// selecting or loading the reel.
void TapeRoomComponent::importBackup (const juce::File& archive, bool loadIt)
{
    juce::String problem;
    // An empty name is the sign of failure. The reason may be empty too, in which case the notice
    // names the archive's path instead.
    const auto name = ReelBackup::importReelBackupZip (location.library, archive, &problem);

    if (name.isEmpty())
    {
        showNotice ("Import Failed", problem.isNotEmpty()
                                         ? problem
                                         : "Could not import " + archive.getFullPathName() + ".");
        return;
    }

    if (loadIt)
        selectAndLoadTape (name);
}

void TapeRoomComponent::openChosenFile (const juce::File& chosen)
{
    // A cancelled chooser gives an empty File, which ends here without a notice.
    if (chosen == juce::File())
        return;

    // Read as a path handed to a second start is: the same reel, the same words.
    const auto what = ChosenReel::of (chosen, location.library);
    using Kind = ChosenReel::Kind;

    switch (what.kind)
    {
    case Kind::archive:
        importBackup (chosen, true);
        break;

    // A pointer and a folder both lead to a reel by name, so they share one path; a reel whose
    // audio is missing is reported and not loaded.
    case Kind::pointer:
    case Kind::folder:
        if (what.needsMissingAudioNotice())
            showNotice (ChosenReel::missingAudioTitle, what.missingAudioMessage());
        else
            selectAndLoadTape (what.reelName);
        break;

    case Kind::none:
        showNotice (ChosenReel::cannotOpenTitle, what.problem);
        break;
    }
}

//==============================================================================
void TapeRoomComponent::doRename()
{
    const auto* selected = getSelectedTape();

    if (selected == nullptr)
        return;

    // Copied, because the answer comes later, when the pointer to the selected row may no longer
    // hold.
    const auto oldName = selected->name;
    auto* dialog = makeDialog ("Rename Tape", "Enter new name for: " + oldName,
                               juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor ("name", oldName);
    dialog->addButton ("Rename", 1, returnKey());
    dialog->addButton ("Cancel", 0, escapeKey());
    showDialog (dialog, [this, oldName] (int answer, SafeAlertWindow& d)
                { renameTapeFromDialog (answer, d, oldName); });
}

// Renames the folder and shows the list with the new name. Each other outcome of the Rename
// button, whether skipped or failed, falls through to the plain refresh at the end.
void TapeRoomComponent::renameTapeFromDialog (int answer, SafeAlertWindow& dialog,
                                              const juce::String& oldName)
{
    if (answer != 1)
        return;

    const auto newName = trimmedField (dialog, "name");

    // An empty, unchanged or taken name changes nothing, quietly; a name that
    // cannot be a reel's, or a rename the disk refuses, is said. ".." names an
    // existing folder too, so the name is checked before the library is asked.
    const auto taken =
        ReelName::checkNew (newName).wasOk() && location.library.getChildFile (newName).exists();

    if (newName.isNotEmpty() && newName != oldName && ! taken)
    {
        if (auto r = renameReelFolder (location.library, oldName, newName); r.failed())
        {
            showNotice ("Rename Failed", r.getErrorMessage());
        }
        else
        {
            // This path reads and shows the list itself, passing on the new name, and returns so
            // that the refresh below does not run as well.
            listing.read (location.library);
            showRows (newName);
            return;
        }
    }

    refreshTapeList();
}

//==============================================================================
void TapeRoomComponent::doDuplicate()
{
    const auto* selected = getSelectedTape();

    if (selected == nullptr)
        return;

    const auto source = selected->folder;
    auto* dialog = makeDialog (
        "Duplicate Tape", "Enter name for the duplicated tape:", juce::MessageBoxIconType::NoIcon);
    // For a reel called "Demo" the box starts with "Demo Copy".
    dialog->addTextEditor ("name", selected->name + " Copy");
    dialog->addButton ("Duplicate", 1, returnKey());
    dialog->addButton ("Cancel", 0, escapeKey());
    showDialog (dialog, [this, source] (int answer, SafeAlertWindow& d)
                { duplicateTapeFromDialog (answer, d, source); });
}

// Unlike a new reel, an empty name gets no default here: it goes to the check as it is.
void TapeRoomComponent::duplicateTapeFromDialog (int answer, SafeAlertWindow& dialog,
                                                 const juce::File& source)
{
    if (answer != 1)
        return;

    const auto name = trimmedField (dialog, "name");
    juce::String title;

    if (auto r = TapeRoomFiles::checkNewReelName (location.library, name, title); r.failed())
    {
        showNotice (title, r.getErrorMessage());
        return;
    }

    if (auto r = TapeRoomFiles::duplicateReel (location.library, source, name); r.failed())
        showNotice ("Duplicate Failed", r.getErrorMessage());

    // Runs after a failed copy as well, so the list follows what is on the disk.
    refreshTapeList();
}

//==============================================================================
void TapeRoomComponent::doBackup()
{
    const auto* selected = getSelectedTape();

    if (selected == nullptr)
        return;

    const auto name = selected->name;
    juce::Component::SafePointer<TapeRoomComponent> room (this);
    // May run at once or only after the save has finished, so it captures the name by value and
    // the room weakly, and tests the room itself: showDialog() and launchChooser() do not guard
    // this call.
    const auto chooseTarget = [room, name]
    {
        if (room == nullptr)
            return;

        // A reel called "Demo" is offered as Demo.reel in the user's home folder.
        const auto proposed = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                  .getChildFile (name + ".reel");
        room->launchChooser (
            std::make_unique<juce::FileChooser> ("Backup Reel", proposed, "*.reel"),
            juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                | juce::FileBrowserComponent::warnAboutOverwriting,
            [room, name] (const juce::FileChooser& closed)
            {
                if (room != nullptr && closed.getResult() != juce::File())
                    room->backupToChosenFile (closed.getResult(), name);
            });
    };

    // The open reel goes to disk first, so that the archive holds what is heard.
    if (onSaveIfOpen != nullptr)
        onSaveIfOpen (name, chooseTarget);
    else
        chooseTarget();
}

// Starts the backup on a thread of its own and reports only failure; success passes without a
// notice.
void TapeRoomComponent::backupToChosenFile (const juce::File& chosen, const juce::String& reelName)
{
    if (chosen == juce::File())
        return;

    juce::Component::SafePointer<TapeRoomComponent> room (this);
    const auto target = TapeRoomFiles::backupTargetFor (chosen);
    (new BackupThread (location.library, reelName, target, tape,
                       [room] (juce::Result result)
                       {
                           if (result.wasOk())
                               return;

                           // The backup can outlast the room. A failure must still reach the user,
                           // so without a room it is told through Question instead of a room
                           // notice.
                           if (room != nullptr)
                               room->showNotice ("Backup Failed", result.getErrorMessage());
                           else
                               Question::tell ("Backup Failed", result.getErrorMessage());
                       }))
        ->launchThread();
}

//==============================================================================
void TapeRoomComponent::doDelete()
{
    const auto* selected = getSelectedTape();

    if (selected == nullptr)
        return;

    // The name is fixed when the question is asked, so the reel deleted is the one the dialog
    // names, even if the selection moves meanwhile.
    const auto name = selected->name;
    auto* dialog = makeDialog ("Delete Tape",
                               "Are you absolutely sure you want to delete '" + name
                                   + "'?\nThis cannot be undone.",
                               juce::MessageBoxIconType::WarningIcon);

    // Nothing can undo this: Return answers Cancel, only a click deletes.
    dialog->addButton ("Delete Forever", 1);
    dialog->addButton ("Cancel", 0, returnKey(), escapeKey());
    showDialog (dialog, [this, name] (int answer, SafeAlertWindow&)
                { deleteTapeFromDialog (answer, name); });
}

void TapeRoomComponent::deleteTapeFromDialog (int answer, const juce::String& name)
{
    if (answer != 1)
        return;

    if (auto r = ReelFiles::deleteReelFolder (location.library, name); r.failed())
        showNotice ("Delete Failed", r.getErrorMessage());

    // Read again after a failure too, since the list should show what is left on the disk.
    refreshTapeList();
}

//==============================================================================
void TapeRoomComponent::doChangeLibrary()
{
    launchChooser (
        std::make_unique<juce::FileChooser> ("Select New Library Folder", location.library, "*"),
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
        [this] (const juce::FileChooser& closed)
        {
            if (closed.getResult() != juce::File())
                changeLibraryTo (closed.getResult());
        });
}

// A failed result has two meanings, told apart by the folder: if it exists, the library has moved
// and only the saving of the choice failed, which is said; if not, nothing has changed and nothing
// is said. The list is read again either way.
void TapeRoomComponent::changeLibraryTo (const juce::File& folder)
{
    // A folder that is not there changes nothing; one whose choice cannot be
    // remembered for the next start is used now and said.
    if (auto r = changeLibrary (folder); r.failed() && folder.isDirectory())
        showNotice ("Library Folder Not Saved", r.getErrorMessage());

    refreshTapeList();
}
