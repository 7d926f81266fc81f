/*
 * Turns a window size into pixel rectangles, with no state kept between calls. For the panel,
 * panelAreas comes first, and its sections are then passed to the functions that place buttons,
 * knobs and captions inside them. The sequencer and pads windows work the same way: sequencer and
 * pads fix the cell sizes, and the members of the returned struct derive each position from those.
 * Many constants are sums of margins and gaps used elsewhere, so a changed gap has to be changed
 * in both places.
 */
#include "RhythmPanelGeometry.h"

namespace RhythmPanelGeometry
{
namespace
{
/** A fraction of the 1920 x 971 picture, in single precision, truncated. */
int share (int size, float numerator, float denominator) noexcept
{
    return (int) ((float) size * numerator / denominator);
}
} // namespace

PanelAreas panelAreas (int width, int height) noexcept
{
    // At 1350 x 480 this gives x0 112, w0 1135, ty 37 and lower 407.
    PanelAreas a;
    a.x0 = share (width, 160.0f, 1920.0f);
    a.w0 = share (width, 1615.0f, 1920.0f);
    a.ty = share (height, 75.0f, 971.0f);
    const auto lower = share (height, 825.0f, 971.0f);
    a.titleHeight = juce::jmin (lower, 35);
    // The 145 is the 40 above the sections, the 15 below them and the master row's 90, so the
    // master row ends exactly at ty + lower: 37 + 407 = 444.
    const auto s = lower - 145;
    const auto top = a.ty + 40;
    // The pattern keys are wide enough for their names at the least text
    // height ("ELECTRO" on one line); the step grid's gaps give the room.
    const auto patternW = (int) ((float) a.w0 * 0.24f);
    const auto matrixW = (int) ((float) a.w0 * 0.31f);
    a.pattern = { a.x0 + 15, top, patternW, s };
    a.matrix = { a.x0 + 30 + patternW, top, matrixW, s };
    // The 60 is four gaps of 15: left of the pattern, between the three sections and right of the
    // mixer. With w0 1135 the widths are 272, 351 and 452.
    a.mixer = { a.matrix.getRight() + 15, top, a.w0 - matrixW - patternW - 60, s };
    a.master = { a.x0 + 15, top + s + 15, a.w0 - 30, 90 };
    return a;
}

juce::Rectangle<int> presetButton (const PanelAreas& a) noexcept
{
    // The four title buttons sit at fixed distances from the right edge, each 10 from its
    // neighbour. Widening one means moving those to its left.
    return { a.right() - 150, a.ty + 10, 130, 20 };
}

juce::Rectangle<int> midiLearnButton (const PanelAreas& a) noexcept
{
    return { a.right() - 250, a.ty + 10, 90, 20 };
}

juce::Rectangle<int> matrixButton (const PanelAreas& a) noexcept
{
    return { a.right() - 320, a.ty + 10, 60, 20 };
}

juce::Rectangle<int> padsButton (const PanelAreas& a) noexcept
{
    return { a.right() - 380, a.ty + 10, 50, 20 };
}

juce::Rectangle<int> patternButton (juce::Rectangle<int> area, int i) noexcept
{
    // Columns share the width left over as five equal gaps d, rows the height left over as five
    // gaps e. In a 272 x 262 area c is 60, d 6 and e 19, so button 5 (column 1, row 1) lies 72
    // right of and 109 below the area's corner.
    const auto c = (area.getWidth() - 30) / 4;
    const auto d = (area.getWidth() - 4 * c) / 5;
    const auto e = (area.getHeight() - 164) / 5;
    return { area.getX() + d + (c + d) * (i % 4), area.getY() + 45 + e + (e + 26) * (i / 4), c,
             26 };
}

juce::Rectangle<int> rowLabel (juce::Rectangle<int> area, int pad) noexcept
{
    const auto b = (area.getHeight() - 220) / 11;
    // The label is 20 high and starts 2 above its 16 high step buttons, which centres it on them.
    // Both functions must use the same b, or the rows drift apart.
    return { area.getX() + 5, area.getY() + 48 + b + pad * (b + 16), 30, 20 };
}

juce::Rectangle<int> stepButton (juce::Rectangle<int> area, int pad, int step) noexcept
{
    const auto groupW = (area.getWidth() - 50) / 4;
    // Four 16 wide buttons take 64 of each beat group, and the rest is split into five gaps. At
    // width 351 groupW is 75 and inset 2, so step 5 starts at 35 + 2 + 18 + 75 = 130.
    const auto inset = (groupW - 64) / 5;
    const auto b = (area.getHeight() - 220) / 11;
    return { area.getX() + 35 + inset + (step % 4) * (inset + 16) + (step / 4) * groupW,
             area.getY() + 50 + b + pad * (b + 16), 16, 16 };
}

juce::Rectangle<int> beatShade (juce::Rectangle<int> area, int group) noexcept
{
    const auto g = (area.getWidth() - 40) / 4;
    // Doubling g skips the unshaded beat between the two shaded ones.
    return { area.getX() + 35 + 2 * g * group, area.getY() + 35, g - 2, area.getHeight() - 45 };
}

namespace
{
int channelWidth (juce::Rectangle<int> area) noexcept
{
    return area.getWidth() / 10;
}

int channelCentre (juce::Rectangle<int> area, int pad) noexcept
{
    return area.getX() + pad * channelWidth (area) + area.getWidth() / 20;
}
} // namespace

juce::Rectangle<int> mixerCaption (juce::Rectangle<int> area, int pad, int knob) noexcept
{
    // At height 262 k is 57, exactly a 15 high caption plus a 42 high knob. In a lower mixer the
    // knobs run into the next caption.
    const auto k = (area.getHeight() - 90) / 3;
    // Subtracting the same truncated half width that channelCentre added gives back the channel's
    // left edge without a rounding error.
    return { channelCentre (area, pad) - area.getWidth() / 20, area.getY() + 55 + knob * k,
             channelWidth (area), 15 };
}

juce::Rectangle<int> mixerKnob (juce::Rectangle<int> area, int pad, int knob) noexcept
{
    return { channelCentre (area, pad) - 21, mixerCaption (area, pad, knob).getY() + 15, 42, 42 };
}

juce::Rectangle<int> sampleButton (juce::Rectangle<int> area, int pad) noexcept
{
    return { channelCentre (area, pad) - area.getWidth() / 20 + 2, area.getBottom() - 25,
             channelWidth (area) - 4, 18 };
}

juce::Rectangle<int> padName (juce::Rectangle<int> area, int pad) noexcept
{
    return { area.getX() + pad * channelWidth (area), area.getY() + 32, channelWidth (area), 20 };
}

juce::Rectangle<int> mixerSeparator (juce::Rectangle<int> area, int pad) noexcept
{
    return { area.getX() + pad * channelWidth (area), area.getY() + 35, 1, area.getHeight() - 45 };
}

juce::Rectangle<int> masterCaption (juce::Rectangle<int> area, int j) noexcept
{
    return { area.getX() + 30 + 80 * j, area.getY() + 6, 70, 20 };
}

juce::Rectangle<int> masterKnob (juce::Rectangle<int> area, int j) noexcept
{
    return { area.getX() + 42 + 80 * j, area.getY() + 26, 46, 64 };
}

namespace
{
juce::Rectangle<int> masterButton (juce::Rectangle<int> area, int fromRight) noexcept
{
    // The distance runs to the button's left edge. Callers step it by 125, which leaves 15 between
    // buttons 110 wide.
    return { area.getRight() - fromRight, area.getY() + area.getHeight() / 2 - 15, 110, 30 };
}
} // namespace

juce::Rectangle<int> playButton (juce::Rectangle<int> area) noexcept
{
    return masterButton (area, 150);
}

juce::Rectangle<int> dawSyncButton (juce::Rectangle<int> area) noexcept
{
    return masterButton (area, 275);
}

juce::Rectangle<int> clearButton (juce::Rectangle<int> area) noexcept
{
    return masterButton (area, 400);
}

juce::Rectangle<int> stepColumn (juce::Rectangle<int> top, juce::Rectangle<int> bottom) noexcept
{
    return { top.getX() - 3, top.getY() - 5, top.getWidth() + 6,
             bottom.getBottom() - top.getY() + 10 };
}

//==============================================================================
Sequencer sequencer (int width, int height) noexcept
{
    // Sizes stay at 0 in a window too small for any grid.
    Sequencer s;
    // At 1100 x 700 rowH is 50, gridH 545, top 55, stepW 57 and left 11.
    s.rowH = juce::jmax (0, juce::jmin ((height - 130) / 10, 50));
    s.gridH = 10 * s.rowH + 45;
    s.top = (height - s.gridH - 45) / 2;
    s.stepW = juce::jmax (0, juce::jmin ((width - 175) / 16, 60));
    // The 165 is 60 for the labels, fifteen gaps of 5 and three extra beat gaps of 10, matching
    // the offsets in step.
    s.left = (width - (16 * s.stepW + 165)) / 2;
    return s;
}

juce::Rectangle<int> Sequencer::rowLabel (int pad) const noexcept
{
    return { left, top + pad * (rowH + 5), 50, rowH };
}

juce::Rectangle<int> Sequencer::step (int pad, int s) const noexcept
{
    return { left + 60 + s * (stepW + 5) + (s / 4) * 10, top + pad * (rowH + 5), stepW, rowH };
}

juce::Rectangle<int> Sequencer::clearButton() const noexcept
{
    // Its right edge, left + 165 + 16 * stepW, lines up with that of the last step.
    return { left + 65 + 16 * stepW, top + gridH + 15, 100, 26 };
}

juce::Rectangle<int> Sequencer::beatShade (int group) const noexcept
{
    const auto first = 8 * group;
    return step (0, first).getUnion (step (9, first + 3)).expanded (5); // pads 0 to 9
}

//==============================================================================
Pads pads (int width, int height) noexcept
{
    Pads p;
    // The 80 is a margin of 20 on each side and four gaps of 10, as pad places them.
    p.padW = juce::jmax (0, (width - 80) / 5);
    p.padH = juce::jmax (0, (juce::jmax (height - 50, 0) - 10) / 2);

    auto bar = juce::Rectangle<int> (0, 2, width, height < 30 ? juce::jmax (0, height - 4) : 26)
                   .withTrimmedRight (10);

    // Cells are cut from the right edge inwards, so the list's order is the order on screen from
    // right to left. A bar too narrow yields shortened or empty cells.
    for (auto* cell : { &p.velocityUp, &p.velocityValue, &p.velocityDown, &p.velocityCaption })
    {
        const auto wanted = cell == &p.velocityValue ? 40 : cell == &p.velocityCaption ? 70 : 25;
        *cell = bar.removeFromRight (wanted);
    }

    return p;
}

juce::Rectangle<int> Pads::pad (int index) const noexcept
{
    const auto column = index % 5;
    const auto y = index < 5 ? 40 : 50 + padH;
    return { 20 + column * (padW + 10), y, padW, padH };
}

//==============================================================================
juce::Point<int> firstWindowSize (juce::Point<int> remembered,
                                  std::optional<juce::Rectangle<int>> workArea) noexcept
{
    if (! workArea.has_value())
        return remembered;

    // Each side is capped alone, so proportions can change: 1100 x 700 in a 1000 x 900 work area
    // gives 960 x 700.
    return { juce::jmin (remembered.x, workArea->getWidth() - 40),
             juce::jmin (remembered.y, workArea->getHeight() - 40) };
}
} // namespace RhythmPanelGeometry
