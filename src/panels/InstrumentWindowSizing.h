#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** The sizes of a built-in instrument's window: its panel's design size by
    type and keyboard, the size it opens at, its limits, and the size it
    refits to when the on-screen keyboard is switched. Pure, so that the
    window's cases are a table. Any thread. */
namespace InstrumentWindowSizing
{
/** The extra design height of the on-screen keyboard. */
inline constexpr int keyboardHeight = 320;

struct PanelType
{
    const char* title;
    int width, height; // the design size without the keyboard
    bool hasKeyboard;
};

/** The panel of a type (1-5); any other type gets the poly synthesizer's. */
const PanelType& panelType (int type) noexcept;

/** The width a first window of the type opens with: three quarters of the
    design width for the keyboard panels, the whole width for the others. */
int firstWidth (int type) noexcept;

struct Sizes
{
    int designWidth = 0, designHeight = 0;
    double aspect = 0.0;
    int width = 0, height = 0; // the window's content
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
};

/** A new window of `type` with the keyboard shown or not, the type's
    remembered width (over 200 counts) and the main display's work area.
    The window is never narrower than half the design, nor than
    `leastScale` of it (where the panel's texts still read) as far as the
    work area holds it: it opens, and stays, at least that wide. */
Sizes opening (int type, bool keyboardShown, int rememberedWidth,
               std::optional<juce::Rectangle<int>> userArea, float leastScale) noexcept;

/** The window refitted to a base design size (without the keyboard): the
    width stays (the remembered one when over 200, at least the least
    width), the height follows. */
Sizes refit (int designWidth, int baseHeight, bool keyboardShown, int currentWidth,
             int rememberedWidth, std::optional<juce::Rectangle<int>> userArea,
             float leastScale) noexcept;

/** The bounds after a refit: at the window's top-left, moved up so that the
    bottom of its `frame` (the window manager's, round the bounds) stays inside
    the work area, but the frame's top not above the area's top. */
juce::Rectangle<int> refitBounds (juce::Point<int> topLeft, int width, int height,
                                  std::optional<juce::Rectangle<int>> userArea,
                                  juce::BorderSize<int> frame = {}) noexcept;
} // namespace InstrumentWindowSizing
