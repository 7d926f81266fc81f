#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Calls a function at a steady rate for a component's screen work. While the
    component is on a window, the ticks ride on that window's display refresh,
    the wake-up in which the framework paints anyway, so a screen's tick and the
    repaints it asks for cost no wake-up of their own; off a window a timer of
    the same period ticks instead. Over many refreshes the rate is the asked
    one, whatever the display's. Message thread throughout. */
class FrameTicker : private juce::ComponentListener,
                    private juce::ComponentPeer::VBlankListener,
                    private juce::Timer
{
public:
    /** Starts ticking `onTick` every `periodMs` for `owner`, which must outlive
        this ticker. */
    FrameTicker (juce::Component& owner, int periodMs, std::function<void()> onTick);
    ~FrameTicker() override;

    /** No tick from now on. */
    void stop();

    /** Whether the display refresh drives the ticks (the owner is on a window). */
    bool followsDisplayRefresh() const noexcept { return peer != nullptr; }

    /** The clock the refresh ticks are counted on, in milliseconds; tests set their own. */
    std::function<double()> clockMs;

    /** One display refresh: ticks when the period is due. */
    void displayRefreshed();

private:
    void componentParentHierarchyChanged (juce::Component&) override { follow(); }
    void componentBeingDeleted (juce::Component&) override { stop(); }
    void onVBlank() override { displayRefreshed(); }
    void timerCallback() override { onTick(); }

    /** Moves the ticks onto the owner's window, or onto the timer without one. */
    void follow();
    void leavePeer();

    juce::Component* owner;
    const int periodMs;
    std::function<void()> onTick;
    juce::ComponentPeer* peer = nullptr;
    double nextTickMs = 0.0;
    bool ticking = true;

    JUCE_DECLARE_NON_COPYABLE (FrameTicker)
};
