#pragma once

/** The heights of text a user has to read on the app's panels and windows,
    in pixels at the design size. Any thread. */
namespace TextSizes
{
/** The looks' smallest labels (the captions over a panel's fields): no text
    a user reads is drawn smaller. */
inline constexpr float leastHeight = 12.0f;

/** A panel's field captions, notes and the values written over a bar: a step
    over the least, as their letters (capitals, a mono face's digits, a
    note's lower case) stand lower than a caption's at the same height. */
inline constexpr float fieldText = 14.0f;
} // namespace TextSizes
