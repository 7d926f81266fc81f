#pragma once

#include "PluginLibraryMenu.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/TimerRepaints.h"
#include "look/ToolWindow.h"

#include <array>

/** The small floating window of a list of inserts (the master bus's, or one
    track's): up to four rows, each a loaded slot ("[ON]" or "[BYP]") or
    "+ Add Insert". A click on a slot opens its menu (bypass, editor, remove),
    a click on the first free row the plug-in library menu, and a slot
    dragged onto another slot of this window swaps the two in the engine.
    The rows follow changes made elsewhere by a 200 ms tick that repaints only
    a row whose name, bypass or occupancy changed. MasterInsertWindow and
    TrackInsertWindow say which list and how to add and remove. Message thread. */
class InsertRackWindow : public ToolWindow,
                         private juce::Timer,
                         public juce::DragAndDropContainer,
                         public juce::DragAndDropTarget
{
public:
    static constexpr int numRows = 4;
    static constexpr int windowWidth = 260, windowHeight = 320;

    ~InsertRackWindow() override;

    /** Row i's rectangle in a window `width` wide. */
    static juce::Rectangle<int> rowBounds (int row, int width);
    /** The row under y, -1 for none. */
    static int rowAt (int y);

    /** The list indices this window shows, row by row (at most four). */
    std::vector<int> shownIndices() const;
    /** The slot record on a row, null for a free row. */
    SlotRack::InsertPlugin* slotOnRow (int row) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The slot menu of a row, as shown. */
    juce::PopupMenu buildSlotMenu (int row) const;
    /** Acts on a slot menu answer for list entry `listIndex` (0: dismissed). */
    static void slotMenuAnswered (juce::Component::SafePointer<InsertRackWindow> window,
                                  int listIndex, int itemId);
    /** Acts on a library menu answer made from `menu`. */
    void libraryItemChosen (int itemId, const PluginLibraryMenu& menu);
    /** Swaps the slots on rows `from` and `to` when both are occupied and differ. */
    void dropRowOnRow (int from, int to);

    /** One tick of the 200 ms timer. */
    void runTimerTick() { timerCallback(); }
    const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }

    /** The millisecond counter when a slot menu last answered. */
    juce::uint32 lastMenuResultTime = 0;

protected:
    InsertRackWindow (BrevoxaAudioProcessor& engine, const juce::String& title, int listCode,
                      PluginLibraryMenu::Variant variant, const char* dragDescription);

    /** Shows the window and starts its tick; the end of a subclass's constructor. */
    void start();

    /** Whether list entry `slot` belongs to this window. */
    virtual bool shows (const SlotRack::InsertPlugin& slot) const = 0;
    virtual int builtInTargetTrack() const = 0;
    virtual void addHosted (const juce::PluginDescription& description,
                            BrevoxaAudioProcessor::HostedAddDone done) = 0;
    virtual void remove (int listIndex) = 0;
    virtual void setBypass (int listIndex, bool bypass) = 0;

    BrevoxaAudioProcessor& engine;

private:
    struct RowState
    {
        bool occupied = false, bypassed = false;
        juce::String name;
        bool operator!= (const RowState& o) const
        {
            return occupied != o.occupied || bypassed != o.bypassed || name != o.name;
        }
    };

    void timerCallback() override;
    std::array<RowState, numRows> readRows() const;
    SlotRack::InsertList& list() const;
    void showLibraryMenu();
    void showSlotMenu (int row);
    void openSlotEditor (int listIndex);
    void hostedLoadDone (const juce::String& pluginName, bool created);

    const int listCode;
    const PluginLibraryMenu::Variant variant;
    const juce::String dragDescription;
    juce::ComponentDragger dragger;
    int pressedRow = -1;
    int dropRow = -1;
    // The rows as last read from the engine: what paint draws.
    std::array<RowState, numRows> shownRows;
    TimerRepaints timerRepaints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InsertRackWindow)
};
