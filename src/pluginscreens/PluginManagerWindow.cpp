/*
 * Shows plug-ins as a searchable list with tick boxes and turns the ticks into files to scan and
 * plug-ins to remove. The shared state is `entries`, which PluginManagerList sorts, filters and
 * ticks; `visibleEntryIndices` holds the places in it that the list shows. Row components exist
 * only for the part in view and point into `entries`, so a change of its order or of the filter
 * must be followed by rebuildRows(). The ticks reach the catalogue only through applyChanges(),
 * which asks first if there is something to do, then calls onApply and closes the window.
 */
#include "PluginManagerWindow.h"

#include "engine/EngineJob.h"
#include "look/ColourContrast.h"
#include "look/ModalQueue.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "plugins/BlockedPluginsFile.h"
#include "plugins/PluginCatalogue.h"

namespace
{
// Cancel shares the 0 that JUCE gives for a modal window dismissed without a button, so neither
// applies anything.
constexpr int applyResult = 1, cancelResult = 0;

const char* const scanQuestion =
    "Tamberlo uses a secure background scanner to protect your session.\n\nIf a plugin is broken "
    "or crashes, it will timeout and be bypassed.\nNote: Some plugins require multiple scans to "
    "authorize. You can click 'Rescan Failed' to try them again later.\n\nDepending on the number "
    "of plugins, this may take a few minutes.";

/** The apply question, owning the spacer it shows. */
struct ConfirmAlert : SafeAlertWindow
{
    ConfirmAlert (const juce::String& title, const juce::String& message,
                  juce::Point<int> spacerSize)
        : SafeAlertWindow (title, message, juce::MessageBoxIconType::InfoIcon)
    {
        getProperties().set ("bodyText", message);
        spacer.setSize (spacerSize.x, spacerSize.y);
        addCustomComponent (&spacer);
    }

    // The alert keeps only a pointer to the spacer, so it is taken out before the member is
    // destroyed, which happens ahead of the base class.
    ~ConfirmAlert() override { removeCustomComponent (0); }

    juce::Component spacer;
};
} // namespace

const juce::String PluginManagerWindow::noteText =
    "Note: Finding plug-ins on disk may take a moment. Unscanned plug-ins show their file names "
    "until they are scanned.";

PluginManagerWindow::Layout PluginManagerWindow::layoutFor (int W, int H)
{
    // Negative sizes become an empty area. Each rectangle is cut to this area, so in a small
    // window a control shrinks or ends up empty and never reaches outside the content.
    const juce::Rectangle<int> area (0, 0, juce::jmax (0, W), juce::jmax (0, H));
    const auto cut = [&area] (juce::Rectangle<int> r) { return r.getIntersection (area); };
    const auto w = W - 20;
    Layout l;

    l.search = cut ({ 10, 10, juce::jmin (w, 300), 30 });
    l.unscannedOnly = cut ({ l.search.getRight() + 10, 10, 125, 30 });
    // The right-hand pair is placed from the right edge inwards: for W = 1000, "deselect" starts
    // at 900 and "select" at 815, which leaves a gap of 5.
    l.deselectAll = cut ({ W - 10 - 90, 10, 90, 30 });
    l.selectAll = cut ({ l.deselectAll.getX() - 5 - 80, 10, 80, 30 });

    // The lower part hangs from the bottom edge and the list takes what is left. For H = 600 the
    // folder row is at 480, the list runs from 50 to 475, the buttons start at 515 and the note at
    // 565.
    const auto folderY = H - 120;
    l.list = cut ({ 10, 50, w, juce::jmax (0, folderY - 5 - 50) });

    // 350 is the width of the centred pair: 210, a gap of 20, and 120.
    const auto pairX = 10 + (w - 350) / 2;
    l.customOnly = cut ({ pairX, folderY, 210, 25 });
    l.clearFolders = cut ({ pairX + 230, folderY, 120, 25 });

    // 710 is the five button widths, 670 in all, plus four gaps of 10. A change to a width below
    // needs this sum changed too, or the row is no longer centred. For W = 1000 the first button
    // starts at 145.
    auto x = 10 + (w - 710) / 2;
    const auto buttonY = H - 85;
    for (auto [r, width] : { std::pair{ &l.folder1, 150 },
                             { &l.folder2, 150 },
                             { &l.rescanFailed, 110 },
                             { &l.scanFolders, 140 },
                             { &l.apply, 120 } })
    {
        *r = cut ({ x, buttonY, width, 40 });
        x += width + 10;
    }

    l.note = cut ({ 10, H - 35, w, 20 });
    return l;
}

