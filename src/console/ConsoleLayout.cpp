/*
 * Works out where the console's and a channel strip's controls sit, as rectangles computed from
 * size and look alone. A strip is laid top down by a Column that hands out heights until its space
 * runs out, and the fader takes what is left. The console uses fixed places for its aux columns
 * and divides the width beside the master column among eight strips.
 */
#include "ConsoleLayout.h"

namespace ConsoleLayout
{
namespace
{
/** Hands out pieces from the top of what remains; a piece that no longer
    fits gets what is left, down to 0. */
struct Column
{
    int y = 0, remaining = 0;

    // The height is limited to 0..remaining, so a call past the end returns the current y and
    // moves nothing.
    int take (int height)
    {
        const auto h = juce::jlimit (0, juce::jmax (0, remaining), height);
        const auto top = y;
        y += h;
        remaining -= h;
        return top;
    }

    // Tells the height take would hand out now without moving on, so callers ask this first and
    // then take the result.
    int taken (int height) const { return juce::jlimit (0, juce::jmax (0, remaining), height); }
};

juce::Rectangle<int> box (int x, int y, int w, int h)
{
    return { x, y, juce::jmax (0, w), juce::jmax (0, h) };
}
} // namespace

Strip strip (int w, int h, bool flat, int trackIndex)
{
    Strip s;
    // The vintage look with h = 900 keeps 160 at the foot and gives the column 740; a strip no
    // taller than the foot leaves the column nothing.
    const auto bottom = juce::jmin (h, flat ? 42 : 160);
    const auto r = h - bottom;
    Column c{ 0, r };

    c.take (meterHeight);

    {
        const auto ioHeight = c.taken (flat ? 24 : 20);
        s.io = box (2, c.take (ioHeight), w - 4, ioHeight);
    }

    c.take (4);

    const auto rowHeight = flat ? 72 : 54;
    const auto k = flat ? 58 : 44;

    for (auto& knob : s.knobs)
    {
        const auto rh = c.taken (rowHeight);
        const auto top = c.take (rh);
        // A full row puts the knob at its top. A squeezed one keeps the knob's size and centres
        // it: rh = 20 with k = 44 starts it 12 pixels above the row.
        knob = box ((w - k) / 2, top + (juce::jmin (rh, k) - k) / 2, k, k);
    }

    c.take (4);
    const auto buttonHeight = flat ? 30 : 20;

    for (auto* b : { &s.pre, &s.ins })
    {
        const auto bh = c.taken (buttonHeight);
        *b = box (4, c.take (bh), w - 8, bh);
    }

    c.take (4);
    const auto rowH = flat ? 32 : 24;
    const auto rowGap = flat ? 4 : 2;
    const auto half = w / 2;
    const std::pair<juce::Rectangle<int>*, juce::Rectangle<int>*> rows[] = {
        { &s.autoButton, &s.phase }, { &s.mute, &s.solo }, { &s.monitor, &s.arm }
    };

    for (int i = 0; i < 3; ++i)
    {
        if (i > 0)
            c.take (rowGap);

        const auto bh = c.taken (rowH);
        const auto top = c.take (bh);
        *rows[i].first = box (1, top, half - 2, bh);
        *rows[i].second = box (half + 1, top, w - half - 2, bh);
    }

    c.take (6);
    const auto faderWidth = flat ? 64 : 44;
    s.fader = box ((w - faderWidth) / 2, c.y + 4, faderWidth, c.remaining - 4);

    s.name = box (0, r + (flat ? 0 : 50), w, flat ? 42 : 40);
    s.nameTiltDegrees = (trackIndex % 2 != 0) ? 1.5f : -2.0f;
    return s;
}

Console console (int w, int h, bool flat)
{
    Console c;
    c.masterWidth = juce::jmin (w, 200);

    const auto rackTop = flat ? 300 : 275;
    c.rack =
        box (3, rackTop, 188, juce::jmax (0, juce::jmax (0, h - rackTop) - (flat ? 320 : 470)));

    const int xs[] = { flat ? 25 : 35, flat ? 105 : 95 };
    const auto cw = flat ? 54 : 44;
    const auto y = flat ? 850 : 625;
    const auto fh = flat ? 130 : 110;
    const auto k = flat ? 46 : 32;

    for (int i = 0; i < 2; ++i)
    {
        auto& a = c.aux[(size_t) i];
        a.x = xs[i];
        a.y = y;
        a.width = cw;
        a.faderHeight = fh;
        a.autoButton = box (a.x, y - 48, cw, 20);
        a.mute = box (a.x, y - 26, cw, 20);
        a.fader = box (a.x, y, cw, fh);
        a.pan = box (a.x + cw / 2 - k / 2, y + fh + 16, k, k);
    }

    // Integer division leaves up to 7 pixels unused at the right. With w = 1000 each strip gets
    // 100, is drawn 98 wide, and the nudges put the first two at 195 and 298.
    const auto stripWidth = (w - c.masterWidth) / 8;

    for (int i = 0; i < 8; ++i)
    {
        const auto nudge = i == 0 ? -5 : (i == 1 ? -2 : 0);
        c.strips[(size_t) i] = box (c.masterWidth + i * stripWidth + nudge, 0, stripWidth - 2, h);
    }

    return c;
}

juce::Rectangle<int> meterBox (bool flat)
{
    return { 15, 45, flat ? 120 : 100, 160 };
}
} // namespace ConsoleLayout
