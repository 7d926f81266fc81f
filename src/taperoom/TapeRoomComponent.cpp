/*
 * Runs the library screen: it lists the reels, shows the selected one's details and starts the
 * work behind the buttons. refreshTapeList reads the disk into listing, and showRows filters and
 * sorts that into tapes, the array that the list, the painting and the selection index by row.
 * getSelectedTape turns the list's row into a reel; a changed selection leads to repaint and
 * resized, which show or hide the details and the reel buttons together. Loading and library
 * changes go out through functions the owner handed over.
 */
#include "TapeRoomComponent.h"

#include "engine/ProjectAddresses.h"
#include "look/MachineFonts.h"
#include "look/SafeAlertWindow.h"
#include "reels/ChosenReel.h"
#include "reels/TapeRoomFiles.h"

namespace
{
constexpr int rowHeight = 75;
constexpr int panelWidth = 320;
constexpr int infoLeft = 382; // the info area's left edge + 60
// Grey text reads at 5:1 on the panels, as white at half alpha does.
const juce::Colour sand (0xffd0c0b0), dimGrey (0xff8c8c8c);

juce::Colour white (juce::uint8 alpha)
{
    return juce::Colours::white.withAlpha (alpha);
}

constexpr auto left = juce::Justification::centredLeft;
} // namespace

// folders is kept as a reference, so the EngineFolders handed in must outlive the room.
TapeRoomComponent::TapeRoomComponent (const EngineFolders& folders, LibraryChanger changer,
                                      ReelFunction open, SaveFirst saveBefore,
                                      std::function<void()> unused)
    : location (folders), changeLibrary (std::move (changer)), onLoadTape (std::move (open)),
      onSaveIfOpen (std::move (saveBefore)), unusedFunction (std::move (unused))
{
    tapeList.setRowHeight (rowHeight);
    tapeList.setModel (this);
    tapeList.setLookAndFeel (&look);
    addAndMakeVisible (tapeList);

    const juce::Colour black (0xff000000), whiteText (0xffffffff);
    constexpr juce::uint32 transparent = 0x00000000;
    setUpButton (newButton, ConsoleBrowserLook::lightAccent, black, [this] { doNew(); });
    setUpButton (openButton, transparent, whiteText, [this] { doOpen(); });

    searchBox.setMultiLine (false);
    searchBox.setTextToShowWhenEmpty ("Search tapes...", dimGrey);
    searchBox.setLookAndFeel (&look);
    // Typing filters the last read without touching the disk, unlike a change of sort order, which
    // reads the library again.
    searchBox.onTextChange = [this] { showRows(); };
    addAndMakeVisible (searchBox);

    sortBox.addItem ("Sort by: Recent", 1);
    sortBox.addItem ("Sort by: Name", 2);
    sortBox.setSelectedId (1, juce::dontSendNotification);
    sortBox.setLookAndFeel (&look);
    sortBox.onChange = [this] { refreshTapeList(); };
    addAndMakeVisible (sortBox);

    setUpButton (loadButton, ConsoleBrowserLook::lightAccent, black,
                 [this] { loadSelectedTape(); });
    setUpButton (renameButton, transparent, whiteText, [this] { doRename(); });
    setUpButton (duplicateButton, transparent, whiteText, [this] { doDuplicate(); });
    setUpButton (backupButton, transparent, whiteText, [this] { doBackup(); });
    setUpButton (deleteButton, ConsoleBrowserLook::redAccent, whiteText, [this] { doDelete(); });
    setUpButton (changeLibraryButton, transparent, whiteText, [this] { doChangeLibrary(); });

    // Lies over the location text, so that a click on the path opens the folder.
    locationButton.setLookAndFeel (&look);
    // Alpha zero makes the button invisible yet still clickable, which setVisible (false) would
    // not.
    locationButton.setAlpha (0.0f);
    locationButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    locationButton.onClick = [this] { revealSelectedFolder(); };
    addAndMakeVisible (locationButton);

    setUpButton (updateButton, ConsoleBrowserLook::lightAccent, black,
                 []
                 {
                     // No service configured: the button leads nowhere.
                     const auto service = ProjectAddresses::current().serviceUrl;
                     if (service.isNotEmpty())
                         juce::URL (service + "/beta").launchInDefaultBrowser();
                 });
    updateButton.setVisible (false);

    // Its paint covers every pixel: what lies beneath (the editor's wall) is
    // never drawn while it shows.
    setOpaque (true);
    // setSize runs resized while tapes is still empty, so the reel buttons start hidden until a
    // row is selected.
    setSize (1000, 700);
    refreshTapeList();
}

