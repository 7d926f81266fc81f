#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where the drawn machine's moving parts are, shared by the drawing and the
    mouse so that a reel is grabbed where it is seen. Positions are in deck
    units: the 1699 x 1133 design space shifted by (102, 65). Pure functions,
    any thread. */
namespace MachineGeometry
{
static constexpr float deckShiftX = 102.0f, deckShiftY = 65.0f;
static constexpr float reelY = 160.0f, reelSpacing = 185.0f, flangeRadius = 85.0f;
static constexpr float reelGrabRadius = 90.0f;
static constexpr float armPivotY = 235.0f, armPivotSpacing = 245.0f, armLength = 70.0f;
static constexpr double defaultReelSeconds = 600.0;

/** The deck's centre line: 1240 on the flat machine, 1140 on the vintage one. */
constexpr float centreLine (bool flat) noexcept
{
    return flat ? 1240.0f : 1140.0f;
}

/** An editor pixel of an editor of the given size, in deck units. */
juce::Point<float> toDeck (juce::Point<float> editorPixel, int width, int height) noexcept;

/** The reel length in seconds: the first track's length over the rate, 600
    when either is missing. */
double reelSeconds (double firstTrackSamples, double sampleRate) noexcept;

/** Supply (left) and take-up (right) pack radii: 75 and 25 at the zero point,
    25 and 75 at the end, held at those ends outside the reel. */
juce::Point<float> packRadii (double tapeSecondsFromZero, double reelLengthSeconds) noexcept;

/** The PLAY head's x: the head gap (ms) moves it right, a punch mode puts it
    at its leftmost place. */
float playHeadX (float centre, float headGapMs, bool punchMode) noexcept;

juce::Point<float> leftReelCentre (float centre) noexcept;
juce::Point<float> rightReelCentre (float centre) noexcept;
juce::Point<float> leftArmPivot (float centre) noexcept;
juce::Point<float> rightArmPivot (float centre) noexcept;

/** The tip roller of an arm turned by `angle` (radians, clockwise on screen). */
juce::Point<float> armRoller (juce::Point<float> pivot, float angle) noexcept;

/** An angle change brought into -pi..pi: the shorter way round. */
double shorterTurn (double delta) noexcept;

/** An angle brought into 0..2 pi. */
double wrapAngle (double angle) noexcept;

/** True inside the area the deck's presses act on. */
bool isInDeckArea (juce::Point<float> deck, float centre) noexcept;

/** True when a press grabs the left arm, whose angle is the engine's arm angle. */
bool grabsLeftArm (juce::Point<float> deck, float centre, float armAngle) noexcept;

/** ARM_ANGLE's normalised value (0..1) for a drag of the left arm to `deck`. */
float armTargetFor (juce::Point<float> deck, float centre) noexcept;

/** The areas the moving parts can take in any of their states, in deck units:
    one side's reel, arm and tape from its pack to the head block, with
    shadows and the smoothing of edges; the drawing leaves out what lies
    outside the clip and the status timer repaints only the parts that
    changed, so the picture stays the same as a whole repaint. */
juce::Rectangle<float> deckSideArea (float centre, bool left) noexcept;
/** The tape across the heads and guides, with the pinch roller. */
juce::Rectangle<float> tapeBandArea (float centre) noexcept;
/** The PLAY head at `headX` with its caption. */
juce::Rectangle<float> playHeadArea (float headX) noexcept;
/** The "REVERSE" sign between the reels. */
juce::Rectangle<float> reverseSignArea (float centre) noexcept;

/** A deck area in the pixels of an editor of the given size, rounded outwards. */
juce::Rectangle<int> deckToEditor (juce::Rectangle<float> deckArea, int width, int height) noexcept;
} // namespace MachineGeometry
