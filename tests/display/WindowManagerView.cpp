/*
 * Reads what the window manager and the X server say about windows, and sends the window manager
 * the requests a pager or task bar would send. Everything goes through the single display that
 * connection() opens. Most queries read a property through readLongs and turn its numbers into
 * ids, names or boxes, while the requests share sendToRoot. Because the window manager answers a
 * request in its own time, a query made straight after one may still give the old state.
 */
#include "WindowManagerView.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace
{
/** A connection of this view's own, opened at first use and kept: answers
    then never wait behind the framework's own requests. */
Display* connection()
{
    // Opened once, on the first call. A failed open is kept as well, so a display that starts
    // later is not picked up.
    static Display* display = XOpenDisplay (nullptr);
    return display;
}

Atom atom (const char* name)
{
    // False has the server create a name it does not know yet, so asking for a property nobody has
    // set finds nothing instead of using atom 0.
    return XInternAtom (connection(), name, False);
}

// Returns the property's values when it has the given type and format 32. A missing property, or
// one of another type, gives an empty list, so callers check the size before they index. count is
// in 32-bit units, here the number of values; anything past it is cut off.
std::vector<unsigned long> readLongs (Window window, const char* property, Atom type,
                                      long count = 1024)
{
    std::vector<unsigned long> values;
    auto* display = connection();

    if (display == nullptr || window == 0)
        return values;

    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;

    // Format 32 data arrives as an array of long whatever the size of long, hence the cast to
    // long* and not to a 32-bit type.
    if (XGetWindowProperty (display, window, atom (property), 0, count, False, type, &actualType,
                            &format, &items, &after, &data)
            == Success
        && data != nullptr && format == 32)
        for (unsigned long i = 0; i < items; ++i)
            values.push_back ((unsigned long) reinterpret_cast<long*> (data)[i]);

    // Xlib can hand back a buffer even when it holds no items or the format is wrong, so freeing
    // it does not depend on the test above.
    if (data != nullptr)
        XFree (data);

    return values;
}

Window root()
{
    return DefaultRootWindow (connection());
}

std::vector<std::string> atomNames (const std::vector<unsigned long>& atoms)
{
    std::vector<std::string> names;

    // An atom without a name is skipped, so the result can be shorter than the input and its
    // indices need not match.
    for (auto a : atoms)
        if (auto* name = XGetAtomName (connection(), (Atom) a))
        {
            names.emplace_back (name);
            XFree (name);
        }

    return names;
}
} // namespace

