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

    if (engine.hasUnsavedChanges())
        engine.saveReel (recoverySlot);

    const auto* interval = engine.params.autoSaveInterval;
    const auto minutes = intervalMinutes (interval != nullptr ? (int) interval->load() : 0);

    if (minutes == 0)
        return;

    if (m - a >= minutes)
    {
        if (engine.hasUnsavedChanges())
            engine.saveReel (autoSaveSlot);

        a = m;
    }
}

std::unique_ptr<juce::Thread> BrevoxaAudioProcessor::makeAutoSaver (BrevoxaAudioProcessor& engine)
{
    return std::make_unique<AutoSaveThread> (engine);
}
