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

        if (! engine.hasUnsavedChanges())
        {
            copy->due = false;
            continue;
        }

        const auto result = engine.saveReel (copy->slot);

        if (result.wasOk())
        {
            copy->due = copy->refusedByRender = failureTold = false;
            continue;
        }

        // A render refuses every save while it runs: quietly, until it ends.
        copy->refusedByRender = engine.isRenderRunning();

        if (copy->refusedByRender || std::exchange (failureTold, true))
            continue;

        engine.postNotice ("Auto-Save Failed",
                           "The " + juce::String (copy->what) + " of '"
                               + engine.getCurrentReelName() + "' could not be written:\n"
                               + result.getErrorMessage()
                               + "\n\nIt is tried again every minute; save the reel yourself "
                                 "to keep your work.");
    }
}

std::unique_ptr<juce::Thread> BrevoxaAudioProcessor::makeAutoSaver (BrevoxaAudioProcessor& engine)
{
    return std::make_unique<AutoSaveThread> (engine);
}
