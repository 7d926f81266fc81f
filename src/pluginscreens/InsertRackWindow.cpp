/*
 * Shows an engine's insert list as a fixed number of rows and lets the user add, bypass, open,
 * remove and reorder inserts. Painting uses shownRows, a copy of the slots' state that the timer
 * and the window's own edits refresh, while mouse and menu actions look at the live list. A row is
 * not a list index: shownIndices translates one into the other, and the engine is always given
 * list indices. Menus and plug-in loads answer later, so their callbacks hold a safe pointer to
 * the window and test it first.
 */
#include "InsertRackWindow.h"

#include "PluginEditorWindow.h"
#include "PluginManagerWindow.h"
#include "look/ColourContrast.h"
#include "look/ModernLookAndFeel.h"
#include "look/Question.h"
#include "look/SafeAlertWindow.h"
#include "panels/InternalEffectWindow.h"

namespace
{
// Menu ids: the slot menu's, and the insert windows' library menu's.
constexpr int bypassId = 1, openEditorId = 2, removeId = 3;
// Lies above firstPluginId, so libraryItemChosen has to test for it before it treats an id as a
// plug-in.
constexpr int managerId = 9999;
constexpr int firstEffectId = 10, lastEffectId = 16;
constexpr int firstPluginId = 1000;
// Shared by mouseDrag and mouseUp: up to 4 pixels of movement count as a click, more as a drag, so
// one gesture cannot be both.
constexpr int clickSlopPx = 4;
// Time after a slot menu's answer in which mouseUp opens no new one, so the click that ends a menu
// does not bring up the next.
constexpr juce::uint32 menuGuardMs = 250;

// A slot's tint: half red when bypassed, a faint green when active.
const juce::Colour bypassedFill (0x80ff0000), activeFill (0x3390ee90);
// The grey of a bypassed slot and of "+ Add Insert", where it reads.
constexpr juce::uint32 quietText = 0xff808080;

struct Theme
{
    juce::Colour background, text, rowFill, rowBorder;
    // The quiet grey, or the shade of it nearest to it that reads on its row.
    juce::Colour bypassedText, freeText;
};

Theme makeTheme (juce::Colour background, juce::Colour text, juce::Colour rowFill,
                 juce::Colour rowBorder)
{
    const juce::Colour quiet (quietText);
    // The bypass tint is half transparent, so its text is matched to the tint laid over the row,
    // while the free rows' text is matched to the bare row.
    return { background,
             text,
             rowFill,
             rowBorder,
             ColourContrast::nearestReadable (quiet, { rowFill.overlaidWith (bypassedFill) }),
             ColourContrast::nearestReadable (quiet, { rowFill }) };
}

Theme currentTheme()
{
    // Any other default look gives null here and gets the fixed dark colours at the end. With a
    // ModernLookAndFeel, a cBg lightness above 0.5 picks the light theme, otherwise its cChassis1
    // becomes the background.
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        if (flat->cBg.getLightness() > 0.5f)
            return makeTheme (juce::Colour (0xfff8f9fa), juce::Colours::black, juce::Colours::white,
                              juce::Colour (0xffbdc3c7));

        return makeTheme (flat->cChassis1, juce::Colours::white, juce::Colour (0xff1a1a1a),
                          juce::Colour (0xff444444));
    }

    return makeTheme (juce::Colour (0xff222222), juce::Colours::white, juce::Colour (0xff151515),
                      juce::Colour (0xff808080));
}
} // namespace

// Reads no slots and starts no timer; start() does that and must follow construction.
InsertRackWindow::InsertRackWindow (BrevoxaAudioProcessor& e, const juce::String& title, int code,
                                    PluginLibraryMenu::Variant v, const char* description)
    : ToolWindow (title, looksWindowGround), engine (e), listCode (code), variant (v),
      dragDescription (description)
{
    setSize (windowWidth, windowHeight);
}

void InsertRackWindow::start()
{
    // Read before the window shows, so the first paint has the slots and need not wait 200 ms for
    // the timer.
    shownRows = readRows();
    showOnTop();
    startTimer (200);
}

InsertRackWindow::~InsertRackWindow()
{
    stopTimer();
}

juce::Rectangle<int> InsertRackWindow::rowBounds (int row, int width)
{
    // Rows are 35 high and 40 apart: row 2 in a window 300 wide is at x 10, y 125, 280 wide, with
    // a gap of 5 below it.
    return { 10, 45 + 40 * row, width - 20, 35 };
}

