#pragma once

#include "engine/SlotRack.h"
#include "look/CachedDrawing.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The built-in equalizer's face: the five bands' responses and their sum
    over 20 Hz to 20 kHz and +-18 dB, with one node per band. Dragging a node
    sets its band's frequency and gain, the wheel or a pinch its Q, and the
    small track at the bottom right the Q of the selected band.

    Edits write only the slot's stored band values; the callback hands those
    to the live equalizer before each block (writing its filters from here
    would race the audio thread), and the curves are drawn from band copies
    made from the same values. Without a slot the display shows its grid and
    ignores the mouse. Message thread. */
class InteractiveEQDisplay : public juce::Component
{
public:
    explicit InteractiveEQDisplay (std::shared_ptr<SlotRack::InsertPlugin> slot);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    int getSelectedBand() const noexcept { return selectedBand; }
    int getDragBand() const noexcept { return dragBand; }
    bool isDraggingQ() const noexcept { return draggingQ; }

    static constexpr int numBands = 5;
    static constexpr float minQ = 0.1f, maxQ = 10.0f, maxGainDb = 18.0f;
    static constexpr float pressRadius = 35.0f, wheelRadius = 20.0f, pinchRadius = 40.0f;

    /** The axes: 20 Hz at the left edge to 20 kHz at the right, +18 dB at the
        top to -18 dB at the bottom. */
    static float xForFrequency (float hz, float width) noexcept;
    static float frequencyForX (float x, float width) noexcept;
    static float yForGain (float db, float height) noexcept;
    static float gainForY (float y, float height) noexcept;

    /** The band whose node is nearest `at` and closer than `radius`; the
        lower band on equal distance; -1 for none. */
    static int bandNear (const std::array<juce::Point<float>, numBands>& nodes,
                         juce::Point<float> at, float radius) noexcept;

    /** Whether a press lies on the Q control (5 px of slack past the edges). */
    static bool inQArea (juce::Point<float> at, float width, float height) noexcept;
    /** The Q a drag on the Q control at x sets. */
    static float qForX (float x, float width) noexcept;
    /** The Q thumb's left edge for a Q. */
    static int qThumbX (float q, float width) noexcept;

    /** The selected node's label: "1000Hz  +3.5dB". */
    static juce::String nodeLabel (float hz, float gainDb);

    /** The band type the equalizer gives band `band`. */
    static int bandType (int band) noexcept;

    /** The background, grid and curves, kept at the size shown until a band
        value, the look or the size changes; tests see that paints reuse it. */
    const CachedDrawing& getFace() const noexcept { return face; }

private:
    std::array<juce::Point<float>, numBands> nodePositions() const;
    bool hasCurves() const noexcept;
    /** What the face depends on besides its size. */
    juce::uint64 faceKey() const;
    void paintFace (juce::Graphics&) const;
    void drawCurves (juce::Graphics&, float w, float h, juce::Colour ink, bool flat) const;
    void drawNodesAndQ (juce::Graphics&, float w, float h, juce::Colour ink, bool flat) const;

    std::shared_ptr<SlotRack::InsertPlugin> slot;
    CachedDrawing face;
    int dragBand = -1, selectedBand = 2;
    bool draggingQ = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveEQDisplay)
};
