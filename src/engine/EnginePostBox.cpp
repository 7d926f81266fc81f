/*
 * Merges two queues into one delivery on the message thread: a lock-free ring of small work
 * records and a locked list of notices. Both draw their numbers from one shared counter, and
 * deliverPending compares the front of each to choose what goes next. The timer drives
 * deliverPending, unless polling is turned off and someone else calls it. Cancelling is final: it
 * refuses new posts, stops the timer and empties both queues.
 */
#include "EnginePostBox.h"

namespace
{
// Often enough that a notice seems immediate, rare enough to cost nothing.
constexpr int pollIntervalMs = 10;

// One tick delivers at most this much, so work that posts more work cannot
// keep the message thread in here.
constexpr int maximumDeliveriesPerTick = 4 * EnginePostBox::capacity;

bool isEarlier (std::uint32_t a, std::uint32_t b) noexcept
{
    // The signed difference survives the counter's wrap: 0xFFFFFFFF against 0 gives -1, so it
    // counts as earlier. This holds while the two are less than 2^31 apart.
    return (std::int32_t) (a - b) < 0;
}
} // namespace

EnginePostBox::EnginePostBox (Handler workHandler) : handler (std::move (workHandler))
{
    // A sequence equal to a position marks the cell as free for that position.
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);

    startTimer (pollIntervalMs);
}

EnginePostBox::~EnginePostBox()
{
    cancel();
}

bool EnginePostBox::post (Kind kind, float value) noexcept
{
    if (cancelled.load (std::memory_order_relaxed))
        return false;

    constexpr auto mask = (std::size_t) capacity - 1;
    auto position = enqueuePosition.load (std::memory_order_relaxed);
    Cell* cell = nullptr;

    for (;;)
    {
        cell = &cells[position & mask];
        const auto sequence = cell->sequence.load (std::memory_order_acquire);
        // Zero means the cell is free for this position, negative that it still holds last lap's
        // entry, positive that another producer took it. With 64 cells, position 64 meets cell 0:
        // an unread entry there has sequence 1, giving -63, so the ring is full.
        const auto difference = (std::intptr_t) sequence - (std::intptr_t) position;

        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1,
                                                       std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }

    cell->work = { kind, value, nextOrder.fetch_add (1, std::memory_order_relaxed) };
    // The release store publishes the record; pop's acquire load must see it before reading the
    // work.
    cell->sequence.store (position + 1, std::memory_order_release);
    return true;
}

bool EnginePostBox::pop (Work& work) noexcept
{
    constexpr auto mask = (std::size_t) capacity - 1;
    auto position = dequeuePosition.load (std::memory_order_relaxed);
    Cell* cell = nullptr;

    for (;;)
    {
        cell = &cells[position & mask];
        const auto sequence = cell->sequence.load (std::memory_order_acquire);
        const auto difference = (std::intptr_t) sequence - (std::intptr_t) (position + 1);

        if (difference == 0)
        {
            if (dequeuePosition.compare_exchange_weak (position, position + 1,
                                                       std::memory_order_relaxed))
                break;
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = dequeuePosition.load (std::memory_order_relaxed);
        }
    }

    work = cell->work;
    // Frees the cell for the next lap: position 0 leaves 0 + 63 + 1 = 64, which the producer at
    // position 64 expects.
    cell->sequence.store (position + mask + 1, std::memory_order_release);
    return true;
}

void EnginePostBox::postNotice (const juce::String& title, const juce::String& text)
{
    if (cancelled.load())
        return;

    const juce::ScopedLock sl (noticeLock);
    // The number is drawn under the lock, so the list stays in ascending order and its front is
    // its earliest notice.
    pendingNotices.push_back ({ nextOrder.fetch_add (1, std::memory_order_relaxed), title, text });
}

void EnginePostBox::deliverPending()
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (int delivered = 0; delivered < maximumDeliveriesPerTick && ! cancelled.load(); ++delivered)
    {
        // A popped item cannot go back into the ring, so it is held while earlier notices pass.
        // Work 5 with notices 3 and 7 runs as 3, 5, 7.
        if (! holdingWork)
            holdingWork = pop (heldWork);

        Notice notice;
        bool haveNotice = false;

        {
            // The lock covers only the removal; showing the notice happens outside it, so posting
            // threads are not held up.
            const juce::ScopedLock sl (noticeLock);

            if (! pendingNotices.empty()
                && (! holdingWork || isEarlier (pendingNotices.front().order, heldWork.order)))
            {
                notice = std::move (pendingNotices.front());
                pendingNotices.pop_front();
                haveNotice = true;
            }
        }

        if (haveNotice)
        {
            if (notices != nullptr)
                notices->showNotice (notice.title, notice.text);
        }
        else if (holdingWork)
        {
            // Cleared before the call, so the item no longer counts as waiting if the handler
            // re-enters this box.
            holdingWork = false;

            if (handler != nullptr)
                handler (heldWork);
        }
        else
        {
            return;
        }
    }
}

void EnginePostBox::setPolling (bool on)
{
    if (on && ! cancelled.load())
        startTimer (pollIntervalMs);
    else
        stopTimer();
}

void EnginePostBox::cancel()
{
    // Set before the queues are emptied, so later posts are refused, and a delivery loop whose
    // handler called this ends at its next check.
    cancelled.store (true);
    stopTimer();

    holdingWork = false;

    Work dropped;
    while (pop (dropped))
    {
    }

    const juce::ScopedLock sl (noticeLock);
    pendingNotices.clear();
}
