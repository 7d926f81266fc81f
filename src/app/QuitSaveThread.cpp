/*
 * Saves the reel on a worker thread behind a progress window, then calls one of two callbacks.
 * run() leaves its outcome in `result`, which threadComplete() reads once the run has ended.
 */
#include "QuitSaveThread.h"

#include "engine/BrevoxaAudioProcessor.h"

QuitSaveThread::QuitSaveThread (BrevoxaAudioProcessor& e, std::function<void()> quit,
                                std::function<void (const juce::String&)> failure)
    : WaitingProgressWindow ("Saving before quit...", true, false), engine (e),
      quitApplication (std::move (quit)), reportFailure (std::move (failure))
{
    setStatusMessage ("Writing \"" + engine.getCurrentReelName()
                      + "\" into your reels library before Tamberlo quits.\nTamberlo quits "
                        "once every track is safely on the disk.");
}

void QuitSaveThread::run()
{
    setProgress (-1.0);
    // The same save as the menu's: the reel's files with the lanes' automation.
    result = engine.saveReel (0);
}

void QuitSaveThread::threadComplete (bool)
{
    const auto saved = result.wasOk();
    // Callbacks and reason move to locals because `delete this` ends the members; the object must
    // therefore come from `new`, and nothing below may touch it.
    auto quit = std::move (quitApplication);
    auto failure = std::move (reportFailure);
    const auto reason = result.getErrorMessage();
    delete this;

    if (saved)
    {
        if (quit != nullptr)
            quit();
    }
    else if (failure != nullptr)
    {
        failure (reason);
    }
}
