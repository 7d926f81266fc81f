#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's title as the newer window managers and tools read it: the
    framework sets only WM_NAME, and those that read _NET_WM_NAME (UTF-8)
    show a window without it as untitled. */
namespace X11WindowTitle
{
/** Sets `window`'s _NET_WM_NAME and _NET_WM_ICON_NAME to `title` (type
    UTF8_STRING). Nothing without a window on the desktop or without an X
    display. Message thread. */
void set (juce::Component& window, const juce::String& title);
} // namespace X11WindowTitle
