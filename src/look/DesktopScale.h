#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/** The desktop's scale as the framework reads it, made sure of at start.

    Without an XSETTINGS scale (GNOME, KDE and Xfce serve one), the framework
    takes a screen's scale from Ubuntu's per-display factor in dconf, which it
    reads by starting the dconf program and waiting at most 200 ms for it. On
    a busy machine that wait runs out at the app's start: the app then draws
    at scale 1 on a desktop scaled 1.5, every window a third too small and
    every click the desktop's tools make landing elsewhere. The factor is read
    here again through dconf's own library (no program, no wait), and where a
    screen's scale differs, the framework reads its displays again. */
namespace DesktopScale
{
/** Ubuntu's per-display scale for the output named `output` (dconf's
    /com/ubuntu/user-interface/scale-factor: eighths, keyed by the output's
    name); nothing when it sets none. */
std::optional<double> ubuntuDisplayScale (const juce::String& output);

/** A screen as the window system names it, and where it starts in the
    screen's pixels (the framework's displays start there too). */
struct Output
{
    juce::String name;
    juce::Point<int> topLeftPhysical;
};

/** Whether each of `displays` has the scale `scaleFor` gives its output
    (those it gives none are taken as they are). */
bool agrees (const juce::Array<juce::Displays::Display>& displays,
             const std::vector<Output>& outputs,
             const std::function<std::optional<double> (const juce::String&)>& scaleFor);

/** Reads the framework's displays again, at most `tries` times, while a
    screen's scale differs from Ubuntu's factor for it; returns whether they
    agree at the end. Nothing to do when the desktop serves its scale through
    XSETTINGS (the framework reads that without a wait) or without an X
    display. Message thread, before the first window opens. */
bool makeSure (int tries = 3);
} // namespace DesktopScale
