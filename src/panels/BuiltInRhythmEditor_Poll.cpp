/*
 * Moves values both ways between the panel's controls and the RhythmMachine. A knob move arrives
 * through the slider listener, is stored in the machine's field and marks the reel changed; the
 * timer goes the other way and sets knobs without notification, so nothing is written back. Both
 * directions find a knob and its field by the same index, so the two lookups must keep the same
 * order. The knob being dragged is remembered so that the timer does not pull it from the user's
 * hand.
 */
#include "BuiltInRhythmEditor.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace
{
/** A pad's sample button without a sample, made once rather than every poll. */
const juce::String& noSampleText()
{
    static const juce::String text ("[load]");
    return text;
}
} // namespace

juce::Slider* BuiltInRhythmEditor::knobOfIndex (int index) noexcept
{
    if (index >= firstMasterKnob)
    {
        const std::array<juce::Slider*, 4> master{ &mainVolumeKnob, &tempoKnob, &stepsKnob,
                                                   &swingKnob };
        return index - firstMasterKnob < 4 ? master[(size_t) (index - firstMasterKnob)] : nullptr;
    }

    // Three knobs per pad: index 7 gives pad 2 and remainder 1, so that pad's TUNE.
    const auto pad = (size_t) (index / 3);
    auto& knobs = index % 3 == 0 ? volumeKnobs : index % 3 == 1 ? tuneKnobs : lengthKnobs;
    return &knobs[pad];
}

// Needs a machine and an index below numKnobs, as neither is checked here. STEPS gives null
// because its value is the integer sequenceLength, not a float atomic.
std::atomic<float>* BuiltInRhythmEditor::fieldOfKnob (int index) const noexcept
{
    auto& m = *getMachine();

    if (index >= firstMasterKnob)
    {
        const std::array<std::atomic<float>*, 4> master{ &m.volume, &m.tempoBpm, nullptr,
                                                         &m.swing };
        return master[(size_t) (index - firstMasterKnob)];
    }

    const auto pad = (size_t) (index / 3);
    auto& fields = index % 3 == 0 ? m.padVolume : index % 3 == 1 ? m.padTune : m.padLength;
    return &fields[pad];
}

void BuiltInRhythmEditor::edited()
{
    engine.markReelChanged();
}

//==============================================================================
void BuiltInRhythmEditor::sliderValueChanged (juce::Slider* slider)
{
    auto* machine = getMachine();

    if (machine == nullptr)
        return;

    // Handled before the search below, which would store through the null field of STEPS.
    if (slider == &stepsKnob)
    {
        machine->sequenceLength.store ((int) stepsKnob.getValue());
        edited();
        return;
    }

    for (int i = 0; i < firstMasterKnob + 4; ++i)
    {
        if (knobOfIndex (i) == slider)
        {
            fieldOfKnob (i)->store ((float) slider->getValue());
            edited();
            return;
        }
    }
}

void BuiltInRhythmEditor::sliderDragStarted (juce::Slider* slider)
{
    heldKnob = slider;
}

void BuiltInRhythmEditor::sliderDragEnded (juce::Slider* slider)
{
    // Another knob's drag may have begun since, and its hold must stay.
    if (heldKnob == slider)
        heldKnob = nullptr;
}

void BuiltInRhythmEditor::knobsFollowMachine (bool evenWhenHeld)
{
    auto& m = *getMachine();

    for (int i = 0; i < firstMasterKnob + 4; ++i)
    {
        auto* knob = knobOfIndex (i);
        const auto* field = fieldOfKnob (i);
        const auto value =
            field != nullptr ? (double) field->load() : (double) m.sequenceLength.load();
        const auto held = ! evenWhenHeld && (knob == heldKnob || knob->isMouseButtonDown());

        // The margin absorbs float rounding: 0.7 stored as a float reads back about 0.00000001
        // lower, which should not set the knob on every tick.
        if (std::abs (knob->getValue() - value) > 0.001 && ! held)
            knob->setValue (value, juce::dontSendNotification);
    }

    if (const auto sync = m.tempoSync.load();
        dawSyncButton.getToggleState() != sync
        && (evenWhenHeld || ! dawSyncButton.isMouseButtonDown()))
        dawSyncButton.setToggleState (sync, juce::dontSendNotification);
}

//==============================================================================
void BuiltInRhythmEditor::timerCallback()
{
    if (learn != nullptr)
        learn->poll();

    auto* machine = getMachine();

    if (machine == nullptr)
        return;

    auto& m = *machine;
    grid->followGrid();
    showCustomSelected();

    if (const auto step = RhythmStepGrid::playingStep (m); step != shownStep)
    {
        // The old column is taken before shownStep changes, so the step just left is repainted
        // along with the new one.
        juce::RectangleList<int> area (grid->columnArea (shownStep));
        area.add (grid->columnArea (step));
        shownStep = step;
        timerRepaints.request (*this, area);
    }

    knobsFollowMachine (false);

    // Under tempo sync TEMPO follows the machine even while held, which the call above does not
    // do.
    if (m.tempoSync.load() && tempoKnob.getValue() != (double) m.tempoBpm.load())
        tempoKnob.setValue (m.tempoBpm.load(), juce::dontSendNotification);

    for (int pad = 0; pad < RhythmMachine::numPads; ++pad)
    {
        auto& b = *sampleButtons[pad];
        const auto name = m.getPadSampleName (pad);
        // Both choices are existing const strings, so no copy is made per tick.
        const auto& shown = name.isNotEmpty() ? name : noSampleText();

        if (b.getButtonText() != shown)
            b.setButtonText (shown);
    }

    if (const auto on = m.playing.load(); playButton.getToggleState() != on)
        setPlayButton (on);
}

//==============================================================================
void BuiltInRhythmEditor::selectPattern (int index)
{
    // Callers must have a machine. CUSTOM loads nothing, so choosing it keeps the steps already in
    // the grid.
    auto& m = *getMachine();
    m.selectedPattern.store (index);

    if (index != RhythmStepGrid::customPattern)
        m.loadFactoryPattern (index);

    edited();
    grid->followGrid();
}

void BuiltInRhythmEditor::showCustomSelected()
{
    // Any step edit selects CUSTOM; the radio group switches the others off.
    auto& custom = *patternButtons[RhythmStepGrid::customPattern];

    if (getMachine()->selectedPattern.load() == RhythmStepGrid::customPattern
        && ! custom.getToggleState())
        custom.setToggleState (true, juce::dontSendNotification);
}
