#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/** A grain texture of size x size pixels: each pixel black with probability
    one half, at an alpha up to maxAlpha (0...1); another pattern on every call.
    Message thread. */
juce::Image makeNoiseTexture (int size, float maxAlpha);

/** Gives the keyboard focus to the top-level window after the active one
    (wrapping; the first when none of them is active); nothing with fewer than
    two. Message thread. */
void bringNextWindowToFront();

/** The display the desktop calls main, whose work area the windows keep to;
    null when there is none. Message thread. */
const juce::Displays::Display* findMainDisplay();

/** The main display's work area, where windows go: its user area less the
    strips the window manager keeps for its panels (OwnedWindows::workAreaOf);
    none without a main display. Message thread. */
std::optional<juce::Rectangle<int>> findMainWorkArea();

/** Names `window` the application's main window, over which the dialogs and
    tool windows open. Message thread. */
void markAsMainWindow (juce::Component& window);

/** The shown desktop window named the main window; null when there is none.
    Message thread. */
juce::Component* findMainWindow();

/** A width x height window centred over `over`, then moved wholly inside
    `workArea` (one larger than the area is pinned to its left and top
    edges). Any thread. */
juce::Rectangle<int> centreOver (juce::Rectangle<int> over, int width, int height,
                                 juce::Rectangle<int> workArea);

/** Where the top-level `window`, width x height, opens: centred over the
    window it belongs to (before it was shown, or without one, over the main
    window; without that, over the main display's work area) and wholly inside
    the main display's work area, with the window manager's frame once it is
    known; a window larger than the area shrinks to it, its proportions kept,
    as SafeWindowConstrainer refits. Without a main display it stays where it
    is. Every dialog and tool window opens here. Message thread. */
juce::Rectangle<int> placeOverMainWindow (const juce::Component& window, int width, int height);

/** The index of the window that bringNextWindowToFront brings forward, or -1
    when nothing happens. Any thread. */
int nextWindowIndex (int numWindows, int activeIndex) noexcept;

/** How large a hosted plug-in's editor window opens and may grow; it opens
    where every window does (placeOverMainWindow). */
struct PluginWindowPlacement
{
    int width = 0, height = 0; // the content's
    int maxWidth = 0, maxHeight = 0;
    bool resizable = false;
};

/** The sizes of a plug-in editor of editorWidth x editorHeight (400 x 300 when
    it reports less than 1) on the main display's work area (none: 800 x 600
    of room). Any thread. */
PluginWindowPlacement placePluginEditorWindow (std::optional<juce::Rectangle<int>> workArea,
                                               int editorWidth, int editorHeight,
                                               bool editorResizable);
