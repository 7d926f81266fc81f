#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The form of the "Rename Groups" dialog: a label "Group g:" and a name field
    (component ID "grp" + g) per group enabled when it is built, 28 units
    apart, 225 wide. Message thread. */
class GroupEditorComp : public juce::Component
{
public:
    explicit GroupEditorComp (const BrevoxaAudioProcessor& engine);

    /** Stores the field of every group enabled now into its name; a group whose
        field is missing keeps its name. */
    void applyNames (BrevoxaAudioProcessor& engine) const;

    static constexpr int labelWidth = 65, fieldWidth = 160, rowHeight = 24, rowStep = 28;

private:
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::TextEditor> fields;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupEditorComp)
};