namespace WindowManagerView
{
bool windowManagerRuns()
{
    const auto check = readLongs (root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return ! check.empty() && check[0] != 0;
}

std::string windowManagerName()
{
    const auto check = readLongs (root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    auto* display = connection();

    if (check.empty() || display == nullptr)
        return {};

    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;

    // The name is text of format 8, which readLongs turns away, so it is read here directly. 64
    // units allow 64 * 4 = 256 bytes.
    if (XGetWindowProperty (display, (Window) check[0], atom ("_NET_WM_NAME"), 0, 64, False,
                            atom ("UTF8_STRING"), &actualType, &format, &items, &after, &data)
            == Success
        && data != nullptr && format == 8)
        name.assign (reinterpret_cast<const char*> (data), items);

    if (data != nullptr)
        XFree (data);

    return name;
}

std::vector<unsigned long> stacking()
{
    return readLongs (root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

Frame frameExtents (unsigned long window)
{
    const auto e = readLongs (window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);

    // A frame is taken only when all four values are there. They come as left, right, top, bottom,
    // which is the order of Frame's fields.
    if (e.size() != 4)
        return {};

    return { (int) e[0], (int) e[1], (int) e[2], (int) e[3] };
}

Box clientBox (unsigned long window)
{
    auto* display = connection();
    Window r = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    if (display == nullptr
        || XGetGeometry (display, window, &r, &x, &y, &width, &height, &border, &depth) == 0)
        return {};

    // XGetGeometry gives a position relative to the parent, which is the frame once a window
    // manager has put one round the window. Translating the window's own origin to the root gives
    // the place on the screen: a client at (4, 24) in a borderless frame at (100, 100) gives (104,
    // 124).
    int rootX = 0, rootY = 0;
    XTranslateCoordinates (display, window, r, 0, 0, &rootX, &rootY, &child);
    return { rootX, rootY, (int) width, (int) height };
}

bool viewable (unsigned long window)
{
    // IsViewable also needs every ancestor to be mapped, so a mapped window inside an unmapped
    // frame counts as not viewable.
    XWindowAttributes attributes{};
    return connection() != nullptr && XGetWindowAttributes (connection(), window, &attributes) != 0
           && attributes.map_state == IsViewable;
}

unsigned long transientFor (unsigned long window)
{
    Window owner = 0;
    return connection() != nullptr && XGetTransientForHint (connection(), window, &owner) != 0
               ? owner
               : 0;
}

std::vector<std::string> windowTypes (unsigned long window)
{
    return atomNames (readLongs (window, "_NET_WM_WINDOW_TYPE", XA_ATOM));
}

std::vector<std::string> windowStates (unsigned long window)
{
    return atomNames (readLongs (window, "_NET_WM_STATE", XA_ATOM));
}

unsigned long activeWindow()
{
    const auto active = readLongs (root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    return active.empty() ? 0 : active[0];
}

unsigned long inputFocus()
{
    // The server may also answer with None (0) or PointerRoot (1), which are not window ids.
    Window focus = 0;
    int revert = 0;

    if (connection() != nullptr)
        XGetInputFocus (connection(), &focus, &revert);

    return focus;
}

bool wantsAttention (unsigned long window)
{
    // Either signal is enough. The hints are null for a window without WM_HINTS, and otherwise
    // belong to the caller, who must free them.
    auto urgent = false;

    if (auto* hints = connection() != nullptr ? XGetWMHints (connection(), window) : nullptr)
    {
        urgent = (hints->flags & XUrgencyHint) != 0;
        XFree (hints);
    }

    const auto states = windowStates (window);
    return urgent
           || std::find (states.begin(), states.end(), "_NET_WM_STATE_DEMANDS_ATTENTION")
                  != states.end();
}

bool minimised (unsigned long window)
{
    // The property's type is the atom WM_STATE too. The first of its values is the state, the
    // second the icon window.
    const auto state = readLongs (window, "WM_STATE", atom ("WM_STATE"), 2);
    return ! state.empty() && state[0] == IconicState;
}

namespace
{
// A client message of format 32 carries five longs, so data may hold five values at most; those
// not given stay 0 from the empty initialiser. The event goes to the root with the substructure
// masks, which is where a window manager listens, while its window field names the window meant.
void sendToRoot (unsigned long window, const char* type, std::initializer_list<long> data)
{
    auto* display = connection();

    if (display == nullptr)
        return;

    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atom (type);
    message.xclient.format = 32;
    auto i = 0;

    for (auto value : data)
        message.xclient.data.l[i++] = value;

    XSendEvent (display, root(), False, SubstructureNotifyMask | SubstructureRedirectMask,
                &message);
    XSync (display, False);
}

// EWMH: a message's source, 2 for a pager or task bar (what the user does).
constexpr long fromUser = 2;
} // namespace

void minimise (unsigned long window)
{
    sendToRoot (window, "WM_CHANGE_STATE", { IconicState });
}

void activate (unsigned long window)
{
    sendToRoot (window, "_NET_ACTIVE_WINDOW", { fromUser, CurrentTime, 0 });
}

// The first value packs gravity and flags: 1 for north-west, 256 for x, 512 for y and 2 << 12 =
// 8192 for the source, 8961 together. The bits for width and height stay clear, so the two zeros
// at the end do not resize the window.
void moveFrameTo (unsigned long window, int x, int y)
{
    // North-west gravity, x and y given, from the user.
    sendToRoot (window, "_NET_MOVERESIZE_WINDOW",
                { NorthWestGravity | (1L << 8) | (1L << 9) | (fromUser << 12), x, y, 0, 0 });
}

void goToWorkspace (int index)
{
    sendToRoot (root(), "_NET_CURRENT_DESKTOP", { index, CurrentTime });
}

void moveToWorkspace (unsigned long window, int index)
{
    sendToRoot (window, "_NET_WM_DESKTOP", { index, fromUser });
}

int currentWorkspace()
{
    const auto current = readLongs (root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
    // 0 means the first workspace, but also that no current one is announced.
    return current.empty() ? 0 : (int) current[0];
}

unsigned long openOtherProgram (int x, int y, int width, int height)
{
    auto* display = connection();

    if (display == nullptr)
        return 0;

    const auto window = XCreateSimpleWindow (display, root(), x, y, (unsigned int) width,
                                             (unsigned int) height, 0, 0, 0xffffff);
    XStoreName (display, window, "Another program");
    // The hints mark position and size as the user's choice, which window managers commonly
    // respect over their own placement. They are set before the window is mapped, since that is
    // when a window manager reads them.
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints (display, window, &hints);
    XMapWindow (display, window);
    XSync (display, False);
    return window;
}

void closeOtherProgram (unsigned long window)
{
    if (auto* display = connection(); display != nullptr && window != 0)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }
}

Box workArea()
{
    // The property holds four values for each desktop, and reading four takes the first desktop's.
    // With none announced the whole screen stands in.
    const auto area = readLongs (root(), "_NET_WORKAREA", XA_CARDINAL, 4);

    if (area.size() == 4)
        return { (int) area[0], (int) area[1], (int) area[2], (int) area[3] };

    auto* display = connection();
    return display == nullptr ? Box{}
                              : Box{ 0, 0, DisplayWidth (display, DefaultScreen (display)),
                                     DisplayHeight (display, DefaultScreen (display)) };
}
} // namespace WindowManagerView