int InsertRackWindow::rowAt (int y)
{
    // Needed before the division, which rounds towards zero: y = 30 would give -15 / 40 = 0 and
    // pass for the first row.
    if (y < 45)
        return -1;

    // The gap counts to the row above it: y = 162 gives 117 / 40 = 2, though row 2 is drawn only
    // to 160.
    const auto row = (y - 45) / 40;
    return row < numRows ? row : -1;
}

SlotRack::InsertList& InsertRackWindow::list() const
{
    // The lookup result is dereferenced, so listCode must name a list the engine has.
    return *engine.getSlots().getInsertList (listCode);
}

std::vector<int> InsertRackWindow::shownIndices() const
{
    // Position is the row, value the list index. If shows() refuses the second of four entries,
    // this gives 0, 2, 3, and row 1 stands for entry 2.
    std::vector<int> indices;
    const auto& entries = list();

    for (size_t i = 0; i < entries.size() && indices.size() < (size_t) numRows; ++i)
        if (shows (*entries[i]))
            indices.push_back ((int) i);

    return indices;
}

SlotRack::InsertPlugin* InsertRackWindow::slotOnRow (int row) const
{
    const auto indices = shownIndices();
    // Null for a free row and for -1, so callers can pass what rowAt returned.
    return juce::isPositiveAndBelow (row, (int) indices.size())
               ? list()[(size_t) indices[(size_t) row]].get()
               : nullptr;
}

std::array<InsertRackWindow::RowState, InsertRackWindow::numRows> InsertRackWindow::readRows() const
{
    std::array<RowState, numRows> rows;
    const auto indices = shownIndices();

    // Rows beyond the shown entries keep their default state, which paint has to find as not
    // occupied.
    for (size_t r = 0; r < indices.size(); ++r)
    {
        const auto& slot = *list()[(size_t) indices[r]];
        rows[r] = { true, slot.bypass.load(), slot.name };
    }

    return rows;
}

void InsertRackWindow::timerCallback()
{
    const auto rows = readRows();
    juce::RectangleList<int> changed;

    // Compares occupancy, bypass and name as a whole, so a change made outside this window is
    // found too, and just the rows that differ are marked.
    for (int r = 0; r < numRows; ++r)
        if (rows[(size_t) r] != shownRows[(size_t) r])
            changed.add (rowBounds (r, getWidth()));

    // Must be stored before the repaint, because paint draws from shownRows.
    shownRows = rows;
    timerRepaints.request (*this, changed);
}

//==============================================================================
void InsertRackWindow::paint (juce::Graphics& g)
{
    const auto theme = currentTheme();
    const auto w = getWidth();
    g.fillAll (theme.background);

    g.setColour (theme.text);
    g.setFont (juce::Font ("sans-serif", 16.0f, juce::Font::bold));
    g.drawText (getName(), juce::Rectangle<int> (0, 0, w, 40), juce::Justification::centred, true);
    g.setColour (theme.text.withAlpha ((juce::uint8) 0x1a));
    g.fillRect (10, 40, w - 20, 1);

    g.setFont (juce::Font ("sans-serif", 14.0f, juce::Font::bold));

    for (int r = 0; r < numRows; ++r)
    {
        const auto row = rowBounds (r, w).toFloat();
        const auto y = 45 + 40 * r;
        g.setColour (theme.rowFill);
        g.fillRoundedRectangle (row, 4.0f);

        // dropRow is -1 when no drag is over a row, and then no row matches.
        if (r == dropRow)
        {
            g.setColour (juce::Colour (0xffffa500).withAlpha ((juce::uint8) 0x4c));
            g.drawRoundedRectangle (row, 4.0f, 2.0f);
        }
        else
        {
            g.setColour (theme.rowBorder);
            g.drawRoundedRectangle (row, 4.0f, 1.0f);
        }

        const auto& shown = shownRows[(size_t) r];

        // Every free row carries this text, but mouseDown answers on the first of them alone.
        if (! shown.occupied)
        {
            g.setColour (theme.freeText);
            g.drawText ("+ Add Insert", row, juce::Justification::centred, false);
            continue;
        }

        const auto bypassed = shown.bypassed;
        g.setColour (bypassed ? bypassedFill : activeFill);
        g.fillRoundedRectangle (12.0f, (float) y + 2.0f, (float) juce::jmax (w - 24, 0), 31.0f,
                                3.0f);
        g.setColour (bypassed ? theme.bypassedText : theme.text);
        g.drawText (shown.name, juce::Rectangle<int> (20, y, juce::jmax (w - 40, 0), 35),
                    juce::Justification::centredLeft, true);
        g.setFont (12.0f);
        g.drawText (bypassed ? "[BYP]" : "[ON]",
                    juce::Rectangle<int> (15, y, juce::jmax (w - 30, 0), 35),
                    juce::Justification::centredRight, false);
        // The "[ON]" label was drawn at 12; the next row's name relies on 14, which is set just
        // once before the loop.
        g.setFont (14.0f);
    }
}

