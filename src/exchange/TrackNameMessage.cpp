/*
 * Names tracks from messages that send() posts and the message thread later runs. The engine is
 * held weakly, so a message that outlives it does nothing. The suffix variant only joins its two
 * texts in the constructor and inherits the callback.
 */
#include "TrackNameMessage.h"

TrackNameMessage::TrackNameMessage (BrevoxaAudioProcessor& e, int number, juce::String newName)
    : engine (&e), trackNumber (juce::String (number)), name (std::move (newName))
{
}

void TrackNameMessage::send (BrevoxaAudioProcessor& engine, int trackNumber,
                             const juce::String& name)
{
    (new TrackNameMessage (engine, trackNumber, name))->post();
}

void TrackNameMessage::messageCallback()
{
    // The number travels as text and is turned back into an integer here.
    if (auto* e = engine.get())
        e->setTrackName (trackNumber.getIntValue(), name);
}

TrackNameSuffixMessage::TrackNameSuffixMessage (BrevoxaAudioProcessor& e, int number,
                                                const juce::String& baseName,
                                                const juce::String& suffix)
    : TrackNameMessage (e, number, baseName + suffix)
{
}

void TrackNameSuffixMessage::send (BrevoxaAudioProcessor& engine, int trackNumber,
                                   const juce::String& baseName, const juce::String& suffix)
{
    (new TrackNameSuffixMessage (engine, trackNumber, baseName, suffix))->post();
}
