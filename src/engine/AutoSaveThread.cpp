#include "AutoSaveThread.h"

BrevoxaAudioProcessor::AutoSaveThread::AutoSaveThread (BrevoxaAudioProcessor& owner,
                                                       Second secondToUse)
    : juce::Thread ("AutoSaver"), engine (owner), second (std::move (secondToUse))
{
    if (second == nullptr)
        second = [] (juce::Thread& thread) { thread.wait (1000); };
}

BrevoxaAudioProcessor::AutoSaveThread::~AutoSaveThread()
{
    // A copy in progress ends whole: a bounded stop would kill the thread.
    stopThread (-1);
}

int BrevoxaAudioProcessor::AutoSaveThread::intervalMinutes (int choice) noexcept
{
    // AUTO_SAVE_INTERVAL's choices: "Off", "5 Minutes", "10 Minutes", "15 Minutes", "30 Minutes".
    switch (choice)
    {
    case 1:
        return 5;
    case 2:
        return 10;
    case 3:
        return 15;
    case 4:
        return 30;
    default:
        return 0;
    }
}

void BrevoxaAudioProcessor::AutoSaveThread::run()
{
    int m = 0, a = 0;

    while (! threadShouldExit())
    {
        for (int s = 0; s < 60; ++s)
        {
            if (threadShouldExit())
                return;

            second (*this);

            if (threadShouldExit())
                return;

            writeAsked();
            // A render's end is the next chance for the copies it refused.
            writeDue (true);
        }

        if (threadShouldExit())
            return;

        minutePassed (m, a);
    }
}

void BrevoxaAudioProcessor::AutoSaveThread::minutePassed (int& m, int& a)
{
    ++m;

    // Tracks being recorded change under the copy; the next minute takes them.
    if (engine.getTransportState() == recording)
        return;

    recovery.due = true;

    const auto* interval = engine.params.autoSaveInterval;
    const auto minutes = intervalMinutes (interval != nullptr ? (int) interval->load() : 0);

    if (minutes > 0 && m - a >= minutes)
    {
        // Due until it lands: a refused copy does not wait a whole interval.
        autoSave.due = true;
        a = m;
    }

    writeDue (false);
}

void BrevoxaAudioProcessor::AutoSaveThread::writeDue (bool afterRender)
{
    for (auto* copy : { &recovery, &autoSave })
    {
        if (! copy->due || (afterRender && ! copy->refusedByRender))
            continue;

        if (afterRender && (engine.isRenderRunning() || engine.getTransportState() == recording))
            continue;

        if (write (*copy))
            copy->due = copy->refusedByRender = false;
    }
}

void BrevoxaAudioProcessor::AutoSaveThread::writeAsked()
{
    // A render refuses the copy while it runs; its end is the chance.
    if (! copyAsked.load() || engine.isRenderRunning())
        return;

    if (write (recovery))
    {
        recovery.due = recovery.refusedByRender = false;
        copyAsked = false;
    }
}

bool BrevoxaAudioProcessor::AutoSaveThread::write (Copy& copy)
{
    if (! engine.hasUnsavedChanges())
        return true;

    // The save's turn and lock, as the save takes them, held across the look
    // below: a save that held the lock first (the quit's "Save") may have
    // left nothing unsaved, and a copy written after it would be newer than
    // the reel and offered at the next load as a crash's work.
    const auto turn = engine.renderHolds.turnForSave();
    const auto saving = engine.tape.holdSaveLock();

    if (! engine.hasUnsavedChanges())
        return true;

    const auto result = engine.saveReel (copy.slot);

    if (result.wasOk())
    {
        failureTold = false;
        return true;
    }

    // A render refuses every save while it runs: quietly, until it ends.
    copy.refusedByRender = engine.isRenderRunning();

    if (! copy.refusedByRender && ! std::exchange (failureTold, true))
        // The write's own words name the copy, the reel, the disk and the reason.
        engine.postNotice ("Auto-Save Failed",
                           result.getErrorMessage()
                               + "\n\nIt is tried again every minute; save the reel yourself "
                                 "to keep your work.");

    return false;
}

BrevoxaAudioProcessor::AutoSaveThread&
BrevoxaAudioProcessor::AutoSaveThread::of (const BrevoxaAudioProcessor& engine)
{
    // The engine makes its thread through makeAutoSaver, as this class.
    jassert (dynamic_cast<AutoSaveThread*> (engine.autoSaver.get()) != nullptr);
    return static_cast<AutoSaveThread&> (*engine.autoSaver);
}

void BrevoxaAudioProcessor::AutoSaveThread::askForRecoveryCopy (BrevoxaAudioProcessor& engine)
{
    auto& thread = of (engine);
    thread.copyAsked = true;
    // Ends the thread's wait for its second.
    thread.notify();
}

bool BrevoxaAudioProcessor::AutoSaveThread::isRecoveryCopyAsked (
    const BrevoxaAudioProcessor& engine)
{
    auto& thread = of (engine);
    return thread.copyAsked.load() && thread.isThreadRunning();
}

void BrevoxaAudioProcessor::AutoSaveThread::stopCopies (BrevoxaAudioProcessor& engine)
{
    auto& thread = of (engine);
    thread.signalThreadShouldExit();
    thread.notify();
}

bool BrevoxaAudioProcessor::AutoSaveThread::haveCopiesStopped (const BrevoxaAudioProcessor& engine)
{
    return ! of (engine).isThreadRunning();
}

std::unique_ptr<juce::Thread> BrevoxaAudioProcessor::makeAutoSaver (BrevoxaAudioProcessor& engine)
{
    return std::make_unique<AutoSaveThread> (engine);
}
