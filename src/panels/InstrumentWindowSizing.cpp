/*
 * Works out the size, limits and position of an instrument window from its design size, the work
 * area and the scale at which texts still read. Both entry points take the same path: the design
 * and its aspect, the maximum, a wanted width cut to the work area, then the least width and the
 * minimum. Heights are derived from widths by the aspect, and the other way round where the height
 * is the tighter limit. The work area may be absent, and its limits are then skipped.
 */
#include "InstrumentWindowSizing.h"

#include <cmath>

namespace InstrumentWindowSizing
{
namespace
{
void applyMaximum (Sizes& s, std::optional<juce::Rectangle<int>> userArea) noexcept
{
    const auto a = s.aspect;
    s.maxWidth = 2 * s.designWidth;
    s.maxHeight = (int) (2 * s.designWidth / a);

    if (userArea.has_value())
    {
        // Width first, then height: the second cut only narrows further, so the first still holds.
        // For 1100 x 555 on 1920 x 1080, a width of 2200 becomes 1920 and the height 968, which
        // fits.
        if (s.maxWidth > userArea->getWidth())
        {
            s.maxWidth = userArea->getWidth();
            s.maxHeight = (int) (userArea->getWidth() / a);
        }

        if (s.maxHeight > userArea->getHeight())
        {
            s.maxHeight = userArea->getHeight();
            s.maxWidth = (int) (userArea->getHeight() * a);
        }
    }
}

/** Half the design, or more where the texts need it, but no more than the maximum. */
int leastWidth (const Sizes& s, float leastScale) noexcept
{
    const auto readable = (int) std::ceil ((double) s.designWidth * leastScale);
    // The maximum caps the readable width, but half the design wins over both, so on a very small
    // work area the result can exceed the maximum.
    return juce::jmax (s.designWidth / 2, juce::jmin (readable, s.maxWidth));
}

/** A width the work area's margin narrowed below the least goes back to it:
    the window then comes nearer the area's edges, its texts still read. */
void raiseToLeast (Sizes& s, float leastScale) noexcept
{
    if (const auto least = leastWidth (s, leastScale); s.width < least)
    {
        s.width = least;
        s.height = (int) (least / s.aspect);
    }
}

void applyMinimum (Sizes& s, float leastScale) noexcept
{
    s.minWidth = leastWidth (s, leastScale);
    s.minHeight = (int) (s.minWidth / s.aspect);
    // Where the least width exceeds the maximum, the maximum is raised to it so that the limits
    // never cross.
    s.maxWidth = juce::jmax (s.minWidth, s.maxWidth);
    s.maxHeight = juce::jmax (s.minHeight, s.maxHeight);
}
} // namespace

const PanelType& panelType (int type) noexcept
{
    static const PanelType types[] = {
        { "KVL Ostrel Mono Synthesizer", 1100, 555, true },
        { "KVL Kadrilo Rhythm Machine", 1350, 480, false },
        { "KVL Quillan Poly Synthesizer", 1350, 555, true },
        { "KVL Veloura", 1350, 500, false },
        { "KVL Stage Keyboard", 1350, 480, true },
    };

    // Types are numbered from 1; a number outside 1 to 5 gets the third entry.
    return type >= 1 && type <= 5 ? types[type - 1] : types[2];
}

int firstWidth (int type) noexcept
{
    const auto& panel = panelType (type);
    // Panels with a keyboard open at three quarters, in whole pixels: 1100 gives 825 and 1350
    // gives 1012.
    return panel.hasKeyboard ? panel.width * 3 / 4 : panel.width;
}

Sizes opening (int type, bool keyboardShown, int rememberedWidth,
               std::optional<juce::Rectangle<int>> userArea, float leastScale) noexcept
{
    const auto& panel = panelType (type);
    Sizes s;
    s.designWidth = panel.width;
    s.designHeight = panel.height + (keyboardShown && panel.hasKeyboard ? keyboardHeight : 0);
    s.aspect = (double) s.designWidth / s.designHeight;
    applyMaximum (s, userArea);

    // A remembered width of 200 or less counts as none. Type 1 then opens at 825 x 416 without its
    // keyboard.
    s.width = rememberedWidth > 200 ? rememberedWidth : firstWidth (type);
    s.height = (int) (s.width / s.aspect);

    if (userArea.has_value())
    {
        // Leaves 100 pixels of the work area free in each direction. On a tiny area this can go
        // below zero, which raiseToLeast then corrects.
        if (s.width > userArea->getWidth() - 100)
        {
            s.width = userArea->getWidth() - 100;
            s.height = (int) ((userArea->getWidth() - 100) / s.aspect);
        }

        if (s.height > userArea->getHeight() - 100)
        {
            s.height = userArea->getHeight() - 100;
            s.width = (int) ((userArea->getHeight() - 100) * s.aspect);
        }
    }

    raiseToLeast (s, leastScale);
    applyMinimum (s, leastScale);
    return s;
}

Sizes refit (int designWidth, int baseHeight, bool keyboardShown, int currentWidth,
             int rememberedWidth, std::optional<juce::Rectangle<int>> userArea,
             float leastScale) noexcept
{
    Sizes s;
    s.designWidth = designWidth;
    s.designHeight = baseHeight + (keyboardShown ? keyboardHeight : 0);
    s.aspect = (double) s.designWidth / s.designHeight;
    applyMaximum (s, userArea);

    // With no usable remembered width the window keeps its current one, and the height follows
    // from the new aspect, taller when the keyboard is shown.
    s.width = rememberedWidth > 200 ? rememberedWidth : currentWidth;
    s.height = (int) (s.width / s.aspect);

    if (userArea.has_value() && s.height > userArea->getHeight() - 100)
    {
        s.height = userArea->getHeight() - 100;
        s.width = (int) ((userArea->getHeight() - 100) * s.aspect);
    }

    raiseToLeast (s, leastScale);
    applyMinimum (s, leastScale);
    s.width = juce::jmax (0, s.width);
    s.height = juce::jmax (0, s.height);
    return s;
}

juce::Rectangle<int> refitBounds (juce::Point<int> topLeft, int width, int height,
                                  std::optional<juce::Rectangle<int>> userArea,
                                  juce::BorderSize<int> frame) noexcept
{
    juce::Rectangle<int> bounds (topLeft.x, topLeft.y, width, height);

    if (! userArea.has_value())
        return bounds;

    // The room of the window's own area: the work area less its frame.
    const auto room = frame.subtractedFrom (*userArea);

    // Moves the window up only if its bottom would leave the room: height 600 at y 500 in a room
    // from 0 to 1000 goes to y 400. A window taller than the room starts at the room's top, which
    // keeps its upper edge in view.
    if (bounds.getBottom() > room.getBottom())
        bounds.setY (juce::jmax (room.getY(), room.getBottom() - height));

    return bounds;
}
} // namespace InstrumentWindowSizing
