/*
 * Shows a rhythm machine's step grid in a component of its own, with a button that clears it. The
 * constructor builds the grid, sets the colours and starts a timer; each tick lets the grid follow
 * the machine and moves the playing column. Without a machine there is neither grid nor timer and
 * only the background is painted; a null grid marks that case.
 */
#include "RhythmBreakoutComponent.h"

#include "RhythmLooks.h"
#include "RhythmPanelGeometry.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"

RhythmBreakoutComponent::RhythmBreakoutComponent (BrevoxaAudioProcessor& e,
                                                  std::shared_ptr<SlotRack::InstrumentPlugin> slot)
    : engine (e), instrumentSlot (std::move (slot))
{
    auto* machine = instrumentSlot != nullptr ? instrumentSlot->rhythmMachine.get() : nullptr;

    if (machine == nullptr)
        return;

    grid = std::make_unique<RhythmStepGrid> (*this, *machine, buttonLook,
                                             MachineFonts::caption (14.0f),
                                             [this] { engine.markReelChanged(); });

    clearButton.setLookAndFeel (&buttonLook);
    clearButton.setWantsKeyboardFocus (false);
    // The function holds a plain pointer: instrumentSlot keeps the slot alive, and the slot must
    // keep the same machine.
    clearButton.onClick = [this, machine]
    {
        RhythmStepGrid::clear (*machine);
        engine.markReelChanged();
    };
    addAndMakeVisible (clearButton);
    lookAndFeelChanged();
    // 33 ms is about 30 ticks a second.
    startTimer (33);
}

RhythmBreakoutComponent::~RhythmBreakoutComponent()
{
    stopTimer();
    // The grid was built with buttonLook and the button points to it, so both let go of it before
    // the members are destroyed.
    grid.reset();
    clearButton.setLookAndFeel (nullptr);
}

void RhythmBreakoutComponent::resized()
{
    if (grid == nullptr)
        return;

    const auto s = RhythmPanelGeometry::sequencer (getWidth(), getHeight());

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        grid->label (pad).setBounds (s.rowLabel (pad));

        for (int step = 0; step < RhythmMachine::numSteps; ++step)
            grid->button (pad, step).setBounds (s.step (pad, step));
    }

    clearButton.setBounds (s.clearButton());
}

void RhythmBreakoutComponent::paint (juce::Graphics& g)
{
    auto* flat = RhythmLooks::defaultFlat();
    g.fillAll (flat != nullptr ? flat->cBg : RhythmLooks::windowGrey);

    if (grid == nullptr)
        return;

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    // The same geometry call as in resized, with the same size, keeps the shades in line with the
    // buttons.
    const auto s = RhythmPanelGeometry::sequencer (getWidth(), getHeight());

    for (int group = 0; group < 2; ++group)
        g.fillRoundedRectangle (s.beatShade (group).toFloat(), 6.0f);
}

void RhythmBreakoutComponent::paintOverChildren (juce::Graphics& g)
{
    if (grid == nullptr)
        return;

    grid->paintColumn (g, shownStep);
}

void RhythmBreakoutComponent::parentHierarchyChanged()
{
    lookAndFeelChanged();
}

void RhythmBreakoutComponent::lookAndFeelChanged()
{
    if (grid == nullptr)
        return;

    auto* flat = RhythmLooks::defaultFlat();
    grid->applyLookColours();
    const auto clearBackground = flat != nullptr ? flat->cChassis1 : RhythmLooks::commandBlack;
    clearButton.setColour (juce::TextButton::buttonColourId, clearBackground);
    clearButton.setColour (juce::TextButton::buttonOnColourId, clearBackground);
    // White, unless a light flat theme would leave it unreadable.
    clearButton.setColour (juce::TextButton::textColourOffId,
                           flat != nullptr && ! ModernLookAndFeel::isDark (clearBackground)
                               ? flat->cDark
                               : juce::Colours::white);
}

void RhythmBreakoutComponent::timerCallback()
{
    if (grid == nullptr)
        return;

    grid->followGrid();

    if (const auto step = RhythmStepGrid::playingStep (*instrumentSlot->rhythmMachine);
        step != shownStep)
    {
        // Both columns are collected before shownStep changes, since the old one must be repainted
        // to lose its mark: from step 3 to step 4, columns 3 and 4.
        juce::RectangleList<int> area (grid->columnArea (shownStep));
        area.add (grid->columnArea (step));
        shownStep = step;
        timerRepaints.request (*this, area);
    }
}
