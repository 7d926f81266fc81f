/*
 * Keeps the two custom folders in step between the catalogue, its saved settings and the folder
 * buttons, and runs the disk search on a thread of its own. A changed folder goes into the
 * catalogue first, is saved next and appears on its button last. The search works from a snapshot
 * and posts its result to the message thread, where it replaces the unscanned entries and
 * refreshes the list. The folder dialog and the search both end after the call that began them, so
 * they reach the window through a SafePointer.
 */
#include "PluginManagerWindow.h"

#include "engine/EngineJob.h"
#include "look/ModalQueue.h"
#include "look/SafeAlertWindow.h"
#include "plugins/PluginCatalogue.h"
#include "plugins/UnscannedPluginFiles.h"

namespace
{
const char* const emptyFolderTooltip = "Click to set custom VST folder";
} // namespace

juce::String PluginManagerWindow::folderButtonText (const juce::String& folder, int index)
{
    if (folder.isEmpty())
        return "+ VST Folder " + juce::String (index);

    // When the separator is absent, fromLastOccurrenceOf returns the whole string, so the two
    // passes handle either style: "/home/a/Synths" is cut by the first, "C:\VST\Synths" passes it
    // unchanged and is cut by the second, and both give "Synths".
    return folder.fromLastOccurrenceOf ("/", false, false)
        .fromLastOccurrenceOf ("\\", false, false);
}

juce::String PluginManagerWindow::folderButtonTooltip (const juce::String& folder)
{
    return folder.isEmpty() ? juce::String (emptyFolderTooltip)
                            : folder + "\nRight-click to clear.";
}

// Dereferences content at the end, so the content component must exist before this is called.
void PluginManagerWindow::setupFolderButton (FolderButton& button, const juce::String& folder,
                                             int index)
{
    button.setButtonText (folderButtonText (folder, index));
    button.setTooltip (folderButtonTooltip (folder));
    button.onClickWithMods = [this, index] (const juce::ModifierKeys& mods)
    { folderButtonClicked (index, mods); };
    content->addAndMakeVisible (button);
}

void PluginManagerWindow::showFolder (int index, const juce::String& folder)
{
    // Any index other than 1 means the second folder, and both buttons must already have been
    // made.
    auto& button = index == 1 ? *folder1 : *folder2;
    button.setButtonText (folderButtonText (folder, index));
    button.setTooltip (folderButtonTooltip (folder));
}

void PluginManagerWindow::folderButtonClicked (int index, const juce::ModifierKeys& mods)
{
    if (mods.isRightButtonDown())
    {
        // An empty string stands for "no folder", which turns the button's text back into "+ VST
        // Folder 1" or "+ VST Folder 2".
        catalogue.setCustomFolder (index, {});
        tellIfFailed (catalogue.saveCustomPluginFolders());
        showFolder (index, {});
        return;
    }

    // The chooser is a member because launchAsync returns at once, and destroying the chooser
    // would take its dialog away before an answer came.
    folderChooser = std::make_unique<juce::FileChooser> (
        "Select Custom VST Folder", juce::File::getSpecialLocation (juce::File::userHomeDirectory),
        juce::String(), true);

    folderChooser->launchAsync (juce::FileBrowserComponent::openMode
                                    | juce::FileBrowserComponent::canSelectDirectories,
                                [self = juce::Component::SafePointer<PluginManagerWindow> (this),
                                 index] (const juce::FileChooser& chooser)
                                {
                                    if (auto* window = self.getComponent())
                                        window->folderChosen (index, chooser.getResult());
                                });
}

void PluginManagerWindow::folderChosen (int index, const juce::File& result)
{
    // A cancelled dialog yields a default File. The directory test also turns away a folder that
    // has vanished meanwhile, and in both cases the earlier folder stays as it was.
    if (result == juce::File() || ! result.isDirectory())
        return;

    catalogue.setCustomFolder (index, result.getFullPathName());
    tellIfFailed (catalogue.saveCustomPluginFolders());
    showFolder (index, result.getFullPathName());
}

void PluginManagerWindow::useCustomFoldersOnlyClicked()
{
    catalogue.useCustomFoldersOnly = customOnly.getToggleState();
    // Each save reports its own failure, so the second is still tried when the first one fails.
    tellIfFailed (catalogue.saveCustomPluginFolders());
    tellIfFailed (catalogue.saveUseCustomFoldersOnly());
}

void PluginManagerWindow::clearCustomFolders()
{
    catalogue.setCustomFolder (1, {});
    catalogue.setCustomFolder (2, {});
    catalogue.useCustomFoldersOnly = false;
    // Set without notification, so that the change does not count as a click on the button; both
    // settings are saved just below.
    customOnly.setToggleState (false, juce::dontSendNotification);

    tellIfFailed (catalogue.saveCustomPluginFolders());
    tellIfFailed (catalogue.saveUseCustomFoldersOnly());
    showFolder (1, {});
    showFolder (2, {});
}

void PluginManagerWindow::searchDiskForPlugins()
{
    // A value outside 0 to 1 makes the progress bar show activity without a percentage. The bar
    // keeps a reference to this double, so the job and then its callback share ownership, which
    // keeps it alive until the alert is deleted.
    auto progress = std::make_shared<double> (-1.0);
    auto* alert = new SafeAlertWindow ("Searching...", {}, juce::MessageBoxIconType::NoIcon);
    alert->getProperties().set ("bodyText",
                                "Looking for new plugins on disk.\n\nThis may take a moment...");
    alert->addProgressBarComponent (*progress);
    ModalQueue::showProgress (*alert);
    searchAlert = alert;

    // Everything the search needs is copied here: the thread never reads the
    // catalogue, which the engine may take with it before the search ends.
    // The project's own thread start: the framework's one-shot launch deletes
    // its thread object while the start may still hold that object's lock.
    leaveSearch();
    searchJob = std::make_unique<EngineJob> (
        [self = juce::Component::SafePointer<PluginManagerWindow> (this),
         safeAlert = juce::Component::SafePointer<juce::AlertWindow> (alert), progress,
         snapshot =
             UnscannedPluginFiles::snapshot (catalogue)] (const EngineJob::ShouldStop&) mutable
        {
            auto found = UnscannedPluginFiles::findUnscannedPluginFiles (snapshot);

            // Components belong to the message thread, so the thread only hands over its result
            // here. The lambda is mutable so that its captures can be moved on instead of copied.
            juce::MessageManager::callAsync (
                [self = std::move (self), safeAlert = std::move (safeAlert),
                 progress = std::move (progress), found = std::move (found)]
                {
                    // The alert is closed before the window is looked at, and does not depend on
                    // it: a modal alert left behind by a closed window would go on blocking input.
                    if (auto* a = safeAlert.getComponent())
                    {
                        a->exitModalState (0);
                        delete a;
                    }

                    if (auto* window = self.getComponent())
                        window->searchFinished (found);
                });
        });
}

void PluginManagerWindow::leaveSearch()
{
    // A search that has ended is joined; one still running holds only its
    // copies and may finish alone, its result reaching no window that went.
    if (searchJob != nullptr)
        searchJob->stopAndWait (0);

    searchJob.reset();
}

// The shown indices are positions in entries, so the filter must run again straight after the
// entries are replaced, before a row or click uses an old index.
void PluginManagerWindow::searchFinished (const std::vector<PluginManagerEntry>& found)
{
    PluginManagerList::replaceUnscanned (entries, found);
    refreshFilter();
}
