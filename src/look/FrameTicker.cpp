#include "FrameTicker.h"

FrameTicker::FrameTicker (juce::Component& ownerToTick, int period, std::function<void()> tick)
    : owner (&ownerToTick), periodMs (juce::jmax (1, period)), onTick (std::move (tick))
{
    jassert (onTick != nullptr);
    clockMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    owner->addComponentListener (this);
    follow();
}

FrameTicker::~FrameTicker()
{
    stop();
}

void FrameTicker::stop()
{
    ticking = false;
    stopTimer();
    leavePeer();

    if (auto* o = std::exchange (owner, nullptr))
        o->removeComponentListener (this);
}

void FrameTicker::follow()
{
    if (! ticking || owner == nullptr)
        return;

    auto* now = owner->getPeer();

    if (now == nullptr)
    {
        leavePeer();

        if (! isTimerRunning())
            startTimer (periodMs);

        return;
    }

    if (now == peer)
        return;

    leavePeer();

    stopTimer();
    peer = now;
    peer->addVBlankListener (this);
    nextTickMs = clockMs();
}

void FrameTicker::leavePeer()
{
    // A window taken off the desktop deletes its peer without telling its children.
    if (auto* old = std::exchange (peer, nullptr); juce::ComponentPeer::isValidPeer (old))
        old->removeVBlankListener (this);
}

void FrameTicker::displayRefreshed()
{
    if (! ticking)
        return;

    const auto now = clockMs();

    // A quarter period early is nearer the asked time than a whole refresh
    // late: on a 100 Hz display a 41 ms period ticks every fourth refresh, now
    // and then every fifth.
    if (now < nextTickMs - 0.25 * periodMs)
        return;

    nextTickMs += periodMs;

    // A refresh that came late (a busy message thread) is not made up with a
    // burst of ticks.
    if (nextTickMs < now)
        nextTickMs = now + periodMs;

    onTick();
}
