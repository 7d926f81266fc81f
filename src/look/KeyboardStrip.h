#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MusicalTyping;

/** What the on-screen pianos share: the musical typing window and the
    instrument panels' keyboards show one key size, the same captions and the
    same view of the typing octave. Message thread. */
namespace KeyboardStrip
{
/** The piano key width of the run, 35 at start; every piano reads and sets
    this one value (35, 55, 75 or 95). */
float& rememberedKeyWidth() noexcept;

/** The width after `width`: S, M, L, XL, then S again. */
float nextKeyWidth (float width) noexcept;

/** "Key Size: S", M, L or XL for a key width. */
juce::String keySizeCaption (float keyWidth);

/** The velocity label's text: the velocity x 127, rounded. */
juce::String velocityText (float velocity);

/** The lowest key a piano shows at a typing octave: that octave's C (note
    12 octave + 12), one octave lower with small keys, so that the typed
    octave sits in the middle. */
int lowestVisibleKey (int octave, float keyWidth) noexcept;

/** Hands a piano's octave and velocity to the typing state and shows them:
    the two value labels and the piano's lowest visible key. */
void showTypingOctaveAndVelocity (MusicalTyping& typing, int octave, float velocity,
                                  juce::Label& octaveValue, juce::Label& velocityValue,
                                  juce::MidiKeyboardComponent& piano);
} // namespace KeyboardStrip
