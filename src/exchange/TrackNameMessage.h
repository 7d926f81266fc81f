#pragma once

#include "engine/BrevoxaAudioProcessor.h"

/** Names a track after a print: sets the state property "TrackName_" + the
    track number to the name, on the message thread, without undo and
    notifying the tree's listeners. Dropped when the engine has gone. */
class TrackNameMessage : public juce::Message
{
public:
    /** Any thread. */
    TrackNameMessage (BrevoxaAudioProcessor& engine, int trackNumber, juce::String name);

    /** Posts a message naming track `trackNumber` (1-based). Any thread. */
    static void send (BrevoxaAudioProcessor& engine, int trackNumber, const juce::String& name);

    void messageCallback() override;

private:
    juce::WeakReference<BrevoxaAudioProcessor> engine;
    juce::String trackNumber, name;
};

/** The same for one track of a split pair: the base name and its suffix
    (" L" or " R"). */
class TrackNameSuffixMessage : public TrackNameMessage
{
public:
    TrackNameSuffixMessage (BrevoxaAudioProcessor& engine, int trackNumber,
                            const juce::String& baseName, const juce::String& suffix);

    /** Any thread. */
    static void send (BrevoxaAudioProcessor& engine, int trackNumber, const juce::String& baseName,
                      const juce::String& suffix);
};
