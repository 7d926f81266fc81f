#pragma once

#include "PluginListRow.h"
#include "PluginManagerApplyCallback.h"
#include "look/ToolWindow.h"
#include "plugins/PluginManagerList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class EngineJob;
class PluginCatalogue;

/** "Plugin Manager": every plug-in the application knows and every plug-in
    file found on disk that it does not, each with a tick; "Apply Changes"
    removes the unticked known ones and scans the ticked new ones. It also
    holds the two custom plug-in folders, the restriction to them, the disk
    search ("Scan Folders") and "Rescan Failed".

    Made with `new`; it shows itself and deletes itself when closed (the close
    button, Escape) and after an apply. Only the rows in view exist as
    components, so a keystroke in the search costs the same for twenty
    plug-ins as for thousands. Message thread. */
class PluginManagerWindow : public ToolWindow
{
public:
    using ApplyAction =
        std::function<void (const juce::StringArray& toScan, const juce::StringArray& toRemove)>;

    static constexpr int defaultWidth = 800;
    static constexpr int defaultHeight = 650;

    /** Where each control sits in a content area of the given size. */
    struct Layout
    {
        juce::Rectangle<int> search, unscannedOnly, selectAll, deselectAll, list;
        juce::Rectangle<int> customOnly, clearFolders;
        juce::Rectangle<int> folder1, folder2, rescanFailed, scanFolders, apply;
        juce::Rectangle<int> note;
    };
    static Layout layoutFor (int width, int height);

    /** The note's colour reads on the new look's ground. */
    void lookAndFeelChanged() override;

    /** A folder button's text: the folder's last path component, else
        "+ VST Folder " and the index. */
    static juce::String folderButtonText (const juce::String& folder, int index);
    /** The full path and "\nRight-click to clear.", else "Click to set custom VST folder". */
    static juce::String folderButtonTooltip (const juce::String& folder);

    static const juce::String noteText;

    /** Opens the manager on the catalogue's known list with the apply action. */
    PluginManagerWindow (PluginCatalogue& catalogue, ApplyAction onApply);
    ~PluginManagerWindow() override;

    /** The manager with PluginManagerApplyCallback on the same catalogue. */
    static PluginManagerWindow* open (PluginCatalogue& catalogue,
                                      PluginManagerApplyCallback::Notice notice);

    /** Sorts, filters by the search and "Unscanned Only", rebuilds the rows. */
    void refreshFilter();
    /** Rows and shown indices anew from the entries as they stand. */
    void rebuildRows();
    /** Ticks the entry's row; with Shift, the shown range from the last click. */
    void rowClicked (int entryIndex, const juce::ModifierKeys& mods);
    /** "Apply Changes": asks first unless nothing changed. */
    void applyChanges();
    /** "Rescan Failed": unblocks everything, then searches the disk. */
    void rescanFailed();

    /** A click on folder button 1 or 2: the right button clears the folder,
        any other opens the folder dialog. */
    void folderButtonClicked (int index, const juce::ModifierKeys& mods);
    /** The folder dialog's end: an existing folder is stored; else nothing. */
    void folderChosen (int index, const juce::File& result);
    void useCustomFoldersOnlyClicked();
    void clearCustomFolders();
    /** "Scan Folders": the modal "Searching..." alert over a one-shot search thread. */
    void searchDiskForPlugins();

    const PluginManagerList::Entries& getEntries() const noexcept { return entries; }
    const std::vector<int>& getVisibleEntryIndices() const noexcept { return visibleEntryIndices; }
    /** The row components that exist: those in view. */
    int getNumRows() const noexcept { return rows.size(); }
    PluginListRow* getRow (int i) const noexcept { return rows[i]; }
    juce::Viewport& getListViewport() noexcept;
    juce::TextEditor& getSearchField() noexcept { return searchField; }
    juce::Button* getButton (const juce::String& text) noexcept;
    juce::Label& getNoteLabel() noexcept { return noteLabel; }

private:
    /** The window's content: lays the controls out when resized. */
    class Content : public juce::Component
    {
    public:
        explicit Content (PluginManagerWindow& w) : owner (w) {}
        void resized() override { owner.layOut(); }
        /** Opaque, so that a picture of the content shows what the window shows. */
        void paint (juce::Graphics& g) override { g.fillAll (owner.getBackgroundColour()); }

    private:
        PluginManagerWindow& owner;
    };

    /** The list's viewport: a scroll brings the rows now in view. */
    class ListViewport : public juce::Viewport
    {
    public:
        explicit ListViewport (PluginManagerWindow& w) : owner (w) {}
        void visibleAreaChanged (const juce::Rectangle<int>&) override { owner.updateRowsInView(); }

    private:
        PluginManagerWindow& owner;
    };

    /** A folder button hands on the modifiers of its click, right button included. */
    class FolderButton : public juce::TextButton
    {
    public:
        std::function<void (const juce::ModifierKeys&)> onClickWithMods;
        void clicked (const juce::ModifierKeys& mods) override
        {
            if (onClickWithMods != nullptr)
                onClickWithMods (mods);
        }
    };

    void layOut();
    void updateRowsInView();
    void setupFolderButton (FolderButton& button, const juce::String& folder, int index);
    void showFolder (int index, const juce::String& folder);
    void searchFinished (const std::vector<PluginManagerEntry>& found);
    /** Lets go of the last search's thread without waiting for it. */
    void leaveSearch();
    void tellIfFailed (const juce::Result& saved);

    PluginCatalogue& catalogue;
    PluginManagerList::Entries entries;
    std::vector<int> visibleEntryIndices;
    int lastClickedIndex = -1;

    std::unique_ptr<Content> content;
    juce::Label noteLabel;
    juce::TextEditor searchField;
    juce::TextButton unscannedOnly{ "Unscanned Only" }, selectAll{ "Select All" },
        deselectAll{ "Deselect All" }, customOnly{ "Use Custom VST Folders Only" },
        clearFolders{ "Clear Folders" }, rescanFailedButton{ "Rescan Failed" },
        scanFolders{ "Scan Folders" }, apply{ "Apply Changes" };
    std::unique_ptr<FolderButton> folder1, folder2;
    std::unique_ptr<juce::FileChooser> folderChooser;
    std::unique_ptr<ListViewport> viewport;
    juce::Component listBody;
    juce::OwnedArray<PluginListRow> rows;
    juce::Component::SafePointer<juce::AlertWindow> searchAlert;
    std::unique_ptr<EngineJob> searchJob;
    ApplyAction onApply;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginManagerWindow)
};
