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

/** The index of the window that bringNextWindowToFront brings forward, or -1
    when nothing happens. Any thread. */
int nextWindowIndex (int numWindows, int activeIndex) noexcept;

/** Where a hosted plug-in's editor window goes and how large it may grow. */
struct PluginWindowPlacement
{
    juce::Rectangle<int> content; // the content's size, at the window's position
    int maxWidth = 0, maxHeight = 0;
    bool resizable = false;
};

/** The placement of a plug-in editor of editorWidth x editorHeight (400 x 300
    when it reports less than 1) on the main display's work area (none: 800 x
    600 of room at 0, 0), under a title bar of titleBarHeight (30 while it is
    less than 1). The window of the plug-in windows issue opens itself with it.
    Any thread. */
PluginWindowPlacement placePluginEditorWindow (std::optional<juce::Rectangle<int>> workArea,
                                               int editorWidth, int editorHeight,
                                               bool editorResizable, int titleBarHeight);
