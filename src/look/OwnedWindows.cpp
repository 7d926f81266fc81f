// The framework's X11 declarations and Xlib: this file only, outside the unity
// units and the precompiled header, so that Xlib's macros reach nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "OwnedWindows.h"

#include "SafeWindowConstrainer.h"
#include "WindowHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{
// Marks a window placed once: mapped again, it keeps its place.
constexpr const char* placedProperty = "ownedWindowPlaced";

// How long a window manager gets to announce the frame it will draw.
constexpr auto frameWaitLimit = std::chrono::milliseconds (200);

using MapFunction = void (*) (::Display*, ::Window);
MapFunction frameworkMap = nullptr;

::Atom atom (::Display* display, const char* name)
{
    return XInternAtom (display, name, False);
}

/** The longs of a 32-bit property, up to `count`; empty when absent. */
std::vector<long> readLongs (::Display* display, ::Window window, ::Atom property, ::Atom type,
                             long count)
{
    ::Atom actualType = None;
    int actualFormat = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;

    if (XGetWindowProperty (display, window, property, 0, count, False, type, &actualType,
                            &actualFormat, &items, &after, &data)
            == Success
        && data != nullptr && actualType == type && actualFormat == 32)
        values.assign (reinterpret_cast<long*> (data), reinterpret_cast<long*> (data) + items);

    if (data != nullptr)
        XFree (data);

    return values;
}

bool windowManagerRuns (::Display* display)
{
    return ! readLongs (display, DefaultRootWindow (display),
                        atom (display, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 1)
                 .empty();
}

std::optional<juce::BorderSize<int>> readFrameExtents (::Display* display, ::Window window)
{
    const auto extents =
        readLongs (display, window, atom (display, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);

    if (extents.size() != 4)
        return std::nullopt;

    // Left, right, top, bottom.
    return juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3],
                                  (int) extents[1]);
}

/** The frame the window manager will draw round `window`: asked for before the
    map, as GTK does, so that the window can be placed with it; else the main
    window's own. */
