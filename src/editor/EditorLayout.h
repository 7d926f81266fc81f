#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the machine's controls sit: a fixed 1699 x 1133 design space with one
    bounds table per look, scaled to the window by one transform. Pure
    functions, any thread. */
namespace EditorLayout
{
static constexpr int designWidth = 1699;
static constexpr int designHeight = 1133;

enum class Look
{
    vintage,
    flat
};

/** The placed controls, in the tables' order. The CUT button is not among
    them: it has no place on either machine. */
enum class Control
{
    console,
    masterFader,
    masterFx,
    pageTracks,
    midiLearn,
    eject,
    mixdown,
    counter,
    rtz,
    zero,
    rew,
    stop,
    play,
    rec,
    ff,
    varispeed,
    wow,
    flutter,
    drive,
    age,
    noise,
    digitalFinger,
    time,
    format,
    tapeStrip,
    cursorTool,
    brushTool,
    clearDefects,
    click,
    monitor,
    wave,
    zoom,
    punch,
    sos,
    wear,
    degradeRate,
    loopClear,
    loopIn,
    loopOut,
    loop,
    numControls
};

static constexpr int numControls = (int) Control::numControls;

/** The control's bounds in the design space. */
juce::Rectangle<int> boundsOf (Control control, Look look) noexcept;

/** A readable name for test output. */
const char* nameOf (Control control) noexcept;

/** The scale the design space is drawn at in a window of the given size. */
float machineScale (int width, int height) noexcept;

/** Scales the design space to fit a window of the given size and centres it. */
juce::AffineTransform machineTransform (int width, int height) noexcept;

/** Overlay panels re-centred in every layout, by component ID, at their own
    size; the editor's children and the machine panel's children. */
juce::Rectangle<int> centredIn (juce::Rectangle<int> area, int width, int height) noexcept;

/** An overlay panel's transform within the machine's design space, for a
    panel centred there (`bounds`) while the machine is drawn at `scale`: the
    panel is drawn with the machine, but never smaller on the screen than
    `leastScale`, where its texts still read, as far as the machine's area
    holds it whole; enlarged about its centre. */
juce::AffineTransform overlayTransform (juce::Rectangle<int> bounds, float scale,
                                        float leastScale) noexcept;

/** The counter's font height in each look. */
float counterFontHeight (Look look) noexcept;
} // namespace EditorLayout
