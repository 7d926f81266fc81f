/*
 * Derives the pianos' captions, size steps and view from one shared key width.
 */
#include "KeyboardStrip.h"
#include "engine/MusicalTyping.h"

namespace KeyboardStrip
{
float& rememberedKeyWidth() noexcept
{
    static float width = 35.0f;
    return width;
}

float nextKeyWidth (float width) noexcept
{
    // The cuts lie between the four widths, so no exact float match is needed. keySizeCaption uses
    // the same cuts; change both together.
    return width < 40.0f ? 55.0f : width < 60.0f ? 75.0f : width < 80.0f ? 95.0f : 35.0f;
}

juce::String keySizeCaption (float width)
{
    return width < 40.0f   ? "Key Size: S"
           : width < 60.0f ? "Key Size: M"
           : width < 80.0f ? "Key Size: L"
                           : "Key Size: XL";
}

juce::String velocityText (float velocity)
{
    return juce::String (juce::roundToInt (velocity * 127.0f));
}

int lowestVisibleKey (int octave, float keyWidth) noexcept
{
    const auto shift = keyWidth < 50.0f ? 1 : 0;
    // Octave 4 starts at note 60 with 55 px keys and at 48 with 35 px keys; negative results
    // become 0.
    return juce::jmax (0, 12 * (octave - shift) + 12);
}

void showTypingOctaveAndVelocity (MusicalTyping& typing, int octave, float velocity,
                                  juce::Label& octaveValue, juce::Label& velocityValue,
                                  juce::MidiKeyboardComponent& piano)
{
    octaveValue.setText (juce::String (octave), juce::dontSendNotification);
    velocityValue.setText (velocityText (velocity), juce::dontSendNotification);
    typing.octave.exchange (octave);
    typing.velocity.exchange (velocity);
    // The view follows the remembered width, not the piano's own, so set that first.
    piano.setLowestVisibleKey (lowestVisibleKey (octave, rememberedKeyWidth()));
}
} // namespace KeyboardStrip
