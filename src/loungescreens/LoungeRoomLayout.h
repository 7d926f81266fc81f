#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <utility>
#include <vector>

/** The listening room's geometry and texts. The deck is drawn in a design
    space of 1920 x 1080 units, scaled by the smaller of the two ratios and
    centred; the controls around it are placed in pixels. Any thread. */
namespace LoungeRoomLayout
{
inline constexpr float designWidth = 1920.0f, designHeight = 1080.0f;

/** The design space's scale for a room of `width` x `height`. */
float scaleFor (int width, int height);

/** A design point on screen. */
juce::Point<float> toScreen (int width, int height, float x, float y);

juce::Rectangle<int> tapeListBounds (int width, int height);
juce::Rectangle<int> exitBounds();
juce::Rectangle<int> nameBounds (int width);

/** The transport keys, left to right: return to zero, rewind, stop, play,
    fast forward. */
std::array<juce::Rectangle<int>, 5> keyBounds (int width, int height);

/** "mm:ss" (minutes at least two digits, whole seconds). */
juce::String clockText (double seconds);
/** The counter: the position, " / " and the length (60 s while none is known). */
juce::String counterText (double positionSeconds, double lengthSeconds);

/** The line of users online. */
juce::String onlineText (const std::vector<std::pair<juce::String, juce::String>>& users);
} // namespace LoungeRoomLayout
