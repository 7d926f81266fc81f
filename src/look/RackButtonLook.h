#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ModernLookAndFeel;

/** The rack's push keys: a dark well with a key face that stands 2 px high
    and casts a shadow while up, and sits lower and darker while pressed or
    on. Under the flat look the key and its text are that look's. The rack's
    empty slots, the device panels and their keyboards each hold one.
    Message thread. */
class RackButtonLook : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    /** The text's area in a button of `size`: lower by 4 while the key is
        pressed or on, as its face is. */
    static juce::Rectangle<int> textArea (juce::Rectangle<int> size, bool pressed) noexcept;

    /** `text` as it reads on the key's face, lit or not, in the current look:
        itself where it does, else its nearest shade that does (small text's
        ratio). */
    static juce::Colour readableText (const juce::Button& button, juce::Colour text,
                                      bool pressed) noexcept;

    /** The flat look when it is the application's default; null otherwise. */
    static ModernLookAndFeel* flatLook() noexcept;
};
