#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The repaints a screen's timer asks of its component: each area repainted,
    counted, and the last one kept, so that tests can see an idle screen ask
    for none and a busy one only for what changed. Message thread. */
class TimerRepaints
{
public:
    /** Repaints every rectangle of `area` on `component`; an empty area asks for nothing. */
    void request (juce::Component& component, const juce::RectangleList<int>& area)
    {
        if (area.isEmpty())
            return;

        ++count;
        last = area;

        for (const auto& r : area)
            component.repaint (r);
    }

    int getCount() const noexcept { return count; }
    const juce::RectangleList<int>& getLast() const noexcept { return last; }

private:
    int count = 0;
    juce::RectangleList<int> last;
};
