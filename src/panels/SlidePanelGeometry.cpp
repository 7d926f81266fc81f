/*
 * Turns a panel size into the rectangles of its parts. frameOf() gives the inner band, layoutOf()
 * sets two sections across its top and four in a row below, and knobRow() fills each section but
 * the slide control. The knobs are appended section by section, 6 + 4 + 3 + 4 + 4 = 21, and the
 * list carries no names, so the order of the appends is part of the result.
 */
#include "SlidePanelGeometry.h"
#include "SlideKeyboard.h"

namespace SlidePanelGeometry
{
const std::array<const char*, numSections> sectionTitles{ "GLOBAL",          "SLIDE CONTROL",
                                                          "OSCILLATORS",     "FILTER",
                                                          "FILTER ENVELOPE", "AMP ENVELOPE" };

Frame frameOf (int width, int height) noexcept
{
    // The band of the 1920 x 971 picture: 160 and 1600 across, 75 down. The
    // factors are single-precision constants, the products exact and
    // truncated: 1350 wide gives w0 = 1124 (a single-precision product would
    // round up to 1125).
    const auto of = [] (int size, float factor) { return (int) ((double) size * (double) factor); };
    return { of (width, 0.083333336f), of (width, 0.8333333f), of (height, 0.07723996f) };
}

std::vector<KnobPlace> knobRow (juce::Rectangle<int> section, int count, int offset)
{
    std::vector<KnobPlace> places;

    if (count <= 0)
        return places;

    const auto step = (float) section.getWidth() / (float) count;
    // Negative, so taking it away below moves right. For six knobs across 430, a step of 71.67
    // gives -35, and the first centres lie 35, 106 and 178 from the left.
    const auto half = (int) (step * -0.5f);

    for (int i = 0; i < count; ++i)
    {
        const auto cx = (int) ((float) i * step) - half + section.getX();
        places.push_back ({ { cx - 20, section.getY() + offset, 40, 56 },
                            { cx - 35, section.getY() + offset - 18, 70, 20 } });
    }

    return places;
}

Layout layoutOf (int width, int height)
{
    Layout l;
    const auto f = frameOf (width, height);
    const auto r = f.right();
    l.frame = f;
    l.title = { f.x0, f.ty, f.w0, juce::jmin ((int) ((float) height * 0.84963953f), 40) };
    l.presetButton = { r - 150, f.ty + 10, 130, 20 };
    l.midiLearnButton = { r - 250, f.ty + 10, 90, 20 };

    const juce::Rectangle<int> globalArea (f.x0 + 15, f.ty + 45, 430, 180);
    // The width left after margins of 15 on both sides, the 430 of the first section and a gap of
    // 15: 475 in all.
    const juce::Rectangle<int> slide (globalArea.getX() + 445, f.ty + 45, f.w0 - 475, 180);
    l.sections[global] = globalArea;
    l.sections[slideControl] = slide;

    l.strip = { slide.getX() + 20, slide.getY() + 105, slide.getWidth() - 40, 40 };
    l.keyboard = SlideKeyboard::panelArea (slide);
    const auto buttonsX = slide.getRight();
    l.touchButton = { buttonsX - 215, slide.getY() + 8, 65, 24 };
    l.lightsButton = { buttonsX - 145, slide.getY() + 8, 65, 24 };
    l.keyboardButton = { buttonsX - 75, slide.getY() + 8, 65, 24 };

    const auto c = globalArea.getX() + 430 / 2;
    // Gate 120, gap 10 and latch 70 make 200, centred on c.
    l.gateButton = { c - 100, globalArea.getY() + 45, 120, 24 };
    l.latchButton = { c + 30, globalArea.getY() + 45, 70, 24 };

    // The row shares the band in 13 parts, 4 for the oscillators and 3 for each other section,
    // after five gaps of 15 (75) are taken off. A band of 1124 gives 322 and 242.
    const auto o = (4 * f.w0 - 300) / 13;
    const auto t = (3 * f.w0 - 225) / 13;
    const auto y = f.ty + 240;
    l.sections[oscillators] = { f.x0 + 15, y, o, 150 };
    l.sections[filter] = { l.sections[oscillators].getX() + o + 15, y, t, 150 };
    l.sections[filterEnvelope] = { l.sections[filter].getX() + t + 15, y, t, 150 };
    l.sections[ampEnvelope] = { l.sections[filterEnvelope].getX() + t + 15, y, t, 150 };

    const auto boxAt = [y] (int x, int extra) -> KnobPlace {
        return { { x - extra / 2, y + 45, 80 + extra, 22 }, { x, y + 27, 80, 20 } };
    };
    // Negative distances to a knob column's centre: d1 and d2 fall on the first and fourth of the
    // four oscillator knobs, d3 on the middle of the three filter knobs. With o = 322, d2 is -281,
    // which matches knobRow().
    const auto d1 = (int) ((float) o * 0.25f * -0.5f);
    const auto d2 = (int) ((float) o * 0.25f * -3.5f);
    const auto d3 = (int) ((float) (t / 3) * -1.5f);
    // The filter's box is wider, for "Band Pass" at the least text height.
    l.boxes = { boxAt (l.sections[oscillators].getX() - d1 - 40, 0),
                boxAt (l.sections[oscillators].getX() - d2 - 40, 0),
                boxAt (l.sections[filter].getX() - d3 - 40, 16) };

    const auto append = [&l] (const std::vector<KnobPlace>& row)
    { l.knobs.insert (l.knobs.end(), row.begin(), row.end()); };
    append (knobRow (globalArea, 6, 100));
    append (knobRow (l.sections[oscillators], 4, 86));
    append (knobRow (l.sections[filter], 3, 86));
    append (knobRow (l.sections[filterEnvelope], 4, 86));
    append (knobRow (l.sections[ampEnvelope], 4, 86));
    return l;
}
} // namespace SlidePanelGeometry
