/*
 * Turns a room size into positions and readable texts for the listening room. Deck points and
 * transport keys share one scale and centring, so they stay aligned as the room changes size,
 * while the tape list, exit and name boxes are worked out in plain pixels. The functions keep no
 * state; the result depends on the arguments alone.
 */
#include "LoungeRoomLayout.h"

namespace LoungeRoomLayout
{
float scaleFor (int width, int height)
{
    return juce::jmin ((float) width / designWidth, (float) height / designHeight);
}

juce::Point<float> toScreen (int width, int height, float x, float y)
{
    const auto s = scaleFor (width, height);
    // Half of the unused space goes on either side: at 1920 x 1200 the scale is 1 and y gains
    // (1200 - 1080) / 2 = 60.
    return { ((float) width - designWidth * s) / 2.0f + x * s,
             ((float) height - designHeight * s) / 2.0f + y * s };
}

juce::Rectangle<int> tapeListBounds (int width, int height)
{
    // A room lower than 150 pixels gives its whole height to the list.
    const auto h = juce::jmin (height, 150);
    return { 0, height - h, width, h };
}

juce::Rectangle<int> exitBounds()
{
    return { 20, 20, 100, 30 };
}

juce::Rectangle<int> nameBounds (int width)
{
    return { width - 170, 20, 150, 24 };
}

std::array<juce::Rectangle<int>, 5> keyBounds (int width, int height)
{
    // At 1920 x 1080 the row is 5 * 50 + 4 * 8 = 282 wide and half is 141, so x starts at 821
    // (821.5 cut) and y is 830 - 60 - 30 = 740.
    const auto s = scaleFor (width, height);
    const auto kw = (int) (50.0f * s), gap = (int) (8.0f * s), kh = (int) (30.0f * s);
    const auto half = (5 * kw + 4 * gap) / 2;
    // The row is centred on design x 962.5 and stands above design y 830.
    auto x =
        (int) (((float) width - designWidth * s) / 2.0f + 745.0f * s + 217.5f * s - (float) half);
    const auto y =
        (int) (((float) height - designHeight * s) / 2.0f + 830.0f * s) - (int) (60.0f * s) - kh;

    std::array<juce::Rectangle<int>, 5> keys;
    for (auto& k : keys)
    {
        k = { x, y, kw, kh };
        x += kw + gap;
    }
    return keys;
}

juce::String clockText (double seconds)
{
    // Fractions are cut and negative times count as zero: 75.9 gives "01:15".
    const auto whole = juce::jmax (0, (int) seconds);
    return juce::String (whole / 60).paddedLeft ('0', 2) + ":"
           + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String counterText (double positionSeconds, double lengthSeconds)
{
    return clockText (positionSeconds) + " / "
           + clockText (lengthSeconds > 0.0 ? lengthSeconds : 60.0);
}

juce::String onlineText (const std::vector<std::pair<juce::String, juce::String>>& users)
{
    juce::String text ("Users Online: ");

    if (users.empty())
        return text + "Just You...";

    for (const auto& [name, platform] : users)
        text << name << " (" << platform << ")   ";

    return text;
}
} // namespace LoungeRoomLayout
