/*
 * Groups two neighbouring tracks from a posted message. send() may run on another thread;
 * messageCallback() does the work later and looks the engine up again, since it may have gone
 * meanwhile.
 */
#include "StereoGroupMessage.h"

StereoGroupMessage::StereoGroupMessage (juce::WeakReference<BrevoxaAudioProcessor> e, int first,
                                        juce::String groupName)
    : engine (std::move (e)), firstTrack (first), name (std::move (groupName))
{
}

void StereoGroupMessage::send (juce::WeakReference<BrevoxaAudioProcessor> engine, int firstTrack,
                               const juce::String& name)
{
    (new StereoGroupMessage (std::move (engine), firstTrack, name))->post();
}

void StereoGroupMessage::messageCallback()
{
    auto* e = engine.get();

    if (e == nullptr
        || ! juce::isPositiveAndBelow (firstTrack + 1, BrevoxaAudioProcessor::numAutomationLanes))
        return;

    // Asked for only after the range check, so a pair whose right track lies past the last lane
    // takes no group.
    const auto group = e->createGroup (name);

    if (group < 0)
        return;

    auto& lanes = e->getLanes();
    lanes.laneGroup[(size_t) firstTrack].store (group);
    lanes.laneGroup[(size_t) firstTrack + 1].store (group);
    lanes.groupLinkMuteSolo[(size_t) group].store (true);
    lanes.groupLinkPan[(size_t) group].store (true);
    lanes.groupLinkEqTrim[(size_t) group].store (true);
    e->markReelChanged();
}
