#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Records the notes that start and end on a keyboard state, in order. */
struct NoteLog : juce::MidiKeyboardState::Listener
{
    void handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float velocity) override
    {
        ons.add (note);
        channels.add (channel);
        velocities.add (velocity);
    }

    void handleNoteOff (juce::MidiKeyboardState*, int, int note, float) override
    {
        offs.add (note);
    }

    juce::Array<int> ons, offs, channels;
    juce::Array<float> velocities;
};