//==============================================================================
void InsertRackWindow::mouseDown (const juce::MouseEvent& event)
{
    // Kept for mouseDrag, which goes by the row where the press began, not the one now under the
    // mouse. A press outside the rows, -1, moves the window instead.
    pressedRow = rowAt (event.y);

    if (pressedRow < 0)
    {
        dragger.startDraggingComponent (this, event);
        return;
    }

    // With three inserts shown this is row 3, the first free one. When the rows are full the count
    // equals numRows, which rowAt never returns.
    if (pressedRow == (int) shownIndices().size())
        showLibraryMenu();
}

void InsertRackWindow::mouseDrag (const juce::MouseEvent& event)
{
    // Leaves small movements to mouseUp and keeps a running drag from being started again.
    if (event.getDistanceFromDragStart() <= clickSlopPx || isDragAndDropActive())
        return;

    if (pressedRow < 0)
    {
        dragger.dragComponent (this, event, nullptr);
        return;
    }

    auto* slot = slotOnRow (pressedRow);

    if (slot == nullptr)
        return;

    // Stores the row, not the list index; itemDropped reads it back as the source of the move.
    getProperties().set ("slotIndex", pressedRow);
    const auto width = juce::jmax (getWidth() - 20, 1);
    juce::Image image (juce::Image::ARGB, width, 35, true);
    {
        // The inner block ends the Graphics before the finished image is handed to the drag.
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xff90ee90).withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (image.getBounds().toFloat(), 4.0f);
        g.setColour (juce::Colours::white);
        g.setFont (14.0f);
        g.drawText (slot->name, image.getBounds(), juce::Justification::centred, true);
    }
    startDragging (dragDescription, this, juce::ScaledImage (image));
}

void InsertRackWindow::mouseUp (const juce::MouseEvent& event)
{
    if (event.getDistanceFromDragStart() > clickSlopPx
        || juce::Time::getMillisecondCounter() - lastMenuResultTime < menuGuardMs)
        return;

    // A press on a free row has already had its answer in mouseDown, so here an occupied row is
    // required; showSlotMenu relies on that.
    if (const auto row = rowAt (event.y); row >= 0 && slotOnRow (row) != nullptr)
        showSlotMenu (row);
}

//==============================================================================
bool InsertRackWindow::isInterestedInDragSource (const SourceDetails& details)
{
    // A row number means a row of the window it came from: only this window's drags.
    return details.description == dragDescription && details.sourceComponent == this;
}

void InsertRackWindow::itemDragEnter (const SourceDetails& details)
{
    dropRow = rowAt (details.localPosition.y);
    repaint();
}

void InsertRackWindow::itemDragExit (const SourceDetails&)
{
    dropRow = -1;
    repaint();
}

void InsertRackWindow::itemDropped (const SourceDetails& details)
{
    dropRow = -1;

    // The fallback of -1, like a drop outside the rows, is turned away by dropRowOnRow.
    if (details.sourceComponent == this)
        dropRowOnRow (getProperties().getWithDefault ("slotIndex", -1),
                      rowAt (details.localPosition.y));

    repaint();
}

void InsertRackWindow::dropRowOnRow (int from, int to)
{
    const auto indices = shownIndices();

    // Both rows must hold an insert: a drop on a free row changes nothing.
    if (from == to || ! juce::isPositiveAndBelow (from, (int) indices.size())
        || ! juce::isPositiveAndBelow (to, (int) indices.size()))
        return;

    // With shown indices 0, 2, 3, dropping row 1 on row 2 swaps entries 2 and 3; an entry that is
    // not shown keeps its place.
    engine.swapInsertSlots (listCode, indices[(size_t) from], indices[(size_t) to]);
    shownRows = readRows();
    repaint();
}

//==============================================================================
juce::PopupMenu InsertRackWindow::buildSlotMenu (int row) const
{
    juce::PopupMenu menu;
    const auto* slot = slotOnRow (row);
    menu.addItem (bypassId, slot != nullptr && slot->bypass.load() ? "Unbypass" : "Bypass");
    menu.addItem (openEditorId, "Open Editor");
    menu.addSeparator();
    menu.addItem (removeId, "Remove Plugin");
    return menu;
}

void InsertRackWindow::showSlotMenu (int row)
{
    // The row must be occupied, as it indexes the list directly. The list index is fixed now, so
    // the answer does not depend on the rows shown later.
    const auto listIndex = shownIndices()[(size_t) row];
    buildSlotMenu (row).showMenuAsync (
        juce::PopupMenu::Options(),
        [self = juce::Component::SafePointer<InsertRackWindow> (this), listIndex] (int id)
        { slotMenuAnswered (self, listIndex, id); });
}

