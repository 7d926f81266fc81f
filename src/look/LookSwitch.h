#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Takes a switch of the look, or new colours of the look in use, to every
    window of the application at once. A window hears of a look change only
    through its own component tree, and the screen shows a window's old
    pixels until something repaints it: without this, the main window's menu
    bar and every open tool window or dialog would keep the old look until the
    pointer crossed them or they were opened again. Message thread. */
namespace LookSwitch
{
/** Every window on the desktop, and the top-level component holding `origin`
    when that is not on the desktop (an editor tested without a window),
    hears the change through all its components (lookAndFeelChanged, which is
    where a component re-reads colours it keeps) and is repainted whole. A
    window that was given `previous` (the look in use before the switch, when
    another look takes its place) follows the default look from now on. A
    menu bar lays its items out in the new look and lights an item only while
    the pointer is over it. */
void showEverywhere (juce::Component& origin, const juce::LookAndFeel* previous = nullptr);

/** The menu bar's items laid out again in its look, with no item lit unless
    the pointer is over it: the bar works out its lit item only from pointer
    events, and the last one it had may be the click that chose the switch. */
void refreshMenuBar (juce::MenuBarComponent& bar);
} // namespace LookSwitch
