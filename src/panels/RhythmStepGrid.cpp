/*
 * Keeps a set of toggle buttons in step with the machine's grid, which holds the real state. A
 * click writes its cell to the machine, while followGrid carries changes made elsewhere back to
 * the buttons, so it must be called repeatedly. Buttons are created pad by pad, and their index,
 * 16 * pad + step, is relied on throughout.
 */
#include "RhythmStepGrid.h"

#include "RhythmLooks.h"
#include "RhythmPanelGeometry.h"

RhythmStepGrid::RhythmStepGrid (juce::Component& parent, RhythmMachine& m, juce::LookAndFeel& look,
                                juce::Font labelFont, std::function<void()> onEdited)
    : machine (m)
{
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        // The arrays own the labels and buttons; the parent only shows them.
        auto* rowLabel = labels.add (new juce::Label ({}, padLabels[(size_t) pad]));
        rowLabel->setFont (labelFont);
        rowLabel->setJustificationType (juce::Justification::centredRight);
        parent.addAndMakeVisible (rowLabel);

        for (int step = 0; step < RhythmMachine::numSteps; ++step)
        {
            auto* b = buttons.add (new juce::TextButton());
            b->setClickingTogglesState (true);
            b->setLookAndFeel (&look);
            b->setWantsKeyboardFocus (false);
            b->setToggleState (machine.getStep (pad, step), juce::dontSendNotification);
            // The button has already toggled when this runs, so its state is the new one. onEdited
            // is captured by value because the constructor's argument is gone by then.
            b->onClick = [this, b, pad, step, onEdited]
            {
                machine.setStep (pad, step, b->getToggleState());
                machine.selectedPattern.store (customPattern);

                if (onEdited != nullptr)
                    onEdited();
            };
            parent.addAndMakeVisible (b);
        }
    }
}

RhythmStepGrid::~RhythmStepGrid()
{
    // The look is borrowed, so the buttons let go of it before they are deleted.
    for (auto* b : buttons)
        b->setLookAndFeel (nullptr);
}

bool RhythmStepGrid::followGrid()
{
    auto changed = false;

    for (int i = 0; i < buttons.size(); ++i)
    {
        // Button 50 is pad 3, step 2.
        const auto on = machine.getStep (i / RhythmMachine::numSteps, i % RhythmMachine::numSteps);

        if (buttons[i]->getToggleState() != on)
        {
            // A notification would run onClick and select CUSTOM although nobody had clicked.
            buttons[i]->setToggleState (on, juce::dontSendNotification);
            changed = true;
        }
    }

    return changed;
}

void RhythmStepGrid::clear (RhythmMachine& machine) noexcept
{
    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
        machine.setRow (pad, 0);

    // The emptied grid no longer matches a factory pattern, so the selection moves as it does
    // after a toggle.
    machine.selectedPattern.store (customPattern);
}

int RhythmStepGrid::playingStep (const RhythmMachine& machine) noexcept
{
    return machine.playing.load() ? machine.getCurrentStep() : -1;
}

juce::Rectangle<int> RhythmStepGrid::columnArea (int step)
{
    // Stops the -1 of playingStep, which would otherwise look up a button that does not exist.
    if (! juce::isPositiveAndBelow (step, RhythmMachine::numSteps))
        return {};

    // The bounds are relative to the parent, so the parent must have laid out its buttons and
    // paintColumn needs the parent's graphics context.
    return RhythmPanelGeometry::stepColumn (button (0, step).getBounds(),
                                            button (RhythmMachine::numPads - 1, step).getBounds());
}

void RhythmStepGrid::paintColumn (juce::Graphics& g, int step)
{
    auto* flat = RhythmLooks::defaultFlat();
    const auto accent = flat != nullptr ? flat->cAccent : RhythmLooks::column;
    const auto area = columnArea (step).toFloat();

    if (area.isEmpty())
        return;

    // The fill is about a quarter opaque, so the buttons beneath stay readable.
    g.setColour (accent.withAlpha ((juce::uint8) 0x40));
    g.fillRoundedRectangle (area, 6.0f);
    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    g.drawRoundedRectangle (area, 6.0f, 1.5f);
}

void RhythmStepGrid::applyLookColours()
{
    // Colours are copied into the components, so a change of look needs another call.
    auto* flat = RhythmLooks::defaultFlat();
    const auto off = flat != nullptr ? flat->cChassis1 : RhythmLooks::stepOff;
    const auto on = flat != nullptr ? flat->cAccent : RhythmLooks::key;
    const auto textOn = flat != nullptr ? juce::Colours::white : juce::Colours::black;
    const auto labelText = flat != nullptr ? flat->cDark : RhythmLooks::lightGrey;

    for (auto* b : buttons)
    {
        b->setColour (juce::TextButton::buttonColourId, off);
        b->setColour (juce::TextButton::buttonOnColourId, on);
        b->setColour (juce::TextButton::textColourOnId, textOn);
    }

    for (auto* l : labels)
        l->setColour (juce::Label::textColourId, labelText);
}
