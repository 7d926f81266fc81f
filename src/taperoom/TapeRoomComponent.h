#pragma once

#include "reels/EngineFolders.h"
#include "reels/TapeInfo.h"
#include "reels/TapeListing.h"
#include "taperoom/ConsoleBrowserLook.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class SafeAlertWindow;
class TapeSection;

/** The tape room: the library screen laid over the whole editor until a reel
    is loaded. A searchable, sortable list of the library's reels on the left,
    the selected reel's details on the right, and the buttons of every reel
    operation; reel pointer files and backups dropped on it are opened or
    imported. The owner (the editor) loads and saves reels through the
    functions it hands over. Message thread. */
class TapeRoomComponent : public juce::Component,
                          private juce::ListBoxModel,
                          public juce::FileDragAndDropTarget
{
public:
    using ReelFunction = std::function<void (const juce::String& reelName)>;
    /** Saves the named reel when it is the one open, then runs the function
        it is given (at once when there is nothing to save); a save that
        fails never runs it. */
    using SaveFirst =
        std::function<void (const juce::String& reelName, std::function<void()> then)>;
    /** Makes a folder the library and remembers it; the result says why not. */
    using LibraryChanger = std::function<juce::Result (const juce::File& folder)>;

    /** `location` is the engine's: its library folder is read at every refresh,
        so a change made by its owner is seen; the room changes it only through
        `changeLibrary`. `openReel` loads a reel given its name in the library
        or a reel folder's full path; `saveBeforeOperation` saves the named reel
        first when it is the one open, and the operation waits for it;
        `unused` is never called. */
    TapeRoomComponent (const EngineFolders& location, LibraryChanger changeLibrary,
                       ReelFunction openReel, SaveFirst saveBeforeOperation,
                       std::function<void()> unused);
    ~TapeRoomComponent() override;

    /** Opens the audio settings; the function given to it runs when they close. */
    void setOpenAudioSettings (std::function<void (std::function<void()> onClose)> function)
    {
        onOpenAudioSettings = std::move (function);
    }

    /** The device whose name and rate the new-reel dialog shows and uses. */
    void setDeviceManager (juce::AudioDeviceManager* manager) noexcept { deviceManager = manager; }

    /** The engine's tape, whose save lock a backup holds while it zips, so that
        no recovery or auto-save write lands half-way in the archive. */
    void setTapeForSaveLock (const TapeSection* tapeToLock) noexcept { tape = tapeToLock; }

    /** Reads the library from disk again and shows its rows. */
    void refreshTapeList();

    /** Refreshes, selects the reel named exactly `name` and loads it; nothing
        when no listed reel has that name. */
    void selectAndLoadTape (const juce::String& name);

    /** Loads the selected reel; nothing without a selection. */
    void loadSelectedTape();

    /** Opens the selected reel's folder in the desktop's file browser. */
    void revealSelectedFolder();

    /** The reel operations behind the buttons. */
    void doNew();
    void doOpen();
    void doRename();
    void doDuplicate();
    void doBackup();
    void doDelete();
    void doChangeLibrary();

    /** What the file choosers hand back (also for the command line and tests). */
    void openChosenFile (const juce::File& chosen);
    void backupToChosenFile (const juce::File& chosen, const juce::String& reelName);
    void changeLibraryTo (const juce::File& folder);

    /** The rows shown, in list order. */
    const juce::Array<TapeInfo>& getTapes() const noexcept { return tapes; }
    juce::StringArray getListedReels() const;

    /** The selected row's reel, or null without a valid selection. */
    const TapeInfo* getSelectedTape() const;

    /** Hidden until the owner's update check finds a newer version. */
    juce::TextButton& getUpdateButton() noexcept { return updateButton; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::ListBox& getList() noexcept { return tapeList; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    juce::ComboBox& getSortBox() noexcept { return sortBox; }
    ConsoleBrowserLook& getLook() noexcept { return look; }
    const juce::FileChooser* getChooser() const noexcept { return chooser.get(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

private:
    int getNumRows() override { return tapes.size(); }
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                           bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;

    /** Shows the rows of the last read that the search text keeps. */
    /** Rebuilds the rows from the listing; the selection stays on
        `reelToSelect`, else on the reel selected before. */
    void showRows (const juce::String& reelToSelect = {});
    void selectRowNamed (const juce::String& name);
    /** The row of the reel named exactly `name`, or -1. */
    int rowNamed (const juce::String& name) const;
    void setUpButton (juce::TextButton& button, juce::uint32 background, juce::Colour caption,
                      std::function<void()> click);

    /** A dialog of the room: its look, "bodyText", kept until answered. */
    SafeAlertWindow* makeDialog (const juce::String& title, const juce::String& message,
                                 juce::MessageBoxIconType icon);
    /** Shows `dialog` modally; `answer` runs while the room and the dialog
        still exist, and the dialog is deleted afterwards. */
    void showDialog (SafeAlertWindow* dialog, std::function<void (int, SafeAlertWindow&)> answer);
    void showNotice (const juce::String& title, const juce::String& message);
    void launchChooser (std::unique_ptr<juce::FileChooser> next, int chooserFlags,
                        std::function<void (const juce::FileChooser&)> result);

    void createTapeFromDialog (int answer, SafeAlertWindow& dialog, double rate);
    void renameTapeFromDialog (int answer, SafeAlertWindow& dialog, const juce::String& oldName);
    void duplicateTapeFromDialog (int answer, SafeAlertWindow& dialog, const juce::File& source);
    void deleteTapeFromDialog (int answer, const juce::String& name);
    void importBackup (const juce::File& archive, bool loadIt);

    ConsoleBrowserLook look;
    const EngineFolders& location; // the engine's; its library is read at every refresh
    LibraryChanger changeLibrary;
    ReelFunction onLoadTape;
    SaveFirst onSaveIfOpen;
    std::function<void()> unusedFunction;
    juce::ListBox tapeList{ "Tapes", nullptr };
    juce::Array<TapeInfo> tapes;
    TapeListing listing; // every reel as last read from disk
    std::function<void (std::function<void()>)> onOpenAudioSettings;
    juce::AudioDeviceManager* deviceManager = nullptr;
    const TapeSection* tape = nullptr;

    juce::TextButton loadButton{ "LOAD TAPE" }, newButton{ "NEW TAPE" }, renameButton{ "RENAME" },
        duplicateButton{ "DUPLICATE" }, backupButton{ "BACKUP ZIP" }, deleteButton{ "DELETE TAPE" },
        openButton{ "OPEN..." }, updateButton{ "UPDATE AVAILABLE" },
        changeLibraryButton{ "CHANGE LIBRARY" }, locationButton;
    juce::ComboBox sortBox;
    juce::TextEditor searchBox;
    std::unique_ptr<juce::FileChooser> chooser;

    /** Dialogs and notices still open, deleted with the room. */
    juce::Array<juce::Component::SafePointer<juce::Component>> openWindows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeRoomComponent)
};
