#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Every window the app opens besides its main window (questions, notices,
    choosers, tool and keyboard windows) belongs to the window it was opened
    from, and tells the window manager so before it is first mapped, as GTK
    and Qt dialogs do: a transient of that window (the one of ours the user
    works in, else the main window) in the main window's group, of the dialog
    type (and modal when it is), never kept above other programs. It opens
    centred over its window, wholly inside that display's work area; mapped
    again after it was hidden, it stays where it stood.

    Every window of ours is placed by its client area, in the screen's pixels
    (the app's units times the desktop's scale), with static gravity: the
    window manager keeps the client area where it is asked and draws its
    frame round it. The framework's own moves take off the frame it believes
    the window manager draws, which it does not know before the window is
    framed and may have read wrongly; they are turned into such placements.

    A window that is already shown is left alone: the framework maps a window
    again on every bring-to-front (a click into it, the modal queue, the
    quit, window cycling), and the user may have moved it since.

    A window opened while the window it belongs to cannot be seen (minimised,
    on another workspace) is held back, still shown for the framework (a
    question stays modal and unanswered), and the main window asks for the
    user's attention; once its window is seen again it is mapped over it and
    comes forward with the focus.

    The framework reads a window's geometry whenever the window manager
    reparents or configures it, also while it is still framing the window; a
    place read then is stale. The window is painted before it is mapped (the
    framework moves a window to the bounds it holds at its first paint), and
    once the window manager has shown it and it stands still, the framework is
    made to read its geometry again if it holds another. Nothing waits for the
    window manager on the message thread.

    Without an X display nothing changes; without a window manager only the
    hints do. */
namespace OwnedWindows
{
/** Hooks the framework's window mapping and moving; once per run, later calls
    do nothing. Message thread, after the framework's start. */
void install();

/** The window `window` belongs to, once it has been mapped; null before, and
    for the main window. Message thread. */
juce::Component* ownerOf (const juce::Component& window);

/** The frame the window manager drew round the top-level `window`, in the
    app's units rounded up (what keeps a frame inside an area still does at a
    scale that splits pixels); the framework's idea of it while the window
    manager has announced none, and none without a window. Message thread. */
juce::BorderSize<int> frameOf (const juce::Component& window);

/** The part of `display` that windows may cover: its user area less the
    strips the window manager keeps for its panels (its _NET_WORKAREA, which
    the framework does not read on Linux). Message thread. */
juce::Rectangle<int> workAreaOf (const juce::Displays::Display& display);
} // namespace OwnedWindows
