#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The bounds constrainer of the tool windows: keeps a window inside the main
    display's work area and, when that area changes (a display unplugged, the
    taskbar moved), refits the window at its preferred aspect ratio and centres
    it. ToolWindow sets `window` and the preferred size when it shows itself.
    Message thread. */
class SafeWindowConstrainer : public juce::ComponentBoundsConstrainer, private juce::Timer
{
public:
    SafeWindowConstrainer();
    ~SafeWindowConstrainer() override;

    /** The refit of a changed work area: the preferred size scaled down (aspect
        kept, truncated) to fit, centred. An empty result for a non-positive
        preferred size. Any thread. */
    static juce::Rectangle<int> refit (juce::Rectangle<int> workArea, int preferredWidth,
                                       int preferredHeight);

    /** Moves `bounds` inside `workArea` without resizing it; a window larger
        than the area is pinned to its left and top edges. Any thread. */
    static juce::Rectangle<int> clampInto (juce::Rectangle<int> bounds,
                                           juce::Rectangle<int> workArea);

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop,
                      bool isStretchingLeft, bool isStretchingBottom,
                      bool isStretchingRight) override;

    /** Runs one poll now, as the timer would. */
    void pollWorkArea() { timerCallback(); }

    juce::Rectangle<int> workArea;
    juce::Component* window = nullptr;
    int preferredWidth = 800;
    int preferredHeight = 600;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SafeWindowConstrainer)
};
