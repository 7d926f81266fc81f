#include "HandedReelQueue.h"

HandedReelQueue::HandedReelQueue (IsBusy busy, Open openReel)
    : isBusy (std::move (busy)), open (std::move (openReel))
{
}

HandedReelQueue::~HandedReelQueue()
{
    alive.revoke();
    stopTimer();
}

void HandedReelQueue::add (const juce::String& reelName, int delayMs)
{
    // Handed again while it waits (a file opened twice): it opens once.
    for (const auto& w : waiting)
        if (w.reelName.equalsIgnoreCase (reelName))
            return;

    waiting.push_back ({ reelName, juce::Time::getMillisecondCounter() + (juce::uint32) delayMs });

    if (! isTimerRunning())
        startTimer (pollMs);
}

void HandedReelQueue::timerCallback()
{
    if (waiting.empty())
    {
        stopTimer();
        return;
    }

    const auto& first = waiting.front();

    if (confirming || (juce::int32) (juce::Time::getMillisecondCounter() - first.dueMs) < 0
        || isBusy())
        return;

    // Asked again behind what is already posted.
    confirming = true;
    alive.post ([this] { openFirstIfFree(); });
}

void HandedReelQueue::openFirstIfFree()
{
    confirming = false;

    if (waiting.empty() || isBusy())
        return;

    const auto reelName = waiting.front().reelName;
    waiting.pop_front();

    if (waiting.empty())
        stopTimer();

    // May start a load, which makes the machine busy for the next one.
    open (reelName);
}
