#include "MusicalTyping.h"

MusicalTyping::MusicalTyping (KeyboardNoteQueue& n) : notes (n)
{
    keyboardState.addListener (this);
}

MusicalTyping::~MusicalTyping()
{
    keyboardState.removeListener (this);
}

int MusicalTyping::noteForKey (int keyCode, int octaveNumber) noexcept
{
    // Offsets in layout order: each key a semitone above the one before.
    static constexpr const char* keys = "awsedftgyhujkolp";
    int offset = -1;

    if (keyCode == ';' || keyCode == ':')
        offset = 16;
    else if (keyCode == '\'' || keyCode == '"')
        offset = 17;
    else if (keyCode > 0 && keyCode < 128)
        for (int i = 0; keys[i] != 0; ++i)
            if (juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) keyCode) == keys[i])
                offset = i;

    return offset < 0 ? -1 : 12 * octaveNumber + 12 + offset;
}

int MusicalTyping::octaveStepForKey (int keyCode) noexcept
{
    return keyCode == 'Z' || keyCode == 'z' ? -1 : keyCode == 'X' || keyCode == 'x' ? 1 : 0;
}

float MusicalTyping::velocityStepForKey (int keyCode) noexcept
{
    return keyCode == 'C' || keyCode == 'c'   ? -0.1f
           : keyCode == 'V' || keyCode == 'v' ? 0.1f
                                              : 0.0f;
}

int MusicalTyping::stepOctave (int delta) noexcept
{
    const auto next = juce::jlimit (minOctave, maxOctave, octave.load() + delta);
    octave.exchange (next);
    return next;
}

float MusicalTyping::stepVelocity (float delta) noexcept
{
    const auto next = juce::jlimit (minVelocity, maxVelocity, velocity.load() + delta);
    velocity.exchange (next);
    return next;
}

void MusicalTyping::handleNoteOn (juce::MidiKeyboardState*, int channel, int note, float v)
{
    queue (juce::MidiMessage::noteOn (channel, note, v));
}

void MusicalTyping::handleNoteOff (juce::MidiKeyboardState*, int channel, int note, float v)
{
    queue (juce::MidiMessage::noteOff (channel, note, v));
}

void MusicalTyping::queue (const juce::MidiMessage& message)
{
    // Only a callback that stood still through thousands of notes fills the
    // queue; a note-on that does not fit then is not played, while a note-off
    // always reaches the instruments (the queue keeps room for it).
    notes.addMessageToQueue (message);
}
