#pragma once

#include "InsertRackWindow.h"

/** "Track n Inserts": the track inserts aimed at one track, in list order
    (the list holds every track's). Message thread. */
class TrackInsertWindow : public InsertRackWindow
{
public:
    TrackInsertWindow (BrevoxaAudioProcessor& engine, int trackIndex);

    const int trackIndex;

private:
    bool shows (const SlotRack::InsertPlugin& slot) const override
    {
        return slot.targetTrack.load() == trackIndex;
    }
    int builtInTargetTrack() const override { return trackIndex; }
    void addHosted (const juce::PluginDescription& description,
                    BrevoxaAudioProcessor::HostedAddDone done) override;
    void remove (int listIndex) override;
    void setBypass (int listIndex, bool bypass) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackInsertWindow)
};
