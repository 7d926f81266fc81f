/*
 * Builds step-key signs from integer coordinates, turned into floats only when added to the path.
 */
#include "KeySign.h"

namespace KeySign
{
juce::Path shape (const juce::String& text, juce::Rectangle<int> area, float fontHeight)
{
    juce::Path p;
    const auto plus = text == "+";

    if (! plus && text != "-")
        return p;

    const auto thickness = juce::jmax (2, juce::roundToInt (fontHeight / 6.0f));
    // At font height 20 the thickness is 3 and the length 12; the difference of 9 is odd, so the
    // length becomes 13 and the inset 5.
    auto length = juce::jmax (thickness * 2, juce::roundToInt (fontHeight * 0.6f));

    // Equal margins each side of the upright bar keep the plus square.
    if ((length - thickness) % 2 != 0)
        ++length;

    const auto left = area.getCentreX() - length / 2, top = area.getCentreY() - length / 2;
    const auto inset = (length - thickness) / 2;
    p.addRectangle ((float) left, (float) (top + inset), (float) length, (float) thickness);

    if (plus)
        p.addRectangle ((float) (left + inset), (float) top, (float) thickness, (float) length);

    return p;
}
} // namespace KeySign
