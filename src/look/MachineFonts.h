#pragma once

#include <juce_graphics/juce_graphics.h>

/** The machine's typefaces. They are embedded in the program from free font
    packages (resources/FONTS.md), so that no drawing depends on the fonts a
    machine has installed and no code names a platform font. Message thread. */
namespace MachineFonts
{
enum class Role
{
    ui,          // captions, dialogs and every "sans-serif" text: Liberation Sans
    uiBold,      // the same, bold
    mono,        // readouts and slider text boxes: Liberation Mono
    monoBold,    // the tape counter and the format display
    handwriting, // the console's scribble strip: Kristi
    knobLabel    // the condensed captions under the knobs: Bebas Neue
};

/** The embedded typeface of a role; the framework's default sans-serif one
    when the program was built without it. */
juce::Typeface::Ptr typeface (Role role);

/** The role's font at `height`. */
juce::Font font (Role role, float height);

/** The embedded typeface that stands in for `font`'s family: the framework's
    default sans-serif, serif and monospaced names and our own faces' names
    map to a role; null for any other family. */
juce::Typeface::Ptr standInFor (const juce::Font& font);

/** How tall `font`'s capital letters stand, in pixels at the font's height:
    what a user reads a text's size by. */
float capHeight (const juce::Font& font);

/** The least scale a screen is drawn at on the screen: where text of
    TextSizes::leastHeight, in whichever of the text faces (sans or mono,
    plain or bold) has the lowest capitals, stands TextSizes::leastCapHeight
    tall. A screen that would be drawn smaller keeps this scale (an overlay)
    or a window that large (a panel's window). */
float leastScale();

inline juce::Font counter (float height)
{
    return font (Role::monoBold, height);
}

inline juce::Font caption (float height, bool bold = true)
{
    return font (bold ? Role::uiBold : Role::ui, height);
}
} // namespace MachineFonts
