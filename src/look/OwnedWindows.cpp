// The framework's X11 declarations and Xlib: this file only, outside the unity
// units and the precompiled header, so that Xlib's macros reach nothing else.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "OwnedWindows.h"

#include "SafeWindowConstrainer.h"
#include "WindowHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cmath>
#include <optional>

namespace
{
// Marks a window placed once: mapped again, it keeps its place.
const juce::Identifier placedProperty ("ownedWindowPlaced");
// The native window this component last let through to the server unmapped:
// a map of it again is a bring-to-front, not a new showing.
const juce::Identifier mappedProperty ("ownedWindowMapped");
// The window it belongs to.
const juce::Identifier ownerProperty ("ownedWindowOwner");

using MapFunction = void (*) (::Display*, ::Window);
using MoveResizeFunction = void (*) (::Display*, ::Window, int, int, unsigned int, unsigned int);
MapFunction frameworkMap = nullptr;
MapFunction frameworkUnmap = nullptr;
MoveResizeFunction frameworkMoveResize = nullptr;

struct OwnerRecord : public juce::ReferenceCountedObject
{
    explicit OwnerRecord (juce::Component& c) : owner (&c) {}
    juce::Component::SafePointer<juce::Component> owner;
};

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

/** The frame the window manager drew round `window`, in the screen's pixels. */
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

::Window activeWindow (::Display* display)
{
    const auto active = readLongs (display, DefaultRootWindow (display),
                                   atom (display, "_NET_ACTIVE_WINDOW"), XA_WINDOW, 1);
    return active.empty() ? 0 : (::Window) active[0];
}

/** The server's view of a window's client area on the screen, in its pixels. */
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

bool isViewable (::Display* display, ::Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes (display, window, &attributes) != 0
           && attributes.map_state == IsViewable;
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

/** Whether the user cannot see `window` now: unmapped or minimised (a
    reparenting window manager unmaps its frame), hidden, or on another
    workspace than the current one. */
bool cannotBeSeen (::Display* display, ::Window window)
{
    if (! isViewable (display, window))
        return true;

    const auto states = readLongs (display, window, atom (display, "_NET_WM_STATE"), XA_ATOM, 64);

    if (std::find (states.begin(), states.end(), (long) atom (display, "_NET_WM_STATE_HIDDEN"))
        != states.end())
        return true;

    const auto desktop =
        readLongs (display, window, atom (display, "_NET_WM_DESKTOP"), XA_CARDINAL, 1);
    const auto current = readLongs (display, DefaultRootWindow (display),
                                    atom (display, "_NET_CURRENT_DESKTOP"), XA_CARDINAL, 1);
    constexpr auto everyDesktop = 0xffffffffL;

    return ! desktop.empty() && ! current.empty() && (desktop[0] & everyDesktop) != everyDesktop
           && desktop[0] != current[0];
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

::Window nativeWindowOf (const juce::Component& component)
{
    auto* peer = component.getPeer();
    return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

const juce::Displays& displays()
{
    return juce::Desktop::getInstance().getDisplays();
}

/** The scale from the app's units to the screen's pixels where `logical` is. */
double scaleAt (juce::Rectangle<int> logical)
{
    const auto* display = displays().getDisplayForRect (logical);
    return display != nullptr ? display->scale / juce::Desktop::getInstance().getGlobalScaleFactor()
                              : 1.0;
}

/** A frame in the screen's pixels in the app's units, rounded up so that
    what keeps the frame inside an area still does. */
juce::BorderSize<int> toLogical (juce::BorderSize<int> frame, double scale)
{
    const auto up = [scale] (int pixels) { return (int) std::ceil (pixels / scale); };
    return { up (frame.getTop()), up (frame.getLeft()), up (frame.getBottom()),
             up (frame.getRight()) };
}

bool isOurWindowToOwn (juce::Component& component, juce::ComponentPeer& peer,
                       const juce::Component* main)
{
    // Menus, tooltips and pop-ups are no one's; nor is the main window.
    return main != nullptr && main != &component && main->getPeer() != nullptr
           && (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

/** Whether `candidate` can own `window`: shown on the desktop, no pop-up, and
    not itself owned by `window` (directly or further up). */
bool canOwn (juce::Component* candidate, const juce::Component& window)
{
    if (candidate == nullptr || candidate == &window || ! candidate->isShowing()
        || ! candidate->isOnDesktop() || candidate->getPeer() == nullptr
        || (candidate->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0)
        return false;

    for (auto* up = OwnedWindows::ownerOf (*candidate); up != nullptr;
         up = OwnedWindows::ownerOf (*up))
        if (up == &window)
            return false;

    return true;
}

/** The top-level window of ours that the user works in: the one the window
    manager calls active, else the one that holds the input focus; null when
    another program has them. */
juce::Component* workingWindow (::Display* display)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);

    for (auto window : { activeWindow (display), focus })
    {
        // The focus may be on a window inside one of ours (the framework's key
        // window): up to the root.
        while (window != 0 && window != PointerRoot)
        {
            if (auto* peer = findPeer (window))
                return peer->getComponent().getTopLevelComponent();

            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                break;

            if (children != nullptr)
                XFree (children);

            window = parent == root ? 0 : parent;
        }
    }

    return nullptr;
}

/** The window `window` is opened from: the one it belonged to before (a new
    native window, a window shown again) while that is still shown; else the
    window the user works in (the window system's active window or focus, as
    the user sees it, else the framework's keyboard focus); else the main
    window. */
juce::Component& ownerFor (::Display* display, juce::Component& window, juce::Component& main)
{
    if (auto* before = OwnedWindows::ownerOf (window); canOwn (before, window))
        return *before;

    auto* working = workingWindow (display);

    if (! canOwn (working, window))
        if ((working = juce::Component::getCurrentlyFocusedComponent()) != nullptr)
            working = working->getTopLevelComponent();

    return canOwn (working, window) ? *working : main;
}

/** The frame the window manager will draw round `window`, in the app's units:
    the one it announced, when the window was framed before; none for a window
    without a title bar (the framework asks for no decorations); else the one
    round the window it belongs to, a window of the same kind. Not waited for:
    the map never stalls on the window manager. */
juce::BorderSize<int> frameFor (::Display* display, ::Window window, juce::ComponentPeer& peer,
                                ::Window ownerWindow, double scale)
{
    if (! windowManagerRuns (display))
        return {};

    if (const auto known = readFrameExtents (display, window))
        return toLogical (*known, scale);

    if ((peer.getStyleFlags() & juce::ComponentPeer::windowHasTitleBar) == 0)
        return {};

    return toLogical (readFrameExtents (display, ownerWindow).value_or (juce::BorderSize<int>()),
                      scale);
}

/** Where `component`, width x height, stands on this map, in the app's units:
    centred over `owner` on its first, where it stood on a later one; wholly
    inside its display's work area less `frame` (shrunk to it when larger). */
juce::Rectangle<int> placeFor (juce::Component& component, juce::Component& owner,
                               juce::BorderSize<int> frame)
{
    const auto bounds = component.getScreenBounds();
    const auto first = ! component.getProperties().contains (placedProperty);
    const auto* display = displays().getDisplayForRect (first ? owner.getScreenBounds() : bounds);

    if (display == nullptr)
        return bounds;

    const auto room = frame.subtractedFrom (OwnedWindows::workAreaOf (*display));
    auto width = bounds.getWidth();
    auto height = bounds.getHeight();

    if (width > room.getWidth() || height > room.getHeight())
    {
        const auto fitted = SafeWindowConstrainer::refit (room, width, height);
        width = fitted.getWidth();
        height = fitted.getHeight();
    }

    if (first)
        return centreOver (owner.getScreenBounds(), width, height, room);

    return SafeWindowConstrainer::clampInto (bounds.withSize (width, height), room);
}

void setWindowType (::Display* display, ::Window window, bool modal)
{
    auto type = atom (display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                     PropModeReplace, reinterpret_cast<unsigned char*> (&type), 1);

    // Before the map the window manager reads the state from the property; the
    // framework has already written its own states there. A window that
    // belongs to another is kept above that one by the window manager, and
    // never above other programs.
    const auto stateAtom = atom (display, "_NET_WM_STATE");
    auto states = readLongs (display, window, stateAtom, XA_ATOM, 32);
    const auto modalAtom = (long) atom (display, "_NET_WM_STATE_MODAL");
    const auto aboveAtom = (long) atom (display, "_NET_WM_STATE_ABOVE");
    states.erase (std::remove_if (states.begin(), states.end(),
                                  [&] (long s) { return s == modalAtom || s == aboveAtom; }),
                  states.end());

    if (modal)
        states.push_back (modalAtom);

    XChangeProperty (display, window, stateAtom, XA_ATOM, 32, PropModeReplace,
                     reinterpret_cast<unsigned char*> (states.data()), (int) states.size());
}

void setUrgency (::Display* display, ::Window window, bool urgent)
{
    auto* hints = XGetWMHints (display, window);
    XWMHints fresh{};
    auto& h = hints != nullptr ? *hints : fresh;

    if (urgent)
        h.flags |= XUrgencyHint;
    else
        h.flags &= ~XUrgencyHint;

    XSetWMHints (display, window, &h);

    if (hints != nullptr)
        XFree (hints);
}

/** Asks the window manager to add or take away a state of a mapped window. */
void changeState (::Display* display, ::Window window, const char* state, bool add)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = atom (display, "_NET_WM_STATE");
    message.xclient.format = 32;
    message.xclient.data.l[0] = add ? 1 : 0;
    message.xclient.data.l[1] = (long) atom (display, state);
    message.xclient.data.l[3] = 1; // an application asks
    XSendEvent (display, DefaultRootWindow (display), False,
                SubstructureNotifyMask | SubstructureRedirectMask, &message);
}

void joinOwner (::Display* display, ::Window window, ::Window ownerWindow, ::Window mainWindow)
{
    XSetTransientForHint (display, window, ownerWindow);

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

/** Tells the window manager that `client` (the screen's pixels) is where the
    window's client area goes, with static gravity: it is kept where it is
    asked and the frame goes round it, whatever frame the window manager draws
    (which the framework may not know yet, or know wrongly). */
void setStaticGravity (::Display* display, ::Window window, juce::Rectangle<int> client)
{
    XSizeHints hints{};
    long supplied = 0;
    XGetWMNormalHints (display, window, &hints, &supplied);
    hints.flags |= PPosition | PSize | PWinGravity;
    hints.x = client.getX();
    hints.y = client.getY();
    hints.width = client.getWidth();
    hints.height = client.getHeight();
    hints.win_gravity = StaticGravity;
    XSetWMNormalHints (display, window, &hints);
}

/** Gives the window manager the client area's place and size before the map. */
void givePlace (::Display* display, ::Window window, juce::Rectangle<int> client)
{
    setStaticGravity (display, window, client);
    frameworkMoveResize (display, window, client.getX(), client.getY(),
                         (unsigned int) client.getWidth(), (unsigned int) client.getHeight());
}

/** Sends the framework a configure of the window, on which it reads the
    window's geometry again and moves its component to it. */
void sendConfigureNotify (::Display* display, ::Window window, juce::Rectangle<int> physical)
{
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = physical.getX();
    event.xconfigure.y = physical.getY();
    event.xconfigure.width = physical.getWidth();
    event.xconfigure.height = physical.getHeight();
    XSendEvent (display, window, False, StructureNotifyMask, &event);
    XFlush (display);
}

/** After a window's first map: once the window manager shows it and it stands
    still, the framework's bounds are set to the server's if they differ (the
    framework may have read them while the window was being framed); the focus
    is asked for once more (a busy window manager may pass the framework's
    request over); and a window whose frame came out larger than expected is
    moved back inside the work area. Nothing is read or sent before the window
    manager has shown the window: until then the server still holds the
    window where it was made, at the screen's corner. */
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
        forget (window);
        Watched w;
        w.window = window;
        watched.push_back (w);

        if (! isTimerRunning())
            startTimer (intervalMs);
    }

    void forget (::Window window)
    {
        watched.erase (std::remove_if (watched.begin(), watched.end(),
                                       [window] (const Watched& w) { return w.window == window; }),
                       watched.end());
    }

private:
    static constexpr int intervalMs = 50;
    static constexpr int ticksToShow = 600;     // the window manager's time to show it: 30 s
    static constexpr int ticksInAgreement = 20; // then watched for a second

    struct Watched
    {
        ::Window window = 0;
        int ticksToShow = SettleWatch::ticksToShow;
        int ticksLeft = ticksInAgreement;
        std::optional<juce::Rectangle<int>> lastSeen;
        bool focusAsked = false;
        bool frameChecked = false;
    };

    void timerCallback() override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        for (auto& w : watched)
            if (display == nullptr || ! tick (display, w))
                w.ticksLeft = 0;

        watched.erase (std::remove_if (watched.begin(), watched.end(),
                                       [] (const Watched& w) { return w.ticksLeft <= 0; }),
                       watched.end());

        if (watched.empty())
            stopTimer();
    }

    /** One look at a watched window; false once it needs no more. */
    static bool tick (::Display* display, Watched& w)
    {
        auto* peer = findPeer (w.window);

        if (peer == nullptr)
            return false;

        const juce::XWindowSystemUtilities::ScopedXLock lock;

        if (! isViewable (display, w.window))
            return --w.ticksToShow > 0;

        // A window that had the focus once needs no asking: the user may
        // have moved on to another window since.
        if (activeWindow (display) == w.window)
            w.focusAsked = true;

        const auto seen = readClientBounds (display, w.window);
        const auto still = seen.has_value() && seen == w.lastSeen;
        w.lastSeen = seen;

        if (! still)
            return true;

        if (const auto logical = displays().physicalToLogical (*seen); logical != peer->getBounds())
        {
            sendConfigureNotify (display, w.window, *seen);
            return true;
        }

        const auto framed =
            ! windowManagerRuns (display) || readFrameExtents (display, w.window).has_value();

        if (framed && ! w.frameChecked)
        {
            w.frameChecked = true;
            keepFrameInside (*peer);
        }

        if (framed && ! w.focusAsked)
        {
            w.focusAsked = true;

            // Only while the focus is still with us: a user who switched to
            // another program while the window settled keeps it there.
            if (const auto active = activeWindow (display);
                active != w.window && (active == 0 || findPeer (active) != nullptr))
                peer->toFront (true);
        }

        return --w.ticksLeft > 0;
    }

    static void keepFrameInside (juce::ComponentPeer& peer)
    {
        auto& component = peer.getComponent();
        const auto* display = displays().getDisplayForRect (peer.getBounds());

        if (display == nullptr)
            return;

        const auto room =
            OwnedWindows::frameOf (component).subtractedFrom (OwnedWindows::workAreaOf (*display));
        const auto inside = SafeWindowConstrainer::clampInto (peer.getBounds(), room);

        if (inside != peer.getBounds())
            component.setBounds (inside);
    }

    std::vector<Watched> watched;
};

/** Places the window `window` of `peer`, about to be mapped, centred over
    `owner` as the framework holds it. */
void placeOver (::Display* display, ::Window window, juce::ComponentPeer& peer,
                juce::Component& owner)
{
    auto& component = peer.getComponent();
    const auto scale = scaleAt (owner.getScreenBounds());
    const auto frame = frameFor (display, window, peer, nativeWindowOf (owner), scale);
    const auto place = placeFor (component, owner, frame);
    component.getProperties().set (placedProperty, true);

    if (place != component.getScreenBounds())
        component.setBounds (place);

    // The framework moves a window to the bounds it holds at its first paint:
    // painted now, that is this place, before the window manager has it.
    peer.performAnyPendingRepaintsNow();

    givePlace (display, window, displays().logicalToPhysical (place));
}

/** Holds back the map of a window opened while the window it belongs to
    cannot be seen (minimised, on another workspace), and asks for the user's
    attention on the main window (its task bar entry) meanwhile: shown at
    once, it would stand alone on the screen, or unseen on the other
    workspace. The framework still counts it shown, so a question stays
    modal and unanswered. Once its window is seen again it is mapped over it,
    comes forward with the focus, and the request is taken back. */
class AttentionWatch : private juce::Timer
{
public:
    static AttentionWatch& get()
    {
        static AttentionWatch watch;
        return watch;
    }

    void hold (::Display* display, ::Window window, juce::Component& owner, juce::Component& main)
    {
        if (held.empty())
            askForAttention (display, nativeWindowOf (main), true);

        held.push_back ({ window, &owner, &main });

        if (! isTimerRunning())
            startTimer (intervalMs);
    }

    bool holds (::Window window) const
    {
        return std::any_of (held.begin(), held.end(),
                            [window] (const Held& h) { return h.window == window; });
    }

    /** A held window hidden or gone: it is no longer waited for. */
    void forget (::Display* display, ::Window window)
    {
        if (! holds (window))
            return;

        for (auto& h : held)
            if (h.window == window)
                h.window = 0;

        tidy (display);
    }

private:
    static constexpr int intervalMs = 200;

    // A window manager that brings a window back in steps may stand still
    // between them for a second when it is starved: the framework's place is
    // waited for this long (5 s) before a still window is taken as it is.
    static constexpr int stillTicksEnough = 25;

    struct Held
    {
        ::Window window;
        juce::Component::SafePointer<juce::Component> owner, main;
        std::optional<juce::Rectangle<int>> ownerSeen{};
        int stillTicks = 0;
    };

    static void askForAttention (::Display* display, ::Window mainWindow, bool ask)
    {
        if (mainWindow == 0)
            return;

        setUrgency (display, mainWindow, ask);
        changeState (display, mainWindow, "_NET_WM_STATE_DEMANDS_ATTENTION", ask);
    }

    void timerCallback() override
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();

        if (display == nullptr)
            return;

        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (auto& h : held)
        {
            auto* peer = findPeer (h.window);

            if (peer == nullptr)
            {
                h.window = 0;
                continue;
            }

            auto* owner = h.owner != nullptr ? h.owner.getComponent() : h.main.getComponent();

            if (owner != nullptr)
            {
                if (cannotBeSeen (display, nativeWindowOf (*owner)))
                {
                    h.stillTicks = 0;
                    continue;
                }

                // The window manager may still be bringing its window back
                // (openbox draws a restore as it goes): placed over it once it
                // stands where the framework holds it, or has stood a while.
                const auto seen = readClientBounds (display, nativeWindowOf (*owner));
                h.stillTicks = seen.has_value() && seen == h.ownerSeen ? h.stillTicks + 1 : 0;
                h.ownerSeen = seen;
                auto* ownerPeer = owner->getPeer();
                const auto agreed =
                    ownerPeer != nullptr && seen.has_value()
                    && displays().physicalToLogical (*seen) == ownerPeer->getBounds();

                if (h.stillTicks < 1 || (! agreed && h.stillTicks < stillTicksEnough))
                    continue;

                placeOver (display, h.window, *peer, *owner);
            }

            const auto window = h.window;
            h.window = 0;
            frameworkMap (display, window);
            SettleWatch::get().watch (window);
            peer->toFront (true);
        }

        tidy (display);
    }

    /** Drops what is no longer held; the attention is taken back once
        nothing is. */
    void tidy (::Display* display)
    {
        if (held.empty())
            return;

        held.erase (
            std::remove_if (held.begin(), held.end(), [] (const Held& h) { return h.window == 0; }),
            held.end());

        if (! held.empty())
            return;

        stopTimer();

        if (auto* main = findMainWindow())
            askForAttention (display, nativeWindowOf (*main), false);
    }

    std::vector<Held> held;
};

/** Tells the window manager whom a window about to be shown belongs to and
    where it goes. Returns the window it belongs to when it is a window of
    that kind, else null. */
juce::Component* prepareOwnedWindow (::Display* display, ::Window window, juce::ComponentPeer& peer)
{
    auto& component = peer.getComponent();
    auto* main = findMainWindow();

    if (! isOurWindowToOwn (component, peer, main) || ! isTopLevel (display, window))
        return nullptr;

    auto& owner = ownerFor (display, component, *main);
    component.getProperties().set (ownerProperty, new OwnerRecord (owner));

    joinOwner (display, window, nativeWindowOf (owner), nativeWindowOf (*main));
    setWindowType (display, window, component.isCurrentlyModal (false));
    placeOver (display, window, peer, owner);
    return &owner;
}

/** Whether `window` belongs to a hidden top-level component: the framework
    maps one on a toFront (a tool window's setConstrainer -> setResizable ->
    toFront (true), before it is placed and shown), and it would show empty,
    at whatever size it had, and be mapped already (with none of the hints)
    when it is shown. */
bool isHiddenWindow (juce::ComponentPeer* peer)
{
    return peer != nullptr && ! peer->getComponent().isVisible()
           && (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) == 0;
}

void mapOwnedWindow (::Display* display, ::Window window)
{
    auto* peer = findPeer (window);

    if (isHiddenWindow (peer) || AttentionWatch::get().holds (window))
        return;

    // Already let through: a bring-to-front, which the framework makes a map.
    if (peer == nullptr
        || peer->getComponent().getProperties()[mappedProperty] == juce::var ((juce::int64) window))
    {
        frameworkMap (display, window);
        return;
    }

    peer->getComponent().getProperties().set (mappedProperty, (juce::int64) window);
    auto* owner = prepareOwnedWindow (display, window, *peer);

    if (owner != nullptr && windowManagerRuns (display)
        && cannotBeSeen (display, nativeWindowOf (*owner)))
    {
        AttentionWatch::get().hold (display, window, *owner, *findMainWindow());
        return;
    }

    frameworkMap (display, window);

    if (owner != nullptr)
        SettleWatch::get().watch (window);
}

void unmapOwnedWindow (::Display* display, ::Window window)
{
    if (auto* peer = findPeer (window))
        peer->getComponent().getProperties().remove (mappedProperty);

    SettleWatch::get().forget (window);
    AttentionWatch::get().forget (display, window);
    frameworkUnmap (display, window);
}

/** The framework moves its windows with the frame it believes the window
    manager draws taken off, for north-west gravity; that frame is unknown
    before the window is framed, and the one it reads first is kept even when
    the window manager changes it (icewm does). Its windows are moved by their
    client area instead, with static gravity. Windows inside another of ours
    (a plug-in's editor) and pop-ups are no window manager's to place. */
void moveResizeOwnWindow (::Display* display, ::Window window, int x, int y, unsigned int width,
                          unsigned int height)
{
    auto* peer = findPeer (window);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;

    if (peer == nullptr || (peer->getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0
        || XQueryTree (display, window, &root, &parent, &children, &count) == 0)
    {
        frameworkMoveResize (display, window, x, y, width, height);
        return;
    }

    if (children != nullptr)
        XFree (children);

    if (findPeer (parent) != nullptr)
    {
        frameworkMoveResize (display, window, x, y, width, height);
        return;
    }

    // Exactly the frame the framework took off.
    const auto frame = peer->getFrameSizeIfPresent();
    const auto taken =
        frame ? frame->multipliedBy (peer->getPlatformScaleFactor()) : juce::BorderSize<int>();
    const juce::Rectangle<int> client (x + taken.getLeft(), y + taken.getTop(), (int) width,
                                       (int) height);
    setStaticGravity (display, window, client);
    frameworkMoveResize (display, window, client.getX(), client.getY(), width, height);
}
} // namespace

void OwnedWindows::install()
{
    auto* system = juce::XWindowSystem::getInstance();

    if (frameworkMap != nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;

    auto* symbols = juce::X11Symbols::getInstance();
    frameworkMap = symbols->xMapWindow;
    frameworkUnmap = symbols->xUnmapWindow;
    frameworkMoveResize = symbols->xMoveResizeWindow;
    symbols->xMapWindow = mapOwnedWindow;
    symbols->xUnmapWindow = unmapOwnedWindow;
    symbols->xMoveResizeWindow = moveResizeOwnWindow;
}

juce::Component* OwnedWindows::ownerOf (const juce::Component& window)
{
    if (auto* record =
            dynamic_cast<OwnerRecord*> (window.getProperties()[ownerProperty].getObject()))
        return record->owner.getComponent();

    return nullptr;
}

juce::BorderSize<int> OwnedWindows::frameOf (const juce::Component& window)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* x = system != nullptr ? system->getDisplay() : nullptr;

    if (peer == nullptr)
        return {};

    const auto known = peer->getFrameSizeIfPresent();
    const auto framework = known ? *known : juce::BorderSize<int>();

    if (x == nullptr)
        return framework;

    std::optional<juce::BorderSize<int>> extents;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        extents = readFrameExtents (x, nativeWindowOf (window));
    }

    if (! extents)
        return framework;

    return toLogical (*extents, scaleAt (peer->getBounds()));
}

juce::Rectangle<int> OwnedWindows::workAreaOf (const juce::Displays::Display& display)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* x = system != nullptr ? system->getDisplay() : nullptr;

    if (x == nullptr)
        return display.userArea;

    std::vector<long> area;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        area = readLongs (x, DefaultRootWindow (x), atom (x, "_NET_WORKAREA"), XA_CARDINAL, 4);
    }

    if (area.size() != 4)
        return display.userArea;

    const auto managed = displays().physicalToLogical (
        juce::Rectangle<int> ((int) area[0], (int) area[1], (int) area[2], (int) area[3]),
        &display);
    const auto work = display.userArea.getIntersection (managed);
    return work.isEmpty() ? display.userArea : work;
}
