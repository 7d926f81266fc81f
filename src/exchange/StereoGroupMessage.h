#pragma once

#include "engine/BrevoxaAudioProcessor.h"

/** Groups the two tracks of a split stereo print: on the message thread it
    enables the first free group under the file's name, puts both tracks in it
    and links their mute and solo, pan and EQ. Nothing when all twelve groups
    are taken or the engine has gone. */
class StereoGroupMessage : public juce::Message
{
public:
    /** `firstTrack` is the pair's left track, 0-based. Any thread. */
    StereoGroupMessage (juce::WeakReference<BrevoxaAudioProcessor> engine, int firstTrack,
                        juce::String name);

    /** Any thread. */
    static void send (juce::WeakReference<BrevoxaAudioProcessor> engine, int firstTrack,
                      const juce::String& name);

    void messageCallback() override;

private:
    juce::WeakReference<BrevoxaAudioProcessor> engine;
    int firstTrack;
    juce::String name;
};
