#pragma once

#include "look/KestromButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** What the about and thanks panels share: their frame, title and body in the
    flat style under the flat default look, else the dark hardware style, and
    their hardware-style push keys. Message thread. */
namespace InfoPanelStyle
{
/** Whether the panels draw in the flat style now. */
bool isFlat();

/** The panel's face for its size: shadow, fill, outline, the title centred in
    (0, 15, w, 25), the separator, and `body` fitted into `bodyArea` in at
    most `maxLines` lines. */
void paint (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
            const juce::String& body, juce::Rectangle<int> bodyArea, int maxLines);

/** The body's colour (before its alpha of 0xD9) in the current style. */
juce::Colour bodyColour();

/** A push key in the panels' colours under `look`, added to `parent`. */
void setUpButton (juce::TextButton& button, KestromButtonLook& look, juce::Component& parent);

/** A key of 280 x 30 centred across a panel of `width`, its top at `y`. */
juce::Rectangle<int> buttonBounds (int width, int y);
} // namespace InfoPanelStyle
