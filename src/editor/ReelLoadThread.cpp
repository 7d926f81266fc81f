/*
 * Carries one load from start() to a single finish(). A load that reads in place goes there
 * directly; otherwise the read runs on this thread while a timer polls it, and finish() is reached
 * from watch() after a quick read or from the progress window's threadComplete() after a slow one.
 * The threads share the load and three atomics, so finish() joins the read before it applies or
 * drops the load.
 */
#include "ReelLoadThread.h"

#include "engine/BrevoxaAudioProcessor.h"

namespace
{
/** How often the watch and the window look at the read. */
constexpr int watchIntervalMs = 20;
/** A cancelled read stops at its next block: it is waited for, never killed. */
constexpr auto waitForeverMs = WaitingProgressWindow::waitForeverMs;
} // namespace

// The blocking comes from the modal state, not from the gate's area: it gets no size and lets the
// mouse through. It wants the focus so that key presses land in its keyPressed(), which swallows
// them.
ReelLoadThread::InputGate::InputGate()
{
    setWantsKeyboardFocus (true);
    setInterceptsMouseClicks (false, false);
}

ReelLoadThread::ProgressWindow::ProgressWindow (ReelLoadThread& o)
    : WaitingProgressWindow ("Loading Reel...", true, true), owner (o)
{
    getAlertWindow()->setLookAndFeel (owner.look);
    setStatusMessage ("Reading \"" + owner.load->getReelName()
                      + "\" from your reels library.\nThe machine takes it up once every "
                        "track is in memory.");
}

ReelLoadThread::ProgressWindow::~ProgressWindow()
{
    // Stopped here, not by the base class: by then this object's run() would
    // be running on an object already half taken down.
    stopThread (waitForeverMs);
}

void ReelLoadThread::ProgressWindow::run()
{
    while (! owner.readEnded && ! threadShouldExit())
    {
        setProgress (owner.progress.load());
        wait (watchIntervalMs);
    }
}

void ReelLoadThread::ProgressWindow::threadComplete (bool userPressedCancel)
{
    owner.finish (userPressedCancel);
}

ReelLoadThread::ReelLoadThread (BrevoxaAudioProcessor& e, std::unique_ptr<PendingReelLoad> l,
                                juce::Component& blockedContent, juce::LookAndFeel* windowLook,
                                Completion whenDone, Read readToRun)
    : juce::Thread ("Reel load"), engine (e), load (std::move (l)), blocked (blockedContent),
      look (windowLook), onComplete (std::move (whenDone)), read (std::move (readToRun))
{
}

// The read uses the load and the atomics, so it is joined before any member goes. The completion
// is not called from here.
ReelLoadThread::~ReelLoadThread()
{
    watcher.stopTimer();
    signalThreadShouldExit();
    waitForThreadToExit (waitForeverMs);
    window.reset();
    closeGate();
}

void ReelLoadThread::start()
{
    jassert (! started); // one load per object
    started = true;
    running.emplace ("the load of '" + load->getReelName() + "'",
                     "'" + load->getReelName() + "' does not open");
    startedAtMs = juce::Time::getMillisecondCounter();

    // No thread or gate was started, so the clean-up steps in finish() find nothing to do.
    if (! load->readsBeside())
    {
        finish (false);
        return;
    }

    // Noted before the gate takes the focus, so closeGate() can give it back.
    focusBefore = juce::Component::getCurrentlyFocusedComponent();
    blocked.addAndMakeVisible (gate);
    gate.enterModalState (true);

    startThread();
    watcher.startTimer (watchIntervalMs);
}

void ReelLoadThread::run()
{
    const ReelFiles::ReadProgress report{ [this] (double p) { progress = p; },
                                          [this] { return threadShouldExit(); } };
    readWhole = read != nullptr ? read (*load, report) : load->read (report);
    // Set last, because it sends watch() on to finish(), which looks at readWhole.
    readEnded = true;
}

void ReelLoadThread::watch()
{
    if (finished || window != nullptr)
        return;

    // Tested before the time, so a read that ended just past the limit still finishes without a
    // window.
    if (readEnded)
    {
        finish (false);
        return;
    }

    // Unsigned subtraction survives the counter's wrap: from 4294967290 to 494 is still 500 ms.
    if (juce::Time::getMillisecondCounter() - startedAtMs >= (juce::uint32) showAfterMs)
    {
        // The progress window takes over: its end finishes the load.
        watcher.stopTimer();
        closeGate();
        window = std::make_unique<ProgressWindow> (*this);
        window->launchThread();
    }
}

juce::AlertWindow* ReelLoadThread::getProgressWindow() const noexcept
{
    return window != nullptr ? window->getAlertWindow() : nullptr;
}

bool ReelLoadThread::isProgressShowing() const
{
    auto* alert = getProgressWindow();
    return alert != nullptr && ! finished && alert->isVisible() && alert->isCurrentlyModal (false);
}

void ReelLoadThread::finish (bool cancelled)
{
    if (finished)
        return;

    watcher.stopTimer();
    closeGate();

    if (cancelled)
        signalThreadShouldExit();

    // A stopped read returns at its next block.
    waitForThreadToExit (waitForeverMs);

    auto result = juce::Result::ok();

    // A read that came back incomplete counts as cancelled too, so only a whole one is applied. A
    // load read in place never sets readWhole and skips that test.
    if (cancelled || (load->readsBeside() && ! readWhole))
    {
        cancelled = true;
        result = juce::Result::fail ("The load of \"" + load->getReelName() + "\" was cancelled");
    }
    else
    {
        result = engine.applyReelLoad (*load);
    }

    // The loaded reel's old tapes went with the load: freed here, not in the callback.
    load.reset();
    // Set before the completion runs, so isLoading() already answers false inside it.
    finished = true;
    running.reset();

    // Moved to a local and called last; nothing after it may use a member.
    if (auto completion = std::move (onComplete))
        completion (result, cancelled);
}

// May run more than once for a load: each step tests its state, and clearing focusBefore keeps a
// later call from grabbing the focus again.
void ReelLoadThread::closeGate()
{
    if (gate.isCurrentlyModal (false))
        gate.exitModalState (0);

    if (gate.getParentComponent() != nullptr)
        gate.getParentComponent()->removeChildComponent (&gate);

    if (focusBefore != nullptr && focusBefore->isShowing())
        focusBefore->grabKeyboardFocus();

    focusBefore = nullptr;
}