TapeRoomComponent::~TapeRoomComponent()
{
    // Goes first, so that a pending chooser can no longer call into a room being taken apart.
    chooser.reset();

    // A dialog that has already been deleted left a null SafePointer, and deleting null does
    // nothing.
    for (auto& window : openWindows)
        delete window.getComponent();

    tapeList.setModel (nullptr);

    // look is a member and the children refer to it, so they let go before it is destroyed.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void TapeRoomComponent::setUpButton (juce::TextButton& button, juce::uint32 background,
                                     juce::Colour caption, std::function<void()> click)
{
    // The room's keys act on a click and are never lit: on reads as off.
    for (const auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId })
        button.setColour (id, juce::Colour (background));

    for (const auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        button.setColour (id, caption);
    button.setLookAndFeel (&look);
    button.onClick = std::move (click);
    addAndMakeVisible (button);
}

void TapeRoomComponent::refreshTapeList()
{
    listing.read (location.library);
    showRows();
}

void TapeRoomComponent::showRows (const juce::String& reelToSelect)
{
    using Order = TapeListing::Order;

    // The selection follows its reel, not its row: a row number would hand the
    // reel buttons (DELETE TAPE among them) to whichever reel moved into it.
    const auto* selected = getSelectedTape();
    // keep holds a copy of the name, because selected points into tapes, which is replaced below.
    const auto keep = reelToSelect.isNotEmpty() ? reelToSelect
                      : selected != nullptr     ? selected->name
                                                : juce::String();
    // Taken before updateContent, which may drop the selection.
    const auto oldRow = tapeList.getSelectedRow();

    tapes = listing.rows (searchBox.getText(),
                          sortBox.getSelectedId() == 2 ? Order::name : Order::recent);

    // A selection past the new end is dropped here, which hides the reel buttons.
    tapeList.updateContent();

    if (keep.isNotEmpty() && ! tapes.isEmpty())
    {
        // With A, B, C listed and B on row 1, deleting B leaves no match, and jmin (1, 1) selects
        // C. Deleting C from row 2 gives jmin (2, 1) and selects B. Without an earlier selection
        // oldRow is -1, so nothing gets selected.
        auto row = rowNamed (keep);

        // A reel that went (deleted, filtered out) hands the selection to the
        // neighbour that took its place.
        if (row < 0)
            row = juce::jmin (oldRow, tapes.size() - 1);

        if (row >= 0 && row != tapeList.getSelectedRow())
            tapeList.selectRow (row);
    }

    // When another reel moves into the selected row, the row number stays the same and no
    // selection change is reported, so the details must be redrawn from here.
    repaint();
}

// An exact, case-sensitive match among the rows shown; a reel hidden by the search text gives -1.
int TapeRoomComponent::rowNamed (const juce::String& name) const
{
    for (int row = 0; row < tapes.size(); ++row)
        if (tapes.getReference (row).name == name)
            return row;

    return -1;
}

juce::StringArray TapeRoomComponent::getListedReels() const
{
    juce::StringArray names;
    for (const auto& t : tapes)
        names.add (t.name);
    return names;
}

// The pointer leads into tapes, so it must not be kept across showRows. The range check covers -1,
// the list's value for no selection, and a row past the end.
const TapeInfo* TapeRoomComponent::getSelectedTape() const
{
    const auto row = tapeList.getSelectedRow();
    return juce::isPositiveAndBelow (row, tapes.size()) ? &tapes.getReference (row) : nullptr;
}

void TapeRoomComponent::selectRowNamed (const juce::String& name)
{
    if (const auto row = rowNamed (name); row >= 0)
        tapeList.selectRow (row);
}

void TapeRoomComponent::selectAndLoadTape (const juce::String& name)
{
    refreshTapeList();

    // The load sits inside this test so that an unlisted name cannot load the reel selected
    // before.
    if (const auto row = rowNamed (name); row >= 0)
    {
        tapeList.selectRow (row);
        loadSelectedTape();
    }
}

void TapeRoomComponent::loadSelectedTape()
{
    if (const auto* selected = getSelectedTape(); selected != nullptr && onLoadTape != nullptr)
        onLoadTape (selected->name);
}

void TapeRoomComponent::revealSelectedFolder()
{
    // The desktop's opener (xdg-open) shows the folder itself.
    if (const auto* selected = getSelectedTape();
        selected != nullptr && selected->folder.isDirectory())
        selected->folder.startAsProcess();
}

void TapeRoomComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // row serves only as a check that the click hit a reel; the load follows the selection, which
    // the list has already moved there on the click.
    if (juce::isPositiveAndBelow (row, tapes.size()))
        loadSelectedTape();
}

// resized is called for its visibility pass: a first selection has to bring up the reel buttons,
// and losing it has to hide them.
void TapeRoomComponent::selectedRowsChanged (int)
{
    repaint();
    resized();
}

bool TapeRoomComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (path.endsWithIgnoreCase (".reel") || path.endsWithIgnoreCase (".zip"))
            return true;

    return false;
}

void TapeRoomComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Each path is judged alone, so one that cannot be opened brings up a notice and the loop goes
    // on. The missing-audio test comes before the pointer test, so a reel that lacks audio is
    // reported and not loaded.
    for (const auto& path : files)
    {
        // juce::File expects an absolute path, so other paths are passed over before one is made.
        if (! juce::File::isAbsolutePath (path))
            continue;

        const juce::File file (path);

        if (! TapeRoomFiles::hasReelExtension (file))
            continue;

        // Read as OPEN... reads a chosen path, with the same words for one that opens nothing.
        const auto what = ChosenReel::of (file, location.library);
        using Kind = ChosenReel::Kind;

        // A dropped backup is imported and listed, not loaded.
        if (what.kind == Kind::archive)
            importBackup (file, false);
        else if (what.kind == Kind::none)
            showNotice (ChosenReel::cannotOpenTitle, what.problem);
        else if (what.needsMissingAudioNotice())
            showNotice (ChosenReel::missingAudioTitle, what.missingAudioMessage());
        else if (what.kind == Kind::pointer)
            selectAndLoadTape (what.reelName);
    }

    refreshTapeList();
}

void TapeRoomComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                          bool selected)
{
    if (! juce::isPositiveAndBelow (row, tapes.size()))
        return;

    const auto& t = tapes.getReference (row);

    if (selected)
    {
        g.fillAll (juce::Colour (0xff2a2a2a));
        g.setColour (sand);
        g.fillRect (0, 0, 3, height);
    }
    else
    {
        g.setColour (white (0x0a));
        g.fillRect (20, height - 1, width - 40, 1);
    }

    // Margins of 25 at the sides and 15 above and below: in a row 320 by 75, f is 270 and h is 45,
    // of which the name takes 24 and the details 21. jmax and jmin keep the sizes from going
    // negative in a smaller row.
    const auto f = juce::jmax (0, width - 50), h = juce::jmax (0, height - 30);
    const auto n = juce::jmin (24, h);

    g.setColour (selected ? juce::Colours::white : white (0xcc));
    g.setFont (MachineFonts::caption (16.0f));
    g.drawText (t.name, 25, 15, f, n, left, true);

    const auto details = t.lengthText + "  |  " + t.tracksText + "  |  " + t.rateText;
    const auto detailsFont = MachineFonts::caption (12.0f);
    // Traced at width 320: d is 240; details 150 pixels wide make used 162 and leave the date 108,
    // while details of 228 or more leave it 30.
    const auto d = juce::jmin (f, 240);
    g.setColour (selected ? sand : dimGrey);
    g.setFont (detailsFont);
    g.drawText (details, 25, 15 + n, d, h - n, left, true);

    // The date takes what the details leave of the row (a 240-pixel column
    // would leave it 30 pixels, never enough for a date), squeezed a little
    // before it is shortened.
    const auto used =
        juce::jmin (d, (int) std::ceil (detailsFont.getStringWidthFloat (details)) + 12);
    g.setColour (white (selected ? 0x99 : 0x80));
    g.setFont (MachineFonts::caption (11.0f, false));
    g.drawFittedText (t.dateText, 25 + used, 15 + n, f - used, h - n,
                      juce::Justification::centredRight, 1, 0.8f);
}

void TapeRoomComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();

    g.setColour (juce::Colour (0xff1e1e1e));
    g.fillRect (panelWidth, 0, w - panelWidth, h);
    g.setColour (juce::Colour (0xff181818));
    g.fillRect (0, 0, panelWidth, h);

    if (h > 0)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.fillRect (panelWidth, 0, 1, h);
        g.setColour (white (0x0a));
        g.fillRect (panelWidth + 1, 0, 1, h);
    }

    g.setColour (white (0xe6));
    g.setFont (MachineFonts::caption (16.0f));
    g.drawText ("PROJECT ARCHIVE", 25, 25, 270, 30, left, false);

    const juce::Rectangle<int> info (panelWidth + 2, 0, w - panelWidth - 2, h);

    // A reel as a watermark, overhanging the right edge.
    const auto u = 0.9f * (float) h;
    // At 1000 by 700, u is 630 and the circle runs from x 716.5 to 1346.5, so a little over half
    // lies beyond the edge and is clipped. The inner ring is half as wide around the same centre.
    const auto reelLeft = (float) w - 0.45f * u, reelTop = (float) (h / 2) - 0.5f * u;
    g.setColour (white (0x04));
    g.drawEllipse (reelLeft, reelTop, u, u, 12.0f);
    g.drawEllipse (reelLeft + u / 4.0f, reelTop + u / 4.0f, u / 2.0f, u / 2.0f, 4.0f);

    const auto* t = getSelectedTape();

    if (t == nullptr)
    {
        g.setColour (white (0x80));
        g.setFont (MachineFonts::caption (20.0f, false));
        g.drawText ("SELECT A TAPE", info, juce::Justification::centred, false);
        return;
    }

    const auto aw = info.getWidth();
    g.setColour (juce::Colours::white);
    g.setFont (MachineFonts::caption (42.0f));
    g.drawText (t->name, infoLeft, 70, aw - 120, 60, left, true);

    g.setColour (white (0x0d));
    g.fillRect (infoLeft, 140, aw - 120, 1);

    const auto label = [&g] (const juce::String& text, int y)
    {
        g.setColour (white (0x80));
        g.setFont (MachineFonts::caption (11.0f));
        g.drawText (text, infoLeft, y, 100, 20, left, true);
    };

    const auto row = [&] (const juce::String& name, const juce::String& value, int y)
    {
        label (name, y);
        g.setColour (white (0xe6));
        g.setFont (MachineFonts::caption (14.0f, false));
        g.drawText (value, infoLeft + 110, y - 1, aw - 200, 20, left, true);
    };

    row ("FORMAT", t->lengthText + "   |   " + t->tracksText + "   |   " + t->rateText, 180);
    row ("MODIFIED", t->dateText, 225);
    row ("SIZE", t->sizeText, 270);
    row ("RAM USAGE", t->ramText, 315);

    label ("LOCATION", 360);
    g.setColour (sand);
    g.setFont (MachineFonts::caption (12.0f, false));
    g.drawText (t->folder.getFullPathName(), infoLeft + 110, 360, aw - 250, 20, left, true);
}

void TapeRoomComponent::resized()
{
    const auto w = getWidth(), h = getHeight();

    newButton.setBounds (25, 75, 270, 42);
    searchBox.setBounds (25, 135, 270, 28);
    sortBox.setBounds (25, 173, 180, 28);
    // Reads sortBox's right edge, so sortBox is placed first: 205 + 10 + 80 = 295, in line with
    // the right end of the 270-wide controls.
    openButton.setBounds (sortBox.getRight() + 10, 173, 80, 28);
    tapeList.setBounds (0, 218, panelWidth, h - 278);
    changeLibraryButton.setBounds (25, h - 40, 270, 28);
    updateButton.setBounds (w - 170, 20, 150, 30);

    const auto selected = getSelectedTape() != nullptr;

    for (auto* b : { &loadButton, &renameButton, &duplicateButton, &backupButton, &deleteButton,
                     &locationButton })
        b->setVisible (selected);

    if (! selected)
        return;

    // 492 is infoLeft + 110, and 360 is the line where paint draws the path; the two places must
    // move together. At width 1000 the button reaches 950 and the text 920.
    locationButton.setBounds (492, 360, w - 542, 20);
    loadButton.setBounds (infoLeft, 390, 180, 36);
    // RENAME ends at 667, and the two buttons after it need 10 + 100 + 10 + 100 = 220. So a room
    // 887 wide keeps one row, while 880 leaves 213 and starts a second at y 436.
    renameButton.setBounds (loadButton.getRight() + 15, 390, 90, 36);

    // Less than 220 pixels right of RENAME: the next two go to a second row.
    if (w - renameButton.getRight() < 220)
        duplicateButton.setBounds (infoLeft, 436, 100, 36);
    else
        duplicateButton.setBounds (renameButton.getRight() + 10, 390, 100, 36);

    // Takes its row from DUPLICATE, so the pair wraps together.
    backupButton.setBounds (duplicateButton.getRight() + 10, duplicateButton.getY(), 100, 36);
    deleteButton.setBounds (w - 140, h - 76, 100, 36);
}
