#include "RenderHolds.h"

juce::String RenderHolds::describe (Work work)
{
    switch (work)
    {
    case Work::mixdown:
        return "an export";
    case Work::stems:
        return "a stem export";
    case Work::bounce:
        return "a bounce";
    case Work::importPrint:
        return "an import";
    }

    return "an export";
}

RenderHolds::Hold& RenderHolds::Hold::operator= (Hold&& other) noexcept
{
    if (this != &other)
    {
        release();
        work = other.work;
        owner = std::exchange (other.owner, nullptr);
    }

    return *this;
}

void RenderHolds::Hold::release() noexcept
{
    if (auto* holds = std::exchange (owner, nullptr))
        holds->letGo (work);
}

void RenderHolds::Hold::tellStopped (const juce::String& words)
{
    if (owner == nullptr || words.isEmpty())
        return;

    const juce::ScopedLock sl (owner->lock);

    // Only a stop that was asked has someone to tell: the engine's end has none.
    if (owner->stopAsked.load())
        owner->stopReports.add (words);
}

juce::StringArray RenderHolds::takeStopReports()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (stopReports, {});
}

RenderHolds::SaveTurn::~SaveTurn()
{
    if (auto* holds = std::exchange (owner, nullptr))
        holds->endSave();
}

RenderHolds::Hold RenderHolds::take (Work work)
{
    const juce::ScopedLock sl (lock);

    if (closed.load())
        return {};

    heldOf[(size_t) work].fetch_add (1);
    heldCount.store (++held);
    return Hold (*this, work);
}

std::optional<RenderHolds::Work> RenderHolds::running() const noexcept
{
    for (size_t i = 0; i < numWorks; ++i)
        if (heldOf[i].load() > 0)
            return (Work) i;

    return std::nullopt;
}

void RenderHolds::letGo (Work work) noexcept
{
    const juce::ScopedLock sl (lock);

    // Closing is decided under the same lock, so the last hold of a closed
    // set always wakes the waiter.
    heldOf[(size_t) work].fetch_sub (1);
    heldCount.store (--held);

    if (held == 0)
    {
        // The stop was asked of the jobs that ran, not of later ones.
        stopAsked.store (false);

        if (closed.load())
            allLetGo.signal();
    }
}

void RenderHolds::askToStop()
{
    const juce::ScopedLock sl (lock);

    if (held > 0 && ! stopAsked.exchange (true))
        stopReports.clear(); // words of an earlier stop that nobody took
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

RenderHolds::SaveTurn RenderHolds::turnForSave()
{
    const juce::ScopedLock sl (lock);

    if (held > 0)
        return {};

    if (saves++ == 0)
        noSave.reset();

    return SaveTurn (*this);
}

void RenderHolds::endSave() noexcept
{
    const juce::ScopedLock sl (lock);

    if (--saves == 0)
        noSave.signal();
}

bool RenderHolds::waitForSaves (const std::function<void()>& whileWaiting) const
{
    if (! noSave.wait (0) && whileWaiting != nullptr)
        whileWaiting();

    // In short steps, so that a stop is seen while a long save runs.
    while (! noSave.wait (20))
        if (shouldStop())
            return false;

    return ! shouldStop();
}