juce::BorderSize<int> frameFor (::Display* display, ::Window window, ::Window mainWindow)
{
    if (! windowManagerRuns (display))
        return {};

    if (const auto known = readFrameExtents (display, window))
        return *known;

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = atom (display, "_NET_REQUEST_FRAME_EXTENTS");
    request.xclient.format = 32;
    XSendEvent (display, DefaultRootWindow (display), False,
                SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XSync (display, False);

    const auto deadline = std::chrono::steady_clock::now() + frameWaitLimit;

    while (std::chrono::steady_clock::now() < deadline)
    {
        if (const auto extents = readFrameExtents (display, window))
            return *extents;

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    return readFrameExtents (display, mainWindow).value_or (juce::BorderSize<int>());
}

::Window activeWindow (::Display* display)
{
    const auto active = readLongs (display, DefaultRootWindow (display),
                                   atom (display, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    return active.empty() ? 0 : (::Window) active[0];
}

/** The server's view of a window's client area on the screen. */
std::optional<juce::Rectangle<int>> readClientBounds (::Display* display, ::Window window)
{
    ::Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;

    if (XGetGeometry (display, window, &root, &x, &y, &width, &height, &border, &depth) == 0)
        return std::nullopt;

    int rootX = 0, rootY = 0;

    if (XTranslateCoordinates (display, window, root, 0, 0, &rootX, &rootY, &child) == 0)
        return std::nullopt;

    return juce::Rectangle<int> (rootX, rootY, (int) width, (int) height);
}

bool isTopLevel (::Display* display, ::Window window)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return false;

    if (children != nullptr)
        XFree (children);

    return parent == root;
}

juce::ComponentPeer* findPeer (::Window window)
{
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
        if (auto* peer = juce::ComponentPeer::getPeer (i);
            peer != nullptr
            && (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() == window)
            return peer;

    return nullptr;
}

/** Keeps a newly mapped window's bounds in the framework equal to the server's
    while the window manager frames it: the framework reads the geometry at
    moments when it is still changing (reparenting, the frame's first
    placement) and would keep what it read. */
class SettleWatch : private juce::Timer
{
public:
    static SettleWatch& get()
    {
        static SettleWatch watch;
        return watch;
    }

    void watch (::Window window)
    {
        for (auto& w : watched)
            if (w.window == window)
            {
                w.ticksLeft = ticks;
                return;
            }

        watched.push_back ({ window, ticks, false });

        if (! isTimerRunning())
            startTimer (intervalMs);
    }

private:
    static constexpr int intervalMs = 50;
    static constexpr int ticks = 40; // two seconds from the map

    struct Watched
    {
        ::Window window;
        int ticksLeft;
        bool focusAsked = false;
    };

    void timerCallback() override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        for (auto& w : watched)
        {
            --w.ticksLeft;
            auto* peer = findPeer (w.window);

            if (display == nullptr || peer == nullptr)
            {
                w.ticksLeft = 0;
                continue;
            }

            const juce::XWindowSystemUtilities::ScopedXLock lock;
            const auto seen = readClientBounds (display, w.window);

            // The framework asks for the focus right after the map request,
            // before the window manager has the window, and a busy window
            // manager may pass the request over: asked once more when framed.
            if (! w.focusAsked && &w == &watched.back() && readFrameExtents (display, w.window))
            {
                w.focusAsked = true;

                if (activeWindow (display) != w.window)
                    peer->toFront (true);
            }

            if (seen && *seen != peer->getBounds())
                sendConfigureNotify (display, w.window, *seen);
        }

        watched.erase (std::remove_if (watched.begin(), watched.end(),
                                       [] (const Watched& w) { return w.ticksLeft <= 0; }),
                       watched.end());

        if (watched.empty())
            stopTimer();
    }

    /** The framework reads the window's geometry again on a configure, and
        then moves its component to it. */
    static void sendConfigureNotify (::Display* display, ::Window window,
                                     juce::Rectangle<int> bounds)
    {
        XEvent event{};
        event.xconfigure.type = ConfigureNotify;
        event.xconfigure.display = display;
        event.xconfigure.event = window;
        event.xconfigure.window = window;
        event.xconfigure.x = bounds.getX();
        event.xconfigure.y = bounds.getY();
        event.xconfigure.width = bounds.getWidth();
        event.xconfigure.height = bounds.getHeight();
        XSendEvent (display, window, False, StructureNotifyMask, &event);
        XFlush (display);
    }

    std::vector<Watched> watched;
};

/** Where `component`, width x height, stands on this map: centred over the main
    window on its first, where it stood on a later one; wholly inside the work
    area less `frame` (shrunk to it when larger). */
juce::Rectangle<int> placeFor (juce::Component& component, juce::Component& main,
                               juce::BorderSize<int> frame)
{
    const auto bounds = component.getScreenBounds();
    const auto* display = findMainDisplay();

    if (display == nullptr)
        return bounds;

    const auto room = frame.subtractedFrom (display->userArea);
    auto width = bounds.getWidth();
    auto height = bounds.getHeight();

    if (width > room.getWidth() || height > room.getHeight())
    {
        const auto fitted = SafeWindowConstrainer::refit (room, width, height);
        width = fitted.getWidth();
        height = fitted.getHeight();
    }

    if (! component.getProperties().contains (placedProperty))
        return centreOver (main.getScreenBounds(), width, height, room);

    return SafeWindowConstrainer::clampInto (bounds.withSize (width, height), room);
}

void setWindowType (::Display* display, ::Window window, bool modal)
{
    auto type = atom (display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                     PropModeReplace, reinterpret_cast<unsigned char*> (&type), 1);

    // Before the map the window manager reads the state from the property;
    // the framework has already written its own states there.
    const auto stateAtom = atom (display, "_NET_WM_STATE");
    auto states = readLongs (display, window, stateAtom, XA_ATOM, 32);
    const auto modalAtom = (long) atom (display, "_NET_WM_STATE_MODAL");
    states.erase (std::remove (states.begin(), states.end(), modalAtom), states.end());

    if (modal)
        states.push_back (modalAtom);

    XChangeProperty (display, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*> (states.data()), (int) states.size());
}

void joinMainWindow (::Display* display, ::Window window, ::Window mainWindow)
{
    XSetTransientForHint (display, window, mainWindow);

    ::Window group = mainWindow;

    if (auto* mainHints = XGetWMHints (display, mainWindow))
    {
        if ((mainHints->flags & WindowGroupHint) != 0)
            group = mainHints->window_group;

        XFree (mainHints);
    }

    auto* hints = XGetWMHints (display, window);
    XWMHints fresh{};
    auto& h = hints != nullptr ? *hints : fresh;
    h.flags |= WindowGroupHint;
    h.window_group = group;
    XSetWMHints (display, window, &h);

    if (hints != nullptr)
        XFree (hints);
}

/** Gives the window manager the client area's place and size before the map,
    with the frame's top-left as the reference point (north-west gravity). */
void givePlace (::Display* display, ::Window window, juce::Rectangle<int> client,
                juce::BorderSize<int> frame)
{
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints (display, window, &hints, &supplied);
    hints.flags |= PPosition | PSize | PWinGravity;
    hints.x = client.getX() - frame.getLeft();
    hints.y = client.getY() - frame.getTop();
    hints.width = client.getWidth();
    hints.height = client.getHeight();
    hints.win_gravity = NorthWestGravity;
    XSetWMNormalHints (display, window, &hints);
    XMoveResizeWindow (display, window, hints.x, hints.y, (unsigned int) client.getWidth(),
                       (unsigned int) client.getHeight());
}

/** Whether `window` is one the main window owns, told so and placed. */
bool prepareOwnedWindow (::Display* display, ::Window window)
{
    auto* peer = findPeer (window);

    if (peer == nullptr)
        return false;

    auto& component = peer->getComponent();
    auto* main = findMainWindow();

    // The framework maps hidden windows too (a toFront of one); menus, tooltips
    // and pop-ups are not the main window's to own; nor are windows inside
    // another's.
    if (! component.isVisible() || main == nullptr || main == &component
        || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
        || main->getPeer() == nullptr || ! isTopLevel (display, window))
        return false;

    const auto mainWindow =
        (::Window) (juce::pointer_sized_uint) main->getPeer()->getNativeHandle();
    joinMainWindow (display, window, mainWindow);
    setWindowType (display, window, component.isCurrentlyModal (false));

    const auto frame = frameFor (display, window, mainWindow);
    const auto place = placeFor (component, *main, frame);
    component.getProperties().set (placedProperty, true);

    if (place != component.getScreenBounds())
        component.setBounds (place);

    givePlace (display, window, place, frame);
    return true;
}

/** Whether `window` belongs to a hidden top-level component: the framework
    maps one on a toFront (a tool window's setConstrainer -> setResizable ->
    toFront (true), before it is placed and shown), and it would show empty,
    at whatever size it had, and be mapped already (with none of the hints)
    when it is shown. */
bool isHiddenWindow (::Window window)
{
    auto* peer = findPeer (window);
    return peer != nullptr && ! peer->getComponent().isVisible()
           && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

void mapOwnedWindow (::Display* display, ::Window window)
{
    if (isHiddenWindow (window))
        return;

    const auto owned = prepareOwnedWindow (display, window);
    frameworkMap (display, window);

    if (owned)
        SettleWatch::get().watch (window);
}
} // namespace

void OwnedWindows::install()
{
    auto* system = juce::XWindowSystem::getInstance();

    if (frameworkMap != nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();
    frameworkMap = symbols->xMapWindow;
    symbols->xMapWindow = mapOwnedWindow;
}
