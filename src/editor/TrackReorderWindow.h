#pragma once

#include "look/ToolWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class BrevoxaAudioProcessor;

/** "Reorder Tracks": the reel's tracks as rows, one per track; dragging a row
    onto another swaps the two tracks in the engine (tape, state, lanes, strip
    parameters and names move together) and the rows are rebuilt by a posted
    message. Message thread. */
class TrackReorderWindow : public ToolWindow, public juce::DragAndDropContainer
{
public:
    static constexpr int rowWidth = 300;
    static constexpr int rowHeight = 30;
    static constexpr int maxListHeight = 800;
    /** The drag description of a row; part of no file. */
    static constexpr const char* dragDescription = "ReorderRow";

    /** One track: "Track n: name", a drag source and a drop target. Its
        component ID is the track index (0-based) as text. */
    class TrackRow : public juce::Component, public juce::DragAndDropTarget
    {
    public:
        TrackRow (TrackReorderWindow& owner, int trackIndex, const juce::String& trackName);

        int getTrackIndex() const noexcept { return trackIndex; }
        /** "Track " + index + 1 + ": " + the name. */
        juce::String getRowText() const;
        bool isDragOver() const noexcept { return dragOver; }

        void paint (juce::Graphics& g) override;
        void mouseDown (const juce::MouseEvent& event) override;

        bool isInterestedInDragSource (const SourceDetails& details) override;
        void itemDragEnter (const SourceDetails& details) override;
        void itemDragExit (const SourceDetails& details) override;
        void itemDropped (const SourceDetails& details) override;

    private:
        TrackReorderWindow& owner;
        const int trackIndex;
        const juce::String trackName;
        bool dragOver = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackRow)
    };

    /** Opens the window on the desktop; `onSwapped` runs after every swap. */
    TrackReorderWindow (BrevoxaAudioProcessor& engine, std::function<void()> onSwapped);
    ~TrackReorderWindow() override;

    /** Builds the rows anew from the engine's tracks and names. */
    void rebuildRows();

    int getNumRows() const noexcept { return rows.size(); }
    TrackRow* getRow (int index) const noexcept { return rows[index]; }
    juce::Component* getRowHolder() const noexcept { return rowHolder.get(); }

private:
    /** A drop of row `source` on row `target`: the swap, the posted rebuild,
        then the opener's function; nothing for the same row. */
    void swapRows (int source, int target);

    std::function<void()> onSwapped;
    BrevoxaAudioProcessor& engine;
    std::unique_ptr<juce::Component> rowHolder;
    juce::OwnedArray<TrackRow> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackReorderWindow)
};
