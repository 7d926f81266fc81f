#include "RenderHolds.h"

RenderHolds::Hold& RenderHolds::Hold::operator= (Hold&& other) noexcept
{
    if (this != &other)
    {
        release();
        owner = std::exchange (other.owner, nullptr);
    }

    return *this;
}

void RenderHolds::Hold::release() noexcept
{
    if (auto* holds = std::exchange (owner, nullptr))
        holds->letGo();
}

RenderHolds::Hold RenderHolds::take()
{
    const juce::ScopedLock sl (lock);

    if (closed.load())
        return {};

    heldCount.store (++held);
    return Hold (*this);
}

void RenderHolds::letGo() noexcept
{
    const juce::ScopedLock sl (lock);

    // Closing is decided under the same lock, so the last hold of a closed
    // set always wakes the waiter.
    heldCount.store (--held);

    if (held == 0 && closed.load())
        allLetGo.signal();
}

void RenderHolds::closeAndWait()
{
    {
        const juce::ScopedLock sl (lock);
        closed.store (true);

        if (held == 0)
            return;
    }

    allLetGo.wait (-1);
}
