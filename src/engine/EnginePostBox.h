#pragma once

#include "EngineNotices.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

/** Work that other threads hand to the message thread, delivered there in the
    order it was posted by a timer that polls this box.

    Work items are small fixed records in a preallocated lock-free ring, so the
    audio thread posts them without allocating or locking. Notices with their
    texts come from worker threads (never the audio thread) through a locked
    list. Nothing posted is delivered once `cancel` has run or the box is gone,
    so posted work never outlives its owner. */
class EnginePostBox : private juce::Timer
{
public:
    /** Kinds of work; the handler decides what each does. */
    enum class Kind
    {
        readOnlyNotice,
        measuredLatency,
        loopCut,
        monitorToTape, // value: the track index
        clickEnabled,  // value: 1 on, 0 off
        midiLearned,   // the callback completed a MIDI learn
        clickToggle,   // a learned button toggles the click from the reel's settings
        consoleRefresh // a plug-in restored from a reel's rack arrived (or failed)
    };

    struct Work
    {
        Kind kind = Kind::readOnlyNotice;
        float value = 0.0f;
        std::uint32_t order = 0;
    };

    using Handler = std::function<void (const Work&)>;

    /** Starts polling. Message thread. */
    explicit EnginePostBox (Handler workHandler);
    ~EnginePostBox() override;

    /** Where notices are shown; none drops them. Message thread. */
    void setNotices (EngineNotices* target) noexcept { notices = target; }
    EngineNotices* getNotices() const noexcept { return notices; }

    /** Queues work; false when the ring is full (the work is dropped).
        Any thread; lock- and allocation-free. */
    bool post (Kind kind, float value = 0.0f) noexcept;

    /** Queues a notice to be shown on the message thread. Any thread but the
        audio thread (it allocates and locks briefly). */
    void postNotice (const juce::String& title, const juce::String& text);

    /** Runs everything waiting, in posting order. Message thread. */
    void deliverPending();

    /** Whether the box polls on its own timer (it does from construction). A
        screen that calls deliverPending on its own regular tick turns it off,
        so that the message thread wakes once for both, and on again when it
        goes. Message thread. */
    void setPolling (bool on);
    bool isPolling() const noexcept { return isTimerRunning(); }

    /** Stops delivery for good and drops whatever waits. Message thread. */
    void cancel();

    static constexpr int capacity = 64;

private:
    struct Notice
    {
        std::uint32_t order;
        juce::String title, text;
    };

    struct Cell
    {
        std::atomic<std::size_t> sequence{ 0 };
        Work work;
    };

    void timerCallback() override { deliverPending(); }
    bool pop (Work& work) noexcept;

    Handler handler;
    EngineNotices* notices = nullptr;
    std::atomic<bool> cancelled{ false };
    std::atomic<std::uint32_t> nextOrder{ 0 };

    // Bounded multi-producer ring after D. Vyukov: each cell's sequence tells
    // producers and the consumer whose turn it is.
    std::array<Cell, capacity> cells;
    std::atomic<std::size_t> enqueuePosition{ 0 }, dequeuePosition{ 0 };

    // Taken from the ring but not yet run (a notice posted before it went first).
    Work heldWork;
    bool holdingWork = false;

    juce::CriticalSection noticeLock;
    std::deque<Notice> pendingNotices;

    static_assert ((capacity & (capacity - 1)) == 0, "the ring's index mask needs a power of two");
    static_assert (std::atomic<std::size_t>::is_always_lock_free,
                   "the audio thread posts lock-free");

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnginePostBox)
};