void PluginManagerWindow::lookAndFeelChanged()
{
    ToolWindow::lookAndFeelChanged();

    // Orange reads on a dark window only; on a light one a dark orange keeps 4.5:1.
    noteLabel.setColour (juce::Label::textColourId,
                         getBackgroundColour().getPerceivedBrightness() > 0.5f
                             ? juce::Colour (0xff8a4b00)
                             : juce::Colour (0xffffa500).withAlpha ((juce::uint8) 230));
}

PluginManagerWindow::PluginManagerWindow (PluginCatalogue& c, ApplyAction action)
    : ToolWindow ("Plugin Manager", looksWindowGround), catalogue (c), onApply (std::move (action))
{
    entries = PluginManagerList::fromKnownList (catalogue.knownPluginList);

    content = std::make_unique<Content> (*this);
    viewport = std::make_unique<ListViewport> (*this);

    // The hint grey as far as it reads on the field in the look in use.
    const auto fieldGround =
        findColour (juce::ResizableWindow::backgroundColourId)
            .overlaidWith (searchField.findColour (juce::TextEditor::backgroundColourId));
    searchField.setTextToShowWhenEmpty (
        "Search Plugins...",
        ColourContrast::nearestReadable (juce::Colour (0xff808080), { fieldGround },
                                         ColourContrast::readableSmallText));
    searchField.onTextChange = [this] { refreshFilter(); };
    // Escape in the search closes the window, as anywhere else in it.
    searchField.setEscapeAndReturnKeysConsumed (false);
    // The button flips its state before onClick runs, so refreshFilter() reads the new one.
    unscannedOnly.setClickingTogglesState (true);
    unscannedOnly.onClick = [this] { refreshFilter(); };
    selectAll.onClick = [this]
    {
        PluginManagerList::selectVisible (entries, true);
        // A repaint is enough, as the rows read the tick from the entries they point at.
        listBody.repaint();
    };
    deselectAll.onClick = [this]
    {
        PluginManagerList::selectVisible (entries, false);
        listBody.repaint();
    };

    viewport->setScrollBarsShown (true, false);
    // False keeps the viewport from deleting listBody, which is a member of this window.
    viewport->setViewedComponent (&listBody, false);

    customOnly.setClickingTogglesState (true);
    customOnly.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd35400));
    customOnly.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    customOnly.onClick = [this] { useCustomFoldersOnlyClicked(); };
    clearFolders.onClick = [this] { clearCustomFolders(); };
    rescanFailedButton.onClick = [this] { rescanFailed(); };
    scanFolders.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2980b9));
    scanFolders.onClick = [this] { searchDiskForPlugins(); };
    apply.setColour (juce::TextButton::buttonColourId, juce::Colours::green.darker (0.5f));
    apply.onClick = [this] { applyChanges(); };

    noteLabel.setText (noteText, juce::dontSendNotification);
    noteLabel.setJustificationType (juce::Justification::centred);
    // Gives the note its first colour, which would otherwise wait for the next change of look.
    lookAndFeelChanged();
    noteLabel.setFont (juce::Font ("sans-serif", 12.0f, juce::Font::italic));

    for (auto* child : std::initializer_list<juce::Component*>{
             &searchField, &unscannedOnly, &selectAll, &deselectAll, viewport.get(), &customOnly,
             &clearFolders, &rescanFailedButton, &scanFolders, &apply, &noteLabel })
        content->addAndMakeVisible (child);

    // Made before the content gets its size, because layOut() uses both pointers without a check.
    folder1 = std::make_unique<FolderButton>();
    folder2 = std::make_unique<FolderButton>();
    setupFolderButton (*folder1, catalogue.getCustomFolder (1), 1);
    setupFolderButton (*folder2, catalogue.getCustomFolder (2), 2);

    // Read from the catalogue first, then shown without a notification, which would run the click
    // handler as if the user had changed the setting.
    catalogue.readUseCustomFoldersOnly();
    customOnly.setToggleState (catalogue.useCustomFoldersOnly.load(), juce::dontSendNotification);

    content->setSize (defaultWidth, defaultHeight);
    setContentNonOwned (content.get(), true);
    rebuildRows();
    showOnTop (Sizing::resizable);
}

