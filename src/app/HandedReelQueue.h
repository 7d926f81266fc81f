#pragma once

#include "engine/AliveGuard.h"

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>

/** The reels handed to the running application, each opened once the machine
    is free for it, one after another in the order they came. A render, print
    or import reads or writes the tracks from a thread of its own, and only a
    modal window keeps the user's own loads away meanwhile; a handed reel does
    not pass that window, so it waits here until the owner says the machine is
    not busy, then opens as usual. Busy is asked again just before the open, in
    a message posted behind what the end of the work posted (a bounce's print),
    so that the open comes after it. Message thread. */
class HandedReelQueue : private juce::Timer
{
public:
    using IsBusy = std::function<bool()>;
    using Open = std::function<void (const juce::String& reelName)>;

    /** How often a waiting reel looks whether the machine is free. */
    static constexpr int pollMs = 100;

    HandedReelQueue (IsBusy isBusy, Open open);
    ~HandedReelQueue() override;

    /** Opens `reelName` no sooner than `delayMs` from now and once the machine
        is free; nothing more when it is waiting already (names compared as the
        library does, ignoring case). */
    void add (const juce::String& reelName, int delayMs);

    /** The reels still waiting. */
    int size() const noexcept { return (int) waiting.size(); }

private:
    struct Waiting
    {
        juce::String reelName;
        juce::uint32 dueMs;
    };

    void timerCallback() override;
    void openFirstIfFree();

    IsBusy isBusy;
    Open open;
    std::deque<Waiting> waiting;
    bool confirming = false;
    AliveGuard alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HandedReelQueue)
};
