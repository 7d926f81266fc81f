#pragma once

#include "WindowFocus.h"

#include "editor/BrevoxaAudioProcessorEditor.h"

#include <gtest/gtest.h>

/** The import chooser as the machine opens it, held open on a folder of the
    test's. Message thread. */
namespace ImportChooser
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

/** The chooser on the desktop; nullptr while none is open. */
inline juce::FileChooserDialogBox* shown()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)))
            return box;

    return nullptr;
}

struct Opened
{
    juce::FileChooserDialogBox* box = nullptr;
    juce::FileBrowserComponent* browser = nullptr;
    juce::FileListComponent* list = nullptr;
};

/** Opens the editor's import chooser at `size`, shows `folder`, waits until
    the folder has been read and selects `chosen` rows. On a failure (added
    to the test) the members found so far and nullptr for the rest. */
inline Opened open (BrevoxaAudioProcessorEditor& editor, const juce::File& folder,
                    juce::Point<int> size, juce::Range<int> chosen)
{
    Opened opened;
    editor.askImportAudio();

    if (! runMessageLoopUntil ([] { return shown() != nullptr; }))
    {
        ADD_FAILURE() << "no chooser opened";
        return opened;
    }

    opened.box = shown();
    auto* browser = findChild<juce::FileBrowserComponent> (*opened.box);
    auto* list = browser != nullptr
                     ? dynamic_cast<juce::FileListComponent*> (browser->getDisplayComponent())
                     : nullptr;

    if (list == nullptr)
    {
        ADD_FAILURE() << "the chooser shows no file list";
        return opened;
    }

    opened.box->setSize (size.x, size.y);
    browser->setRoot (folder);

    // The folder is read on a thread of the browser's.
    const auto files = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
    auto& rows = *static_cast<juce::ListBox*> (list)->getModel();

    if (! runMessageLoopUntil (
            [&rows, list, files] {
                return rows.getNumRows() == files && ! list->directoryContentsList.isStillLoading();
            }))
    {
        ADD_FAILURE() << "the chooser lists " << rows.getNumRows() << " of " << files << " files";
        return opened;
    }

    // The list drops its selection on the first change it hears of the new
    // folder: heard now, the selection below stays.
    list->directoryContentsList.dispatchPendingMessages();
    list->updateContent();
    list->selectRangeOfRows (chosen.getStart(), chosen.getEnd() - 1);

    if (! runMessageLoopUntil ([list, chosen]
                               { return list->getNumSelectedRows() == chosen.getLength(); }))
    {
        ADD_FAILURE() << list->getNumSelectedRows() << " rows chosen, not " << chosen.getLength();
        return opened;
    }

    opened.browser = browser;
    opened.list = list;
    return opened;
}

/** Closes the chooser as its Cancel does; true once it has left the desktop. */
inline bool close (juce::FileChooserDialogBox& box)
{
    box.exitModalState (0);
    return runMessageLoopUntil ([] { return shown() == nullptr; });
}
} // namespace ImportChooser
