/*
 * Works out where keys, lights and ticks go and paints them. The keys' horizontal places come from
 * keysOf(), with note n at the centre of its key. drawSlideKeyboard() paints in layers that must
 * keep their order: background, white keys' lights, dividing lines and border, then each black key
 * with its own light, and the ticks. The black bodies hide the parts of the white lights and
 * dividing lines that run under them.
 */
#include "SlideKeyboard.h"

#include <cmath>

namespace SlideKeyboard
{
namespace
{
const juce::Colour paper (0xfff5f5f0);

constexpr Ticks panelTicks{ 16.0f, 10.0f, 6.0f, 2.0f, 1.0f };
constexpr Ticks windowTicks{ 24.0f, 16.0f, 8.0f, 3.0f, 1.5f };

int noteClass (int note) noexcept
{
    // % keeps the sign of its left side: -1 % 12 is -1, and adding 12 before the second % gives
    // 11.
    return ((note % 12) + 12) % 12;
}

/** The reach of a white key's light around x(n), in key widths: under its
    black neighbours as far as the white key's visible face goes. */
std::pair<float, float> whiteLightReach (int note) noexcept
{
    switch (noteClass (note))
    {
    case 0:
    case 5:
        // No black key on the left: the light stops half-way to the white neighbour. On the right
        // it runs to the middle of the black key, where the next white key's light begins.
        return { -0.5f, 1.0f }; // C, F
    case 4:
    case 11:
        return { -1.0f, 0.5f }; // E, B
    default:
        return { -1.0f, 1.0f }; // D, G, A
    }
}

void fillBackground (juce::Graphics& g, const Drawing& d)
{
    if (d.variant == Variant::window && d.look.flat)
    {
        const auto area = d.area.toFloat();
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (d.look.dark ? d.look.chassis : juce::Colour (0xffbdc3c7));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        return;
    }

    g.setColour (paper);
    g.fillRect (d.area);
}
} // namespace

const Ticks& ticksOf (Variant variant) noexcept
{
    return variant == Variant::panel ? panelTicks : windowTicks;
}

Keys keysOf (juce::Rectangle<int> area) noexcept
{
    // Half of the 24 is the margin on each side. An area 984 wide at x 0 gives keys 20 wide and
    // puts note 60 at 12 + 24 x 20 = 492, its middle.
    return { (float) area.getX() + 12.0f, (float) (area.getWidth() - 24) / 48.0f };
}

juce::Rectangle<int> panelArea (juce::Rectangle<int> section) noexcept
{
    auto area = section.reduced (20);
    area.removeFromTop (20);
    area.removeFromBottom (65);
    return area.withWidth (juce::jmax (0, area.getWidth()))
        .withHeight (juce::jmax (0, area.getHeight()));
}

juce::Rectangle<int> windowArea (int width, int height) noexcept
{
    return { 20, 20, juce::jmax (0, width - 40), juce::jmax (0, height - 160) };
}

bool isBlack (int note) noexcept
{
    switch (noteClass (note))
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

juce::uint8 lightAlpha (float pitch, int note) noexcept
{
    const auto d = std::abs (pitch - (float) note);

    // The negated test also catches a NaN pitch, for which d < 1 is false, before it reaches the
    // rounding.
    if (! (d < 1.0f))
        return 0;

    const auto strength = isBlack (note) ? 0.85f : 0.7f;
    // At pitch 60.5 both neighbours are 0.5 away and 0.5^1.5 is about 0.354: white 60 gets 63,
    // black 61 gets 77.
    const auto a = strength * std::pow (1.0f - d, 1.5f);
    return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (255.0f * a));
}
} // namespace SlideKeyboard

void drawSlideKeyboard (juce::Graphics& g, const SlideKeyboard::Drawing& d)
{
    using namespace SlideKeyboard;
    const auto keys = keysOf (d.area);
    const auto k = keys.keyWidth;
    const auto ay = (float) d.area.getY();
    const auto ah = (float) d.area.getHeight();
    const auto b = ay + ah;

    fillBackground (g, d);

    if (d.lightsOn)
    {
        // The end keys' lights would reach past the keyboard's edges.
        const juce::Graphics::ScopedSaveState keep (g);
        // The clip must end with this block, as the ticks drawn later lie below the area.
        g.reduceClipRegion (d.area);

        for (int n = lowestNote; n <= highestNote; ++n)
        {
            if (isBlack (n))
                continue;

            const auto alpha = lightAlpha (d.pitch, n);

            if (alpha == 0)
                continue;

            const auto [l, r] = whiteLightReach (n);
            // The alpha replaces the zero one in the literal.
            g.setColour (juce::Colour (0x00ffcc).withAlpha (alpha));
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (keys.x ((float) n) + l * k, ay,
                                                                    keys.x ((float) n) + r * k, b));
        }
    }

    if (ah > 0.0f)
    {
        g.setColour (juce::Colours::black);

        for (int n = lowestNote; n < highestNote; ++n)
        {
            if (isBlack (n))
                continue;

            const auto c = n % 12;
            // E and B meet the next white key half a key width on; the others divide at the centre
            // of the black key between, which later covers the upper part of the line.
            const auto offset = (c == 4 || c == 11) ? k / 2.0f : k;
            g.fillRect (juce::roundToInt (keys.x ((float) n) + offset), d.area.getY(), 1,
                        d.area.getHeight());
        }
    }

    g.setColour (juce::Colours::black);
    g.drawRect (d.area, 2);

    const auto& ticks = ticksOf (d.variant);
    const auto bodyHeight = 0.65f * ah;

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        const auto x = keys.x ((float) n);
        const auto black = isBlack (n);

        if (black)
        {
            const juce::Rectangle<float> body (x - 0.4f * k, ay, 0.8f * k, bodyHeight);
            g.setColour (juce::Colour (0xff111111));
            g.fillRoundedRectangle (body, 2.0f);
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff555555), 0.0f, ay,
                                                     juce::Colours::black, 0.0f, ay + bodyHeight,
                                                     false));
            g.fillRoundedRectangle (body.getX() + 1.0f, ay + 1.0f,
                                    juce::jmax (0.0f, body.getWidth() - 2.0f),
                                    juce::jmax (0.0f, bodyHeight - 2.0f), 2.0f);

            if (d.lightsOn)
                if (const auto alpha = lightAlpha (d.pitch, n); alpha > 0)
                {
                    g.setColour (juce::Colour (0xffffa500).withAlpha (alpha));
                    g.fillRoundedRectangle (body, 2.0f);
                }
        }

        const auto isC = n % 12 == 0;
        const auto length = isC ? ticks.lengthC : (black ? ticks.lengthBlack : ticks.lengthWhite);
        const auto thickness = isC ? ticks.thicknessC : ticks.thicknessOthers;
        // The cast picks the byte version of withAlpha, where 0x99 is 60 percent; a plain int
        // would be ambiguous. This line, one pixel to the right, is the shadow and goes first,
        // under the tick.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
        g.drawLine (x + 1.0f, b, x + 1.0f, b + length, thickness);
        g.setColour (isC ? juce::Colours::red
                         : (black ? juce::Colour (0xffaaaaaa) : juce::Colours::white));
        g.drawLine (x, b, x, b + length, thickness);
    }
}
