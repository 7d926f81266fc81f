#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The "-" and "+" captions of small step keys, drawn as bars on whole pixels:
    a font's hyphen and plus are one smoothed pixel thick at a key's size and
    never reach their colour, least of all on a lit face. Message thread. */
namespace KeySign
{
/** `text` as bars centred in `area`, as heavy as a bold caption of
    `fontHeight`; an empty path when `text` is not a lone "-" or "+". */
juce::Path shape (const juce::String& text, juce::Rectangle<int> area, float fontHeight);
} // namespace KeySign
