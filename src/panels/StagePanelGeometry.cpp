/*
 * Places the stage keyboard panel's parts and formats its knob values. The left edge and width
 * come from the slide panel's frame, so both title bands line up sideways, while the vertical
 * places are fixed figures; just the keyboard band hangs from the bottom edge.
 */
#include "StagePanelGeometry.h"
#include "SlidePanelGeometry.h"

#include <cmath>

namespace StagePanelGeometry
{
Layout layoutOf (int width, int height)
{
    Layout l;
    const auto frame = SlidePanelGeometry::frameOf (width, height);
    const auto r = frame.right();
    l.x0 = frame.x0;
    l.w0 = frame.w0;
    // The title band does not scale with the height: the keyboard only adds below.
    l.title = { l.x0, 37, l.w0, 40 };
    l.presetButton = { r - 150, 47, 130, 20 };
    l.midiLearnButton = { r - 250, 47, 90, 20 };
    l.keyboardButton = { r - 310, 47, 50, 20 };
    l.keyboard = { 0, height - keyboardHeight, width, keyboardHeight };
    l.modelSelect = { l.x0 + 15, 82, l.w0 - 30, 100 };
    l.toneAndModulation = { l.x0 + 15, 197, l.w0 - 30, 150 };

    const auto c = l.modelSelect.getX() + l.modelSelect.getWidth() / 2;

    // Six buttons of 140 at steps of 155 span 5 x 155 + 140 = 915, and 457 is half of that, so the
    // row is centred.
    for (int i = 0; i < numModels; ++i)
        l.modelButtons[(size_t) i] = { c - 457 + 155 * i, 127, 140, 34 };

    const auto step = (float) l.toneAndModulation.getWidth() / (float) numKnobs;
    const auto half = (int) (step * -0.5f);

    for (int i = 0; i < numKnobs; ++i)
    {
        const auto cx = l.toneAndModulation.getX() + (int) ((float) i * step) - half;
        l.knobs[(size_t) i] = { cx - 30, l.toneAndModulation.getY() + 65, 60, 76 };
        l.captions[(size_t) i] = { cx - 50, l.toneAndModulation.getY() + 45, 100, 20 };
    }

    return l;
}

juce::String formatStageKnobValue (double value, const juce::String& unit)
{
    if (unit == " dB")
    {
        // A cut that rounds to nothing shows as 0.0, not -0.0.
        const auto tenths = std::round (value * 120.0);
        // tenths counts steps of 0.1 dB: a value of 0.5 gives 60, shown as +6.0 dB. Minus zero
        // equals 0.0 here and is replaced by it.
        return (value > 0.0 ? "+" : "") + juce::String (tenths == 0.0 ? 0.0 : tenths / 10.0, 1)
               + " dB";
    }

    if (unit == " Hz")
        return juce::String (value, 1) + " Hz";

    return juce::String (value, 2);
}
} // namespace StagePanelGeometry
