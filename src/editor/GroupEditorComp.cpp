/*
 * Builds a row for each enabled group and later writes the typed names back to the engine. The
 * component ID ties the two passes together, so both must form it alike.
 */
#include "GroupEditorComp.h"

#include "engine/BrevoxaAudioProcessor.h"

GroupEditorComp::GroupEditorComp (const BrevoxaAudioProcessor& engine)
{
    int y = 0;

    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
    {
        if (! engine.isGroupEnabled (g))
            continue;

        auto* label = labels.add (new juce::Label ({}, "Group " + juce::String (g) + ":"));
        label->setBounds (0, y, labelWidth, rowHeight);
        addAndMakeVisible (label);

        auto* field = fields.add (new juce::TextEditor());
        field->setComponentID ("grp" + juce::String (g));
        // The false keeps the initial text from sending a change message.
        field->setText (engine.getGroupName (g), false);
        field->setBounds (labelWidth, y, fieldWidth, rowHeight);
        addAndMakeVisible (field);

        // Disabled groups skip this step and leave no gap.
        y += rowStep;
    }

    setSize (labelWidth + fieldWidth, y);
}

void GroupEditorComp::applyNames (BrevoxaAudioProcessor& engine) const
{
    for (int g = 1; g <= BrevoxaAudioProcessor::numGroups; ++g)
    {
        if (! engine.isGroupEnabled (g))
            continue;

        // Found by ID, not by row, because the enabled groups may have changed since the form was
        // built.
        if (auto* field =
                dynamic_cast<juce::TextEditor*> (findChildWithID ("grp" + juce::String (g))))
            engine.setGroupName (g, field->getText());
    }
}