PluginManagerWindow::~PluginManagerWindow()
{
    // A search still running ends without its alert: nothing is left modal.
    delete searchAlert.getComponent();
    leaveSearch();
    // The order matters: the viewport lets go of listBody, then its child rows are deleted, and
    // the window drops the content before the unique_ptr destroys it.
    viewport->setViewedComponent (nullptr, false);
    rows.clear();
    clearContentComponent();
}

PluginManagerWindow* PluginManagerWindow::open (PluginCatalogue& c,
                                                PluginManagerApplyCallback::Notice notice)
{
    return new PluginManagerWindow (c, PluginManagerApplyCallback (c, notice));
}

juce::Viewport& PluginManagerWindow::getListViewport() noexcept
{
    return *viewport;
}

juce::Button* PluginManagerWindow::getButton (const juce::String& text) noexcept
{
    // Looks only at the content's direct children and needs the exact text; the first match wins.
    for (auto* child : content->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}

void PluginManagerWindow::layOut()
{
    const auto l = layoutFor (content->getWidth(), content->getHeight());
    searchField.setBounds (l.search);
    unscannedOnly.setBounds (l.unscannedOnly);
    selectAll.setBounds (l.selectAll);
    deselectAll.setBounds (l.deselectAll);
    viewport->setBounds (l.list);
    customOnly.setBounds (l.customOnly);
    clearFolders.setBounds (l.clearFolders);
    folder1->setBounds (l.folder1);
    folder2->setBounds (l.folder2);
    rescanFailedButton.setBounds (l.rescanFailed);
    scanFolders.setBounds (l.scanFolders);
    apply.setBounds (l.apply);
    noteLabel.setBounds (l.note);
    // Comes last because the row width and the number of rows in view depend on the viewport's new
    // bounds.
    rebuildRows();
}

void PluginManagerWindow::refreshFilter()
{
    // Sorting moves entries, so the indices and row pointers from before are out of date until
    // rebuildRows() has run.
    PluginManagerList::sort (entries);
    PluginManagerList::filter (entries, searchField.getText(), unscannedOnly.getToggleState());
    rebuildRows();
}

void PluginManagerWindow::rebuildRows()
{
    visibleEntryIndices = PluginManagerList::visibleIndices (entries);
    // Takes 4 pixels off the viewport's width, or uses 500 while the viewport has none yet. The
    // body is as tall as all visible entries together, so that the scroll bar is right although
    // few rows exist: 1000 entries give 28000 pixels.
    const auto width = viewport->getWidth() > 0 ? viewport->getWidth() - 4 : 500;
    listBody.setSize (width, (int) visibleEntryIndices.size() * PluginListRow::height);
    updateRowsInView();
    listBody.repaint();
}

void PluginManagerWindow::updateRowsInView()
{
    const auto view = viewport->getViewArea();
    const auto shown = (int) visibleEntryIndices.size();
    // `first` rounds down and `last`, which is exclusive, rounds up, so rows cut by an edge are
    // included. A view from y = 50 to 450 gives 50 / 28 = 1 and 477 / 28 = 17, that is rows 1 to
    // 16. The limits keep both within the list when it has become shorter than the scroll
    // position.
    const auto first = juce::jlimit (0, shown, view.getY() / PluginListRow::height);
    const auto last = juce::jlimit (
        first, shown, (view.getBottom() + PluginListRow::height - 1) / PluginListRow::height);

    // Existing rows are reused; only the difference in number is deleted here or created below.
    while (rows.size() > last - first)
        rows.removeLast();

    while (rows.size() < last - first)
    {
        auto* row = rows.add (new PluginListRow ([this] (int index, const juce::MouseEvent& e)
                                                 { rowClicked (index, e.mods); }));
        listBody.addAndMakeVisible (row);
    }

    for (int i = 0; i < rows.size(); ++i)
    {
        // first + i is a place in the filtered list, `index` the place in `entries`. If the filter
        // leaves entries 2, 5 and 9, place 1 shows entry 5 at y = 28, and a click on it reports 5.
        const auto index = visibleEntryIndices[(size_t) (first + i)];
        rows[i]->show (entries[(size_t) index], index);
        rows[i]->setBounds (0, (first + i) * PluginListRow::height, listBody.getWidth(),
                            PluginListRow::height);
    }
}

void PluginManagerWindow::rowClicked (int entryIndex, const juce::ModifierKeys& mods)
{
    // Before the first click there is no start for a range, so Shift then acts as a plain click.
    const auto range = mods.isShiftDown() && lastClickedIndex != -1;

    if (! PluginManagerList::click (entries, visibleEntryIndices, lastClickedIndex, entryIndex,
                                    range))
        return;

    // A range can change many rows, so the whole list is repainted; a plain click repaints just
    // the row of its entry.
    if (range)
    {
        listBody.repaint();
        return;
    }

    for (auto* row : rows)
        if (row->getEntryIndex() == entryIndex)
            row->repaint();
}

void PluginManagerWindow::applyChanges()
{
    const auto changes = PluginManagerList::changes (entries);

    // With nothing to scan or remove there is no question, but onApply still runs: with empty
    // lists PluginManagerApplyCallback saves the list.
    if (changes.toScan.isEmpty() && changes.toRemove.isEmpty())
    {
        if (onApply != nullptr)
            onApply ({}, {});
        closeButtonPressed();
        return;
    }

    // One new file is enough for the scanner's question, even if plug-ins are to be removed too.
    // With 0 to scan and 3 to remove, the text names the 3.
    const auto removeOnly = changes.toScan.isEmpty();
    const auto message = removeOnly
                             ? "You are about to remove " + juce::String (changes.toRemove.size())
                                   + " plugins from Tamberlo.\nAre you sure you want to "
                                     "do this?"
                             : juce::String (scanQuestion);

    auto* alert =
        new ConfirmAlert (removeOnly ? "Remove Plugins" : "Plugin Scanner", message,
                          removeOnly ? juce::Point<int> (10, 5) : juce::Point<int> (420, 30));
    alert->addButton (removeOnly ? "Remove" : "Start Scan", applyResult,
                      juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", cancelResult, juce::KeyPress (juce::KeyPress::escapeKey));

    // The answer comes later. The lambda copies `changes`, so what is applied is what was ticked
    // when the question was asked, and it holds the window through a SafePointer, as that may
    // close meanwhile.
    ModalQueue::show (
        *alert,
        juce::ModalCallbackFunction::create (
            [self = juce::Component::SafePointer<PluginManagerWindow> (this), changes] (int result)
            {
                auto* window = self.getComponent();
                if (result != applyResult || window == nullptr)
                    return;

                if (window->onApply != nullptr)
                    window->onApply (changes.toScan, changes.toRemove);
                // Closing comes after onApply, which is a member of the window being closed.
                window->closeButtonPressed();
            }),
        true);
}

void PluginManagerWindow::rescanFailed()
{
    // Failed plug-ins are remembered in two places, the blacklist in the known list and the
    // blocked file on disk; both are cleared before the new search.
    catalogue.knownPluginList.clearBlacklistedFiles();

    const auto blocked = catalogue.getAppDataFolder().getChildFile (BlockedPluginsFile::fileName);
    // A missing file is no failure. One that can't be deleted is reported, and the search goes
    // ahead all the same.
    if (blocked.existsAsFile() && ! blocked.deleteFile())
        Question::tell ("Rescan Failed", "Could not delete " + blocked.getFullPathName()
                                             + ": the plug-ins it lists stay blocked.");

    searchDiskForPlugins();
}

void PluginManagerWindow::tellIfFailed (const juce::Result& saved)
{
    // Says nothing on success; a failure is shown with the Result's own message.
    if (saved.failed())
        Question::tell ("Settings Not Saved", saved.getErrorMessage());
}
