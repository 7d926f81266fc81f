#pragma once

/** X events sent to a window of this program as another program sends them
    (a window manager, a second client), each from a display connection of its
    own. Each returns once the server has passed its event on, so that a
    question this program then asks the display finds it already in the way.
    Any thread. */
namespace OutsideXEvents
{
/** A window manager's close: WM_PROTOCOLS carrying WM_DELETE_WINDOW. */
void closeAsWindowManager (unsigned long window);

/** A press and a release of the left button at (x, y) in the window. */
void click (unsigned long window, int x, int y);

/** The window moved to (x, y) of the screen, as a user's drag moves it where
    no window manager frames it. */
void move (unsigned long window, int x, int y);
} // namespace OutsideXEvents
