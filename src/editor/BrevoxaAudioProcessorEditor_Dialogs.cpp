/*
 * Asks the user before files, reels, tracks, groups or settings change, and carries out the
 * answer. Choosers and questions return at once; the work goes on in a callback that first checks
 * whether the editor still exists. Opening a reel runs from the chooser through openChosenReel,
 * which checks the choice and imports a backup, to openReelByName, which asks, and then
 * openReelNow. Settings pass through storeGlobalSetting, which reports a failed write. The import
 * panel at the end is a child of the machine panel, found again by its component id.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "GroupEditorComp.h"
#include "ReelOpenQuestion.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "exchangescreens/ImportPanel.h"
#include "look/Question.h"
#include "reels/ReelBackup.h"
#include "reels/ReelName.h"
#include "reels/SettingsWriter.h"

namespace
{
using Icon = juce::MessageBoxIconType;
using Question::escapeKey;
using Question::returnKey;
using Self = juce::Component::SafePointer<BrevoxaAudioProcessorEditor>;

// Several audio files can be imported in one go.
constexpr int openFiles = juce::FileBrowserComponent::openMode
                          | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::canSelectMultipleItems;
// A reel may be picked as its folder or as a file, so both kinds can be selected.
constexpr int openFilesOrFolders = juce::FileBrowserComponent::openMode
                                   | juce::FileBrowserComponent::canSelectFiles
                                   | juce::FileBrowserComponent::canSelectDirectories;
constexpr int openFolder =
    juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

} // namespace

//==============================================================================
void BrevoxaAudioProcessorEditor::openChooser (ChooserRequest request)
{
    // An opener that has been set takes the whole request and no system chooser appears. It then
    // has the job of calling the request's completion.
    if (chooserOpener)
    {
        chooserOpener (std::move (request));
        return;
    }

    // The chooser lives until its completion has run; the completion reaches
    // the editor only while it exists.
    auto chooser =
        std::make_shared<juce::FileChooser> (request.title, request.start, request.patterns);
    // launchAsync returns at once, and a FileChooser that is destroyed takes its dialog with it.
    // The callback therefore holds a share of the chooser, which is let go together with the
    // callback.
    Self self (this);
    chooser->launchAsync (
        request.flags,
        [self, chooser, chosen = std::move (request.chosen)] (const juce::FileChooser& done)
        {
            if (self != nullptr)
                chosen (*self, done.getResults());
        });
}

//==============================================================================
void BrevoxaAudioProcessorEditor::showReadOnlyImportNotice()
{
    Question::tell ("Read Only Mode",
                    "Importing audio is disabled because this tape's sample rate "
                    "does not match your hardware.\n\nUse 'Save As...' to convert "
                    "the project first.",
                    Icon::WarningIcon);
}

void BrevoxaAudioProcessorEditor::askImportAudio()
{
    // Checked before the chooser opens, so nobody picks files that would then be refused.
    if (engine.isReadOnlyReel())
    {
        showReadOnlyImportNotice();
        return;
    }

    // Both cases: the chooser's patterns match case by case on Linux.
    openChooser ({ "Import Audio", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                   "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.WAV;*.AIF;*.AIFF;*.FLAC;*.OGG;*.MP3",
                   openFiles,
                   [] (BrevoxaAudioProcessorEditor& editor, const juce::Array<juce::File>& chosen)
                   {
                       // A cancelled chooser gives an empty list, which ends without a call.
                       // Entries that are not existing files are left out.
                       juce::StringArray paths;

                       for (const auto& file : chosen)
                           if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
                               paths.add (file.getFullPathName());

                       // Chosen files take the same way as files dropped on the editor; the
                       // position 0, 0 is just a filler for the drop point.
                       if (! paths.isEmpty())
                           editor.filesDropped (paths, 0, 0);
                   } });
}

//==============================================================================
void BrevoxaAudioProcessorEditor::askSaveAs()
{
    Self self (this);
    // The proposal is worked out from the library and the current reel's folder name before the
    // question opens, then copied into the callback that fills the text field.
    const auto proposal = ReelName::freeCopyName (
        engine.getLibraryFolder(), ReelName::folderNameOf (engine.getCurrentReelName()));
    Question::ask (
        "Save As...", "Enter a name for the new reel:", Icon::NoIcon, nullptr,
        { { "Save", 1, returnKey }, { "Cancel", 0, escapeKey } },
        [self] (int result, SafeAlertWindow& window)
        {
            if (self != nullptr && result == 1)
                self->saveAsNamed (Question::fieldText (window, "newName"));
        },
        [proposal] (SafeAlertWindow& window) { window.addTextEditor ("newName", proposal); });
}

void BrevoxaAudioProcessorEditor::saveAsNamed (const juce::String& typedName)
{
    // Trimmed before the checks, so that spaces around a name can neither slip past the comparison
    // below nor end up in the folder name.
    const auto name = typedName.trim();

    // The name becomes a folder of the library: nothing that leaves it, names
    // a device or a folder the system keeps for itself.
    if (const auto check = ReelName::checkNew (name); check.failed())
    {
        Question::tell ("Invalid Reel Name",
                        "The reel cannot be saved as '" + name + "':\n" + check.getErrorMessage(),
                        Icon::WarningIcon, dialogLook());
        return;
    }

    // Another reel's folder would be overwritten by this one.
    const auto current = ReelName::folderNameOf (engine.getCurrentReelName());

    // The current reel's own name is let through, which saves it in place. With reel 'Demo' open,
    // 'Demo' is accepted, but 'Take 2' is refused if anything of that name is in the library, file
    // or folder.
    if (name != current && engine.getLibraryFolder().getChildFile (name).exists())
    {
        Question::tell ("Reel Exists",
                        "A reel named '" + name
                            + "' already exists in your library.\nPlease choose another name.",
                        Icon::WarningIcon, dialogLook());
        return;
    }

    Self self (this);
    // The tape list is refreshed in the completion, not here, since a reel under a new name has to
    // be in the library before the list can show it.
    saveReelWithProgress (name, BrevoxaAudioProcessor::mainSlot,
                          [self]
                          {
                              if (self != nullptr && self->tapeRoom != nullptr)
                                  self->tapeRoom->refreshTapeList();
                          });
}

//==============================================================================
void BrevoxaAudioProcessorEditor::chooseReelToOpen()
{
    // Folders stay open to choose; of the files only pointers and backups can be reels.
    openChooser ({ "Open Reel", engine.getLibraryFolder(), "*.reel;*.zip", openFilesOrFolders,
                   [] (BrevoxaAudioProcessorEditor& editor, const juce::Array<juce::File>& chosen)
                   { editor.openChosenReel (chosen.isEmpty() ? juce::File() : chosen[0]); } });
}

void BrevoxaAudioProcessorEditor::openChosenReel (const juce::File& chosen)
{
    // A cancelled chooser arrives here as an empty File and is dropped without a notice.
    if (chosen.getFullPathName().isEmpty() || ! chosen.exists())
        return;

    const auto library = engine.getLibraryFolder();

    if (chosen.isDirectory())
    {
        // A folder counts as a reel when it holds settings.xml. This comes before the library
        // check, so a folder that is no reel gets the notice about that, wherever it lies.
        if (! chosen.getChildFile ("settings.xml").existsAsFile())
        {
            Question::tell ("Invalid Reel",
                            "The selected folder does not appear to be a valid reel (missing "
                            "settings.xml).",
                            Icon::WarningIcon);
            return;
        }

        // The engine reads reels of the library only.
        if (chosen.getParentDirectory() != library)
        {
            // The folder has to lie directly in the library: one nested a level deeper is refused
            // as well, because a reel is opened by its folder name alone.
            Question::tell ("Reel Outside Library",
                            "'" + chosen.getFullPathName()
                                + "' is not in your reels library.\n\nMove or copy the folder "
                                  "into\n"
                                + library.getFullPathName() + "\nto open it.",
                            Icon::WarningIcon, dialogLook());
            return;
        }

        openReelByName (chosen.getFileName());
        return;
    }

    // The user can still type or pick something else despite the chooser's patterns.
    if (! chosen.hasFileExtension (".reel;.zip"))
        return;

    // For a file that is not a backup, the base name is the reel to open: 'Demo.reel' opens 'Demo'
    // from the library, wherever the file itself lies.
    auto name = chosen.getFileNameWithoutExtension();

    if (ReelBackup::isReelBackupArchive (chosen))
    {
        // The import may have to pick another name ("X (2)"): open that one.
        juce::String problem;
        name = ReelBackup::importReelBackupZip (library, chosen, &problem);

        // An empty name is the sign of a failed import; the reason is then in problem.
        if (name.isEmpty())
        {
            Question::tell ("Import Failed",
                            "The backup '" + chosen.getFullPathName() + "' could not be imported:\n"
                                + problem,
                            Icon::WarningIcon, dialogLook());
            return;
        }
    }

    // Done before the reel is opened, so an imported reel is listed even if the user then decides
    // against opening it.
    if (tapeRoom != nullptr)
        tapeRoom->refreshTapeList();

    openReelByName (name);
}

void BrevoxaAudioProcessorEditor::openReelByName (const juce::String& reelName)
{
    // The name is copied into the callback because the question may be answered long after the
    // caller's string has gone.
    Self self (this);
    ReelOpenQuestion::askThenOpen (engine, dialogLook(), alive.token(),
                                   [self, reelName]
                                   {
                                       if (self != nullptr)
                                           self->openReelNow (reelName);
                                   });
}

void BrevoxaAudioProcessorEditor::openReelNow (const juce::String& reelName)
{
    // Loads without asking anything; callers that could lose unsaved work should come through
    // openReelByName.
    loadReelIntoEditor (reelName, BrevoxaAudioProcessor::mainSlot);
}

//==============================================================================
void BrevoxaAudioProcessorEditor::chooseLibraryFolder()
{
    openChooser ({ "Select New Reels Library Folder",
                   engine.getLibraryFolder(),
                   {},
                   openFolder,
                   [] (BrevoxaAudioProcessorEditor& editor, const juce::Array<juce::File>& chosen)
                   { editor.libraryFolderChosen (chosen.isEmpty() ? juce::File() : chosen[0]); } });
}

void BrevoxaAudioProcessorEditor::libraryFolderChosen (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return;

    // The result alone does not tell what happened, since the folder may change while storing the
    // choice fails. The engine is therefore asked afterwards which folder it uses.
    const auto changed = engine.setLibraryFolder (folder);

    if (tapeRoom != nullptr)
        tapeRoom->refreshTapeList();

    // Still the old folder: the change was refused, and the result holds the reason.
    if (engine.getLibraryFolder() != folder)
    {
        Question::tell ("Library Folder Not Changed", changed.getErrorMessage(), Icon::WarningIcon);
        return;
    }

    auto text = "Your reels folder has been updated to:\n" + folder.getFullPathName()
                + "\n\nAny existing reels in the old folder will need to be manually moved using "
                  "your OS file explorer.";

    // Kept for this run, but the next start will look in the old place.
    if (changed.failed())
        text << "\n\nThe choice could not be stored for the next start:\n"
             << changed.getErrorMessage();

    Question::tell ("Library Folder Changed", text, Icon::InfoIcon);
}

//==============================================================================
void BrevoxaAudioProcessorEditor::askEraseTrack (int trackIndex)
{
    Self self (this);
    // Tracks count from 0 inside and from 1 for the user: index 0 asks 'Erase Track 1?'. The
    // callback keeps the index from 0.
    Question::ask ("Erase Track " + juce::String (trackIndex + 1) + "?",
                   "Permanently erase all audio on this track?", Icon::WarningIcon, nullptr,
                   { { "ERASE", 1, returnKey }, { "Cancel", 0, escapeKey } },
                   [self, trackIndex] (int result, SafeAlertWindow&)
                   {
                       // The engine ignores a track the reel does not have.
                       if (self != nullptr && result == 1)
                           self->engine.eraseTrack (trackIndex);
                   });
}

void BrevoxaAudioProcessorEditor::askEnablePlugins()
{
    Self self (this);
    Question::ask ("Enable 3rd Party Plugins",
                   "3rd party plugins may cause instability or excessive CPU usage.\n\nAlso, "
                   "plugin window sizing may not be perfectly compatible with all "
                   "developers.\n\nEnable at your own risk?",
                   Icon::WarningIcon, nullptr,
                   { { "Enable", 1, returnKey }, { "Cancel", 0, escapeKey } },
                   [self] (int result, SafeAlertWindow&)
                   {
                       if (self != nullptr && result == 1)
                           self->setPluginsEnabled (true);
                   });
}

void BrevoxaAudioProcessorEditor::setPluginsEnabled (bool on)
{
    // The engine switches first and the setting is stored second, so a failed write leaves the
    // choice in force for this run and brings up a notice.
    engine.setPluginHostingEnabled (on);
    storeGlobalSetting ("enable3rdPartyPlugins", on);
}

void BrevoxaAudioProcessorEditor::storeGlobalSetting (const juce::String& name, bool on)
{
    // The one place in this group of methods that writes global_settings.xml; menu commands come
    // here too. The value becomes an attribute of the SETTINGS element under the given name.
    tellIfFailed ("Settings Not Saved",
                  SettingsWriter::setAttribute (
                      engine.getFolders().appData.getChildFile ("global_settings.xml"), "SETTINGS",
                      name, on));
}

void BrevoxaAudioProcessorEditor::tellIfFailed (const juce::String& title,
                                                const juce::Result& result)
{
    // The setting holds for this run either way: the notice says it will not last.
    if (result.failed())
        showNotice (title, result.getErrorMessage());
}

void BrevoxaAudioProcessorEditor::askSecretCode()
{
    // No code is kept or compared: every entry gets the same answer.
    Question::ask (
        "Spoolmar", "Enter secret code to unlock hidden features:", Icon::InfoIcon, dialogLook(),
        { { "Unlock", 1, returnKey }, { "Cancel", 0, escapeKey } },
        [] (int result, SafeAlertWindow&)
        {
            if (result == 1)
                Question::tell ("Spoolmar", "Invalid code.", Icon::WarningIcon);
        },
        [] (SafeAlertWindow& window) { window.addTextEditor ("secretCode", {}); });
}

void BrevoxaAudioProcessorEditor::openManual()
{
    // Slashes at the end are cut off first, so the joined address has exactly one before the page
    // name. Without an address or a launcher nothing happens.
    if (serviceAddress.isNotEmpty() && launchUrl != nullptr)
        launchUrl (juce::URL (serviceAddress.trimCharactersAtEnd ("/") + "/tamberlomanual.html"));
}

//==============================================================================
void BrevoxaAudioProcessorEditor::createGroupWithName()
{
    // The group is created before its name is asked for, so its number can be proposed as 'Group
    // 3' and its place is taken while the question is open. A cancel has to give it back.
    const auto group = engine.createGroup ({});

    // Group numbers start at 1, so anything lower means that no group was free.
    if (group < 1)
    {
        Question::tell ("Group Limit Reached", "You have reached the maximum of 12 track groups.",
                        Icon::InfoIcon);
        return;
    }

    Self self (this);
    Question::ask (
        "Create Group", "New Group created! Enter a name:", Icon::InfoIcon, nullptr,
        { { "Save", 1, returnKey }, { "Cancel", 0, escapeKey } },
        [self, group] (int result, SafeAlertWindow& window)
        {
            if (self == nullptr)
                return;

            // The reel changes with the answer: a cancelled group was never there.
            if (result == 1)
            {
                // The name is written before the console is refreshed, so the strips can already
                // show it.
                self->engine.setGroupName (group, Question::fieldText (window, "grpName"));
                self->engine.markReelChanged();
                self->refreshConsole();
                return;
            }

            // A cancelled group is free again; its name stays as it was.
            self->engine.getLanes().groupEnabled[(size_t) group].exchange (false);
        },
        [group] (SafeAlertWindow& window)
        { window.addTextEditor ("grpName", "Group " + juce::String (group)); });
}

void BrevoxaAudioProcessorEditor::askRenameGroups()
{
    // Both callbacks below need the form and must be copyable, which a unique_ptr alone is not.
    // The shared holder lets the answer delete the form at a moment of its choosing, while the
    // other callback may still hold its copy.
    auto form = std::make_shared<std::unique_ptr<GroupEditorComp>> (
        std::make_unique<GroupEditorComp> (engine));
    Self self (this);
    Question::ask (
        "Rename Groups", "Rename your active groups below:", Icon::InfoIcon, dialogLook(),
        { { "Save Names", 1, returnKey }, { "Cancel", 0, 0 } },
        [self, form] (int result, SafeAlertWindow&)
        {
            // The names are read out of the form here, so this has to happen before the reset
            // below. Cancel skips it and leaves the groups untouched.
            if (self != nullptr && result == 1 && *form != nullptr)
            {
                (*form)->applyNames (self->engine);
                self->engine.markReelChanged();
                self->refreshConsole();
            }

            // The form goes with the window's answer, before the window itself.
            form->reset();
        },
        [form] (SafeAlertWindow& window) { window.addCustomComponent (form->get()); });
}

//==============================================================================
namespace
{
// The panel is kept in no member: this id is how the editor finds it, so opening and closing must
// use the same one.
constexpr const char* importPanelId = "import_panel";
} // namespace

void BrevoxaAudioProcessorEditor::openImportPanel (const juce::StringArray& paths)
{
    // A panel still open is removed first, so at most one child carries the id and findChildWithID
    // cannot return an older one.
    closeImportPanel();

    juce::Array<juce::File> files;
    for (const auto& path : paths)
        files.add (juce::File (path));

    // Closing waits for the next message: the panel's own buttons and the
    // import's end call it from inside the panel, or after the editor went.
    const juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);
    // Deleting the panel straight from its own button would destroy it while its code is still
    // running. A call that comes after the editor has gone finds a null pointer and does nothing.
    const auto closeLater = [self]
    {
        juce::MessageManager::callAsync (
            [self]
            {
                if (self != nullptr)
                    self->closeImportPanel();
            });
    };

    // The machine panel does not own its children, so this object lives until closeImportPanel
    // deletes it.
    auto* panel = new ImportPanel (engine, files, closeLater);
    panel->setComponentID (importPanelId);
    machinePanel.addAndMakeVisible (panel);
    placeOverlay (*panel);
    panel->toFront (true);
}

bool BrevoxaAudioProcessorEditor::closeImportPanel()
{
    auto* panel = machinePanel.findChildWithID (importPanelId);

    // The result tells the caller whether there was a panel to close; calling without one is
    // harmless.
    if (panel == nullptr)
        return false;

    // Taken out of the parent before it is deleted, so that no lookup by id can find it while it
    // is being destroyed.
    machinePanel.removeChildComponent (panel);
    delete panel;
    return true;
}

juce::Component* BrevoxaAudioProcessorEditor::getImportPanel() const
{
    // Null while no panel is open. The pointer should not be kept, because closing deletes the
    // panel.
    return machinePanel.findChildWithID (importPanelId);
}
