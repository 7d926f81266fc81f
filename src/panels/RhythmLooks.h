#pragma once

#include "look/ModernLookAndFeel.h"

/** What the rhythm machine's panel, sequencer and drum pads share of the
    two looks: the flat look when it is the default, and the colours of the
    vintage one. Message thread. */
namespace RhythmLooks
{
/** The flat look when it is the application's default, else null. */
inline ModernLookAndFeel* defaultFlat()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

inline const juce::Colour cream{ 0xffd0c0b0 };
inline const juce::Colour green{ 0xff849c82 };
inline const juce::Colour key{ 0xffe8dfd5 };
inline const juce::Colour stepOff{ 0xff333333 };
inline const juce::Colour commandBlack{ 0xff222222 };
inline const juce::Colour lightGrey{ 0xffd3d3d3 };
inline const juce::Colour column{ 0xffadbdab };
inline const juce::Colour windowGrey{ 0xff2b2b2b };
inline const juce::Colour sampleText = juce::Colours::white.withAlpha ((juce::uint8) 230);
inline const juce::Colour hoverText{ 0xffffa500 };
} // namespace RhythmLooks