void InsertRackWindow::slotMenuAnswered (juce::Component::SafePointer<InsertRackWindow> window,
                                         int listIndex, int id)
{
    if (window == nullptr)
        return;

    // Noted for a dismissed menu as well, so the guard in mouseUp covers the click that closed it.
    window->lastMenuResultTime = juce::Time::getMillisecondCounter();
    auto& entries = window->list();

    // The list may have become shorter while the menu was open, so the index is tested against it
    // again.
    if (juce::isPositiveAndBelow (listIndex, (int) entries.size()))
    {
        const auto& slot = entries[(size_t) listIndex];

        if (id == bypassId)
            window->setBypass (listIndex, ! slot->bypass.load());
        else if (id == openEditorId)
            window->openSlotEditor (listIndex);
        else if (id == removeId)
        {
            // The window id comes from the slot's pointer, so the editors are closed while the
            // slot is still in the list.
            PluginEditorWindow::closeWindows (PluginEditorWindow::windowId (slot.get()));
            window->remove (listIndex);
        }
    }

    // Tested a second time, since the window may have gone during the action above.
    if (window != nullptr)
    {
        window->shownRows = window->readRows();
        window->repaint();
    }
}

void InsertRackWindow::openSlotEditor (int listIndex)
{
    const auto& slot = list()[(size_t) listIndex];
    const auto id = PluginEditorWindow::windowId (slot.get());

    // One editor per slot: if a window with this id is already there, it comes forward and nothing
    // is created.
    if (PluginEditorWindow::bringWindowToFront (id))
        return;

    if (slot->type != BrevoxaAudioProcessor::hostedEffect)
    {
        auto* window = new InternalEffectWindow (engine, slot->type, slot);
        // Carries the slot's id, as a hosted plug-in's editor does, so that closing and bringing
        // forward work by the same id.
        window->setComponentID (id);
        return;
    }

    // A plug-in that never arrived (refused, failed, loading) has no editor.
    PluginEditorWindow::openEditor (engine, slot->instance.get(), id);
}

//==============================================================================
void InsertRackWindow::showLibraryMenu()
{
    const PluginLibraryMenu menu (engine.getPluginCatalogue().knownPluginList, variant);
    // The callback gets the menu that was shown along with the id, because chosenPlugin resolves
    // the id through that menu.
    menu.showAsync (
        [self = juce::Component::SafePointer<InsertRackWindow> (this)] (
            int id, const PluginLibraryMenu& shown)
        {
            if (self != nullptr)
                self->libraryItemChosen (id, shown);
        });
}

void InsertRackWindow::libraryItemChosen (int id, const PluginLibraryMenu& menu)
{
    if (id == managerId)
    {
        PluginManagerWindow::open (engine.getPluginCatalogue(),
                                   PluginManagerApplyCallback::Notice::show);
        return;
    }

    if (id >= firstEffectId && id <= lastEffectId)
    {
        // Ids 10 to 16 become effect numbers 1 to 7.
        engine.addBuiltInEffect (id - firstEffectId + 1, builtInTargetTrack(), listCode);
        shownRows = readRows();
        repaint();

        // The newest insert is taken from the end of the list; the type test keeps a hosted
        // plug-in there from being opened in its place.
        if (! list().empty() && list().back()->type != BrevoxaAudioProcessor::hostedEffect)
            openSlotEditor ((int) list().size() - 1);

        return;
    }

    // Drops a dismissed menu's 0 and the unused ids between the effects and the plug-ins.
    if (id < firstPluginId)
        return;

    // Without a matching description nothing is loaded. The name is copied into the callback,
    // which may run after the description is gone.
    if (const auto description =
            menu.chosenPlugin (id, engine.getPluginCatalogue().knownPluginList))
        addHosted (*description,
                   [self = juce::Component::SafePointer<InsertRackWindow> (this),
                    name = description->name] (bool created)
                   {
                       if (self != nullptr)
                           self->hostedLoadDone (name, created);
                   });
}

void InsertRackWindow::hostedLoadDone (const juce::String& pluginName, bool created)
{
    if (! created)
    {
        Question::tell ("Plugin Not Loaded",
                        "\"" + pluginName
                            + "\" was not loaded: it is blocked, or it could not be "
                              "made.");
        return;
    }

    // Refreshed at once, so the new insert shows without waiting for the timer.
    shownRows = readRows();
    repaint();

    // Appended in this same message: the slot just made.
    if (! list().empty())
        openSlotEditor ((int) list().size() - 1);
}
