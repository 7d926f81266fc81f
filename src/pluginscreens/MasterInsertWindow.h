#pragma once

#include "InsertRackWindow.h"

/** "Master Bus Inserts": the engine's master inserts, row i list entry i.
    Message thread. */
class MasterInsertWindow : public InsertRackWindow
{
public:
    explicit MasterInsertWindow (BrevoxaAudioProcessor& engine);

private:
    bool shows (const SlotRack::InsertPlugin&) const override { return true; }
    int builtInTargetTrack() const override { return -1; }
    void addHosted (const juce::PluginDescription& description,
                    BrevoxaAudioProcessor::HostedAddDone done) override;
    void remove (int listIndex) override;
    void setBypass (int listIndex, bool bypass) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterInsertWindow)
};
