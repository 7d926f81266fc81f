/*
 * Holds a window inside the main work area in two ways: checkBounds shifts the bounds it is given
 * back inside, and a timer refits the window when the area itself changes. workArea remembers the
 * area last seen, so that a tick can tell a change from a repeat. refit and clampInto only
 * calculate rectangles.
 */
#include "SafeWindowConstrainer.h"

#include "WindowHelpers.h"

SafeWindowConstrainer::SafeWindowConstrainer()
{
    setMinimumSize (150, 50);

    if (const auto area = findMainWorkArea())
        workArea = *area;

    startTimer (300);
}

SafeWindowConstrainer::~SafeWindowConstrainer()
{
    // Before the base goes, so that no tick reaches a half-destroyed object.
    stopTimer();
}

juce::Rectangle<int> SafeWindowConstrainer::refit (juce::Rectangle<int> area, int preferredWidth,
                                                   int preferredHeight)
{
    // An empty rectangle answers a size that is not positive, which also keeps the division below
    // from a zero height.
    if (preferredWidth <= 0 || preferredHeight <= 0)
        return {};

    const auto ratio = (double) preferredWidth / (double) preferredHeight;
    auto width = preferredWidth;
    auto height = preferredHeight;

    // Width first, then height on the result, so both limits hold and nothing is enlarged. 1200 x
    // 800 in an area of 1000 x 600 becomes 1000 x 666, then 900 x 600.
    if (width > area.getWidth())
    {
        width = area.getWidth();
        height = (int) ((double) width / ratio);
    }

    if (height > area.getHeight())
    {
        height = area.getHeight();
        width = (int) ((double) height * ratio);
    }

    return { area.getX() + area.getWidth() / 2 - width / 2,
             area.getY() + area.getHeight() / 2 - height / 2, width, height };
}

juce::Rectangle<int> SafeWindowConstrainer::clampInto (juce::Rectangle<int> bounds,
                                                       juce::Rectangle<int> area)
{
    // The right edge goes before the left, and the bottom before the top, so that a window larger
    // than the area keeps its top left corner inside. At x = 100, a width of 1200 in an area from
    // 0 to 1000 first moves to -200, then to 0.
    if (bounds.getRight() > area.getRight())
        bounds.setX (area.getRight() - bounds.getWidth());

    if (bounds.getX() < area.getX())
        bounds.setX (area.getX());

    if (bounds.getBottom() > area.getBottom())
        bounds.setY (area.getBottom() - bounds.getHeight());

    if (bounds.getY() < area.getY())
        bounds.setY (area.getY());

    return bounds;
}

void SafeWindowConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                         const juce::Rectangle<int>& previousBounds,
                                         const juce::Rectangle<int>& limits, bool isStretchingTop,
                                         bool isStretchingLeft, bool isStretchingBottom,
                                         bool isStretchingRight)
{
    // The base applies its size limits first; the clamp after it moves the bounds without resizing
    // them.
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop,
                                                   isStretchingLeft, isStretchingBottom,
                                                   isStretchingRight);

    // The current area, not the stored one: a drag right after a change of
    // display must already respect the new edges.
    if (const auto area = findMainWorkArea())
        bounds = clampInto (bounds, *area);
}

void SafeWindowConstrainer::timerCallback()
{
    const auto area = findMainWorkArea();

    // With no display the last area is kept, and an unchanged one leaves the window where the user
    // put it.
    if (! area.has_value() || *area == workArea)
        return;

    // Stored even when there is no window to refit, so that change is not acted on later.
    workArea = *area;

    if (window == nullptr || preferredWidth <= 0 || preferredHeight <= 0)
        return;

    // Starts from the preferred size, not the present one, so a window shrunk for a small display
    // grows back on a larger one.
    window->setBounds (refit (workArea, preferredWidth, preferredHeight));
    window->repaint();
}
