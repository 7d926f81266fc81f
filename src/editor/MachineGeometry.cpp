/*
 * Turns editor pixels into deck units and back, and works out where reels, arms and heads lie and
 * which areas they can cover. toDeck and deckToEditor are opposites: the first undoes by hand the
 * scale and centring that the second takes from EditorLayout::machineTransform, so the two must
 * change together. The arm's grab test and drag target start from the same pivot functions as the
 * drawing.
 */
#include "MachineGeometry.h"

#include "EditorLayout.h"

namespace MachineGeometry
{
juce::Point<float> toDeck (juce::Point<float> pixel, int width, int height) noexcept
{
    const auto scale = juce::jmin ((float) height / (float) EditorLayout::designHeight,
                                   (float) width / (float) EditorLayout::designWidth);

    // An editor without a size would cause a division by zero below.
    if (scale <= 0.0f)
        return {};

    const auto originX = ((float) width - (float) EditorLayout::designWidth * scale) / 2.0f;
    const auto originY = ((float) height - (float) EditorLayout::designHeight * scale) / 2.0f;
    // The steps run backwards: origin, scale, then deck shift. In a 1699 x 1133 editor pixel
    // (1242, 225) becomes (1140, 160).
    return { (pixel.x - originX) / scale - deckShiftX, (pixel.y - originY) / scale - deckShiftY };
}

double reelSeconds (double firstTrackSamples, double sampleRate) noexcept
{
    // Written as negated comparisons so that NaN also gets the default.
    if (! (firstTrackSamples > 0.0) || ! (sampleRate > 0.0))
        return defaultReelSeconds;

    return firstTrackSamples / sampleRate;
}

juce::Point<float> packRadii (double tapeSeconds, double reelLength) noexcept
{
    const auto fraction =
        reelLength > 0.0 ? juce::jlimit (0.0, 1.0, tapeSeconds / reelLength) : 0.0;
    // The radii add up to 100: a quarter of the way in they are 62.5 and 37.5.
    return { (float) ((1.0 - fraction) * 50.0 + 25.0), (float) (fraction * 50.0 + 25.0) };
}

float playHeadX (float centre, float headGapMs, bool punchMode) noexcept
{
    // A gap of 500 ms moves the head 33 units to the right.
    return (centre - 4.0f) + 66.0f * (punchMode ? 0.0f : headGapMs) / 1000.0f;
}

juce::Point<float> leftReelCentre (float centre) noexcept
{
    return { centre - reelSpacing, reelY };
}
juce::Point<float> rightReelCentre (float centre) noexcept
{
    return { centre + reelSpacing, reelY };
}
juce::Point<float> leftArmPivot (float centre) noexcept
{
    return { centre - armPivotSpacing, armPivotY };
}
juce::Point<float> rightArmPivot (float centre) noexcept
{
    return { centre + armPivotSpacing, armPivotY };
}

juce::Point<float> armRoller (juce::Point<float> pivot, float angle) noexcept
{
    // Angle 0 hangs straight down; a positive angle swings the roller to the left.
    return { pivot.x - armLength * std::sin (angle), pivot.y + armLength * std::cos (angle) };
}

double shorterTurn (double delta) noexcept
{
    constexpr auto pi = juce::MathConstants<double>::pi;

    if (! std::isfinite (delta))
        return 0.0;

    // fmod keeps the sign and leaves less than a full turn, so one correction is enough: 6.0
    // becomes about -0.28.
    delta = std::fmod (delta, 2.0 * pi);

    if (delta > pi)
        delta -= 2.0 * pi;
    else if (delta < -pi)
        delta += 2.0 * pi;

    return delta;
}

double wrapAngle (double angle) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;

    if (! std::isfinite (angle))
        return 0.0;

    angle = std::fmod (angle, twoPi);
    return angle < 0.0 ? angle + twoPi : angle;
}

bool isInDeckArea (juce::Point<float> deck, float centre) noexcept
{
    return deck.x >= centre - 340.0f && deck.x < centre + 320.0f && deck.y >= 20.0f
           && deck.y < 340.0f;
}

bool grabsLeftArm (juce::Point<float> deck, float centre, float armAngle) noexcept
{
    // The press is turned into the arm's own axes, with the arm 0.5 radians beyond the given
    // angle. Along the arm the pivot is at 0 and the roller at 70, so the grab reaches 50 past the
    // roller.
    const auto a = armAngle + 0.5f;
    const auto pivot = leftArmPivot (centre);
    const auto dx = deck.x - pivot.x, dy = deck.y - pivot.y;
    const auto across = std::cos (a) * dx + std::sin (a) * dy;
    const auto along = std::cos (a) * dy - std::sin (a) * dx;
    return std::abs (across) < 40.0f && along > -30.0f && along < 120.0f;
}

float armTargetFor (juce::Point<float> deck, float centre) noexcept
{
    // A press at the pivot's x gives 0.5; 120 units to its left the pull is 0.3 and the result
    // 0.75.
    const auto pull = juce::jlimit (-0.6f, 0.6f, (leftArmPivot (centre).x - deck.x) * 0.0025f);
    return (pull + 0.6f) / 1.2f;
}

// The bounds below hold for packs of 25 to 75, arm angles of -0.6 to 0.6 turned
// by 0.5 either way, the pinch roller open or closed and the vintage shadows
// (6 wide, 5 below the tape); a unit or two more covers smoothed edges.
juce::Rectangle<float> deckSideArea (float centre, bool left) noexcept
{
    // The reel (radius 85), the arm swept round its pivot (70 and the tip
    // roller's 8) and the tape from the pack round the roller, whose curve's
    // control point reaches 22 beyond the roller.
    constexpr float inner = 93.0f, outer = 348.0f;
    // For a centre of 1140 the sides span x 792 to 1047 and 1233 to 1488.
    return left ? juce::Rectangle<float> (centre - outer, 70.0f, outer - inner, 258.0f)
                : juce::Rectangle<float> (centre + inner, 70.0f, outer - inner, 258.0f);
}

juce::Rectangle<float> tapeBandArea (float centre) noexcept
{
    return { centre - 162.0f, 248.0f, 344.0f, 96.0f };
}

juce::Rectangle<float> playHeadArea (float headX) noexcept
{
    return { headX - 12.0f, 253.0f, 64.0f, 58.0f };
}

juce::Rectangle<float> reverseSignArea (float centre) noexcept
{
    return { std::floor (centre) - 52.0f, 134.0f, 104.0f, 24.0f };
}

juce::Rectangle<int> deckToEditor (juce::Rectangle<float> deckArea, int width, int height) noexcept
{
    // The deck shift must come before the scaling, as it is in design units; the extra pixel is
    // added after rounding outwards.
    return deckArea.translated (deckShiftX, deckShiftY)
        .transformedBy (EditorLayout::machineTransform (width, height))
        .getSmallestIntegerContainer()
        .expanded (1);
}
} // namespace MachineGeometry
