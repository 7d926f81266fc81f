#pragma once

/** The heights of text a user has to read on the app's panels and windows.
    Any thread. */
namespace TextSizes
{
/** The least height of a capital letter that a user reads, in pixels on the
    screen. */
inline constexpr float leastCapHeight = 7.0f;

/** The smallest text a screen is designed with (the captions over a panel's
    fields), in pixels at the design size: no text a user reads is drawn
    smaller. Its capitals stand 7.6 (mono) to 8 px (sans) tall, so that a
    screen may be drawn down to MachineFonts::leastScale (about 0.93) of its
    design size: an instrument panel in a window of a 1366 x 768 screen's
    width. */
inline constexpr float leastHeight = 13.0f;

/** A panel's field captions, notes and the values written over a bar: a step
    over the least, as their letters (capitals, a mono face's digits, a
    note's lower case) stand lower than a caption's at the same height. */
inline constexpr float fieldText = 14.0f;
} // namespace TextSizes
