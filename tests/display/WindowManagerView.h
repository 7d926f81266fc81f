#pragma once

#include <string>
#include <vector>

/** What a window manager shows and tells about the windows on the display,
    read through a display connection of its own: the X server's answers, not
    the framework's idea of them. Message thread. */
namespace WindowManagerView
{
struct Box
{
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    bool contains (const Box& other) const
    {
        return other.x >= x && other.y >= y && other.right() <= right()
               && other.bottom() <= bottom();
    }
};

struct Frame
{
    int left = 0, right = 0, top = 0, bottom = 0;
};

/** Whether a window manager owns the screen (_NET_SUPPORTING_WM_CHECK). */
bool windowManagerRuns();

/** The window manager's name as it gives it (_NET_WM_NAME of its check
    window), empty without one. */
std::string windowManagerName();

/** The managed windows from the bottom of the stack to its top
    (_NET_CLIENT_LIST_STACKING). */
std::vector<unsigned long> stacking();

/** The window manager's frame round `window` (_NET_FRAME_EXTENTS); all zero
    while it has announced none. */
Frame frameExtents (unsigned long window);

/** Where the window's client area stands on the screen, by the X server. */
Box clientBox (unsigned long window);

/** Whether the window is mapped where it can be seen. */
bool viewable (unsigned long window);

/** The window `window` is a transient of (WM_TRANSIENT_FOR); 0 for none. */
unsigned long transientFor (unsigned long window);

/** The names of the window's _NET_WM_WINDOW_TYPE and _NET_WM_STATE atoms. */
std::vector<std::string> windowTypes (unsigned long window);
std::vector<std::string> windowStates (unsigned long window);

/** The window the window manager calls active (_NET_ACTIVE_WINDOW), and the
    one holding the X input focus. */
unsigned long activeWindow();
unsigned long inputFocus();

/** The first desktop's work area (_NET_WORKAREA); the screen without one. */
Box workArea();

/** Whether the window asks for the user's attention: the urgency hint of its
    WM_HINTS, or _NET_WM_STATE_DEMANDS_ATTENTION. */
bool wantsAttention (unsigned long window);

/** Whether the window manager holds the window minimised (WM_STATE Iconic). */
bool minimised (unsigned long window);

/** What a user does through the window manager and its task bar or pager,
    sent as those send it (ICCCM and EWMH client messages to the root):
    minimising a window, bringing one forward (also from minimised or from
    another workspace), dragging one to (x, y) with its frame's top left, and
    going to another workspace or moving a window there. Each returns once the
    server has passed the message on; the window manager acts on it later. */
void minimise (unsigned long window);
void activate (unsigned long window);
void moveFrameTo (unsigned long window, int x, int y);
void goToWorkspace (int index);
void moveToWorkspace (unsigned long window, int index);
int currentWorkspace();

/** A window of another program (this view's own connection): titled
    "Another program", mapped at (x, y) with width x height, and closed with
    closeOtherProgram. */
unsigned long openOtherProgram (int x, int y, int width, int height);
void closeOtherProgram (unsigned long window);
} // namespace WindowManagerView
