#pragma once

#include "reels/ReelFiles.h"

#include <juce_core/juce_core.h>

/** A reel load between its check and its apply step
    (BrevoxaAudioProcessor::checkReelLoad and applyReelLoad): the slot's files
    checked and opened, and for a read beside the loaded reel the tracks it
    reads into. It touches nothing of the engine, so the loaded reel plays,
    draws and is copied in the background as before until the load is applied
    or dropped. */
class PendingReelLoad
{
public:
    /** Reads the reel's tracks beside the loaded reel, reporting its progress;
        returns false when `progress` stopped it (the load must then be
        dropped). A load in place reads when it is applied, so this does
        nothing for it. Any thread, once, before the apply step. */
    bool read (const ReelFiles::ReadProgress& progress = {});

    /** Whether read() reads the tracks (a read beside the loaded reel); a load
        in place reads them on the message thread when it is applied. Any thread. */
    bool readsBeside() const noexcept
    {
        return checked && files.place == ReelFiles::ReadPlace::beside;
    }

    /** Any thread. */
    const juce::String& getReelName() const noexcept { return name; }
    int getSlot() const noexcept { return slot; }

private:
    friend class BrevoxaAudioProcessor;

    PendingReelLoad (const juce::String& reelName, int reelSlot) : name (reelName), slot (reelSlot)
    {
    }

    juce::String name;
    int slot;
    /** The files were checked; a load in place that asks the device for the
        reel's rate is checked when applied, after the device has answered. */
    bool checked = false;
    bool stopped = false;
    ReelFiles::PendingRead files;

    JUCE_DECLARE_NON_COPYABLE (PendingReelLoad)
};
