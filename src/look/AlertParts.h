#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What every look draws alike in the framework's alert windows: the
    framework's message, whose title the looks draw in their own band, and the
    progress bars of progress windows in the look's colours. Message thread. */
namespace AlertParts
{
/** The message a look draws in its own place and style: the window's
    "bodyText" property (questions and notices set it). Empty when the window
    has none, or one of white space only: the look then draws the framework's
    message, which is where a progress window's status goes. */
juce::String bodyText (const juce::AlertWindow& alert);

/** The framework's text layout of `alert`, moved 10 px down from the
    framework's `textArea` to clear the looks' title bands, without its first
    paragraph, the alert's title, which the look has drawn centred in its band
    already. */
void drawFrameworkMessage (juce::Graphics&, const juce::AlertWindow& alert,
                           juce::Rectangle<int> textArea, const juce::TextLayout& layout);

/** An alert's message `body` as the looks draw it: in `font` throughout,
    centred in lines as wide as the window less its sides, under the title
    band and over the buttons. A line is never squeezed nor the text shrunk
    to fit: a word longer than a line (a file's path) breaks where the line
    ends. */
void drawBody (juce::Graphics&, const juce::AlertWindow& alert, const juce::String& body,
               const juce::Font& font, juce::Colour colour);

/** The colours a look gives its progress bars. */
struct ProgressColours
{
    juce::Colour track, fill, text;
};

/** A linear progress bar of `width` x `height` (a square one is the
    framework's spinner, drawn by `look`'s base): the track, the share done in
    the fill (moving stripes while the progress is unknown, below 0 or above
    1) and `text` centred over both, in the nearest shade of the text colour
    that reads on the part of the bar behind it. */
void drawProgressBar (juce::LookAndFeel_V4& look, juce::Graphics&, juce::ProgressBar&, int width,
                      int height, double progress, const juce::String& text,
                      const ProgressColours& colours);
} // namespace AlertParts
