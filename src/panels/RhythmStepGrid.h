#pragma once

#include "devices/RhythmMachine.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

/** The 10 x 16 step buttons and row labels that the rhythm panel and the
    sequencer window both show over one machine's grid: built into a parent,
    toggling a cell selects CUSTOM, the buttons follow the grid when it
    changes elsewhere, and the playing step's column is drawn over them.
    Message thread. */
class RhythmStepGrid
{
public:
    /** Row labels, pad order (the drum pads window names the toms otherwise). */
    static constexpr std::array<const char*, RhythmMachine::numPads> padLabels{
        "KIK", "SN1", "SN2", "RIM", "CH", "OH", "CLV", "CB", "T-H", "T-L"
    };
    static constexpr int customPattern = RhythmMachine::numPatterns - 1;

    /** Adds the labels and buttons to `parent`, the buttons in `look`, set
        from the grid; `onEdited` runs after every toggle the user makes. */
    RhythmStepGrid (juce::Component& parent, RhythmMachine& machine, juce::LookAndFeel& look,
                    juce::Font labelFont, std::function<void()> onEdited);
    ~RhythmStepGrid();

    juce::TextButton& button (int pad, int step) noexcept { return *buttons[16 * pad + step]; }
    juce::Label& label (int pad) noexcept { return *labels[pad]; }

    /** Sets every button that differs from its cell; true when one did. */
    bool followGrid();

    /** Empties the grid and selects CUSTOM. */
    static void clear (RhythmMachine& machine) noexcept;

    /** The step shown lit: the machine's step while it plays, else -1. */
    static int playingStep (const RhythmMachine& machine) noexcept;

    /** Where a step's column is drawn; empty outside 0-15. */
    juce::Rectangle<int> columnArea (int step);

    /** The buttons' and labels' colours in the current look. */
    void applyLookColours();
    /** The playing step's column, in the current look. */
    void paintColumn (juce::Graphics& g, int step);

private:
    RhythmMachine& machine;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::OwnedArray<juce::Label> labels;
};
