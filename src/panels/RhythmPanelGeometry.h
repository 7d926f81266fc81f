#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

/** Where things sit on the rhythm machine's panel, its sequencer window and
    its drum pads window, for any size: integer arithmetic with truncating
    division, the panel's fractions being those of its 1920 x 971 picture.
    Pure functions. Any thread. */
namespace RhythmPanelGeometry
{
static constexpr int panelWidth = 1350, panelHeight = 480;

/** The panel's title band and its four framed sections. */
struct PanelAreas
{
    int x0 = 0, w0 = 0, ty = 0, titleHeight = 0;
    juce::Rectangle<int> pattern, matrix, mixer, master;

    int right() const noexcept { return x0 + w0; }
};

PanelAreas panelAreas (int width, int height) noexcept;

/** The title line's buttons. */
juce::Rectangle<int> presetButton (const PanelAreas&) noexcept;
juce::Rectangle<int> midiLearnButton (const PanelAreas&) noexcept;
juce::Rectangle<int> matrixButton (const PanelAreas&) noexcept;
juce::Rectangle<int> padsButton (const PanelAreas&) noexcept;

/** Pattern button i (0-15), four rows of four. */
juce::Rectangle<int> patternButton (juce::Rectangle<int> patternArea, int index) noexcept;

/** The panel's step grid: pad p's row label and its step s. */
juce::Rectangle<int> rowLabel (juce::Rectangle<int> matrixArea, int pad) noexcept;
juce::Rectangle<int> stepButton (juce::Rectangle<int> matrixArea, int pad, int step) noexcept;
/** The shading behind the first (group 0) or third (group 1) four steps. */
juce::Rectangle<int> beatShade (juce::Rectangle<int> matrixArea, int group) noexcept;

/** The mixer: pad p's channel, its caption k (0 VOL, 1 TUNE, 2 LGTH) and
    knob k, its sample button, its name, and the separator left of channel p. */
juce::Rectangle<int> mixerCaption (juce::Rectangle<int> mixerArea, int pad, int knob) noexcept;
juce::Rectangle<int> mixerKnob (juce::Rectangle<int> mixerArea, int pad, int knob) noexcept;
juce::Rectangle<int> sampleButton (juce::Rectangle<int> mixerArea, int pad) noexcept;
juce::Rectangle<int> padName (juce::Rectangle<int> mixerArea, int pad) noexcept;
juce::Rectangle<int> mixerSeparator (juce::Rectangle<int> mixerArea, int pad) noexcept;

/** The master row: caption and knob j (MAIN VOL, TEMPO, STEPS, SWING), then
    the three buttons from the right. */
juce::Rectangle<int> masterCaption (juce::Rectangle<int> masterArea, int index) noexcept;
juce::Rectangle<int> masterKnob (juce::Rectangle<int> masterArea, int index) noexcept;
juce::Rectangle<int> playButton (juce::Rectangle<int> masterArea) noexcept;
juce::Rectangle<int> dawSyncButton (juce::Rectangle<int> masterArea) noexcept;
juce::Rectangle<int> clearButton (juce::Rectangle<int> masterArea) noexcept;

/** The highlighted column of a step: from the step's top button to its
    bottom one, 3 wider on each side, 5 above and below. */
juce::Rectangle<int> stepColumn (juce::Rectangle<int> topButton,
                                 juce::Rectangle<int> bottomButton) noexcept;

//==============================================================================
/** The sequencer window's grid. */
struct Sequencer
{
    int rowH = 0, stepW = 0, top = 0, left = 0, gridH = 0;

    juce::Rectangle<int> rowLabel (int pad) const noexcept;
    juce::Rectangle<int> step (int pad, int step) const noexcept;
    juce::Rectangle<int> clearButton() const noexcept;
    /** The shading behind the first (group 0) or third (group 1) four steps:
        their cells, 5 wider on every side. */
    juce::Rectangle<int> beatShade (int group) const noexcept;
};

Sequencer sequencer (int width, int height) noexcept;

//==============================================================================
/** The drum pads window's control bar and pads. */
struct Pads
{
    int padW = 0, padH = 0;
    juce::Rectangle<int> velocityUp, velocityValue, velocityDown, velocityCaption;

    /** Pad i: 0-4 the upper row, 5-9 the lower, left to right. */
    juce::Rectangle<int> pad (int index) const noexcept;
};

Pads pads (int width, int height) noexcept;

//==============================================================================
/** A tool window's first size: the remembered one, each side capped at the
    work area's less 40 (uncapped without a display). */
juce::Point<int> firstWindowSize (juce::Point<int> remembered,
                                  std::optional<juce::Rectangle<int>> workArea) noexcept;

static constexpr double sequencerAspect = 11.0 / 7.0;
static constexpr double drumPadsAspect = 16.0 / 7.0;
} // namespace RhythmPanelGeometry
