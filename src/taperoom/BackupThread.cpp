/*
 * Zips one reel folder on a worker thread and carries its progress and its result back to the
 * message thread. The writer fills progressValue, its poll copies that into the atomic
 * shownProgress, and a 50 ms timer passes the copy to the window. The outcome stays in result
 * until threadComplete hands it to onFinished and deletes the object.
 */
#include "BackupThread.h"

#include "engine/TapeSection.h"
#include "reels/ReelBackup.h"

BackupThread::BackupThread (const juce::File& libraryToUse, const juce::String& name,
                            const juce::File& targetToUse, const TapeSection* tapeForSaveLock,
                            std::function<void (juce::Result)> finished)
    : WaitingProgressWindow ("Backing up Tape...", true, true, "Cancel"), library (libraryToUse),
      target (targetToUse), reelName (name), tape (tapeForSaveLock),
      onFinished (std::move (finished)),
      running ("the backup of '" + name + "'",
               "the backup is not written (a file it would replace keeps what it held)")
{
    setStatusMessage ("Writing a backup of \"" + reelName + "\" to " + target.getFullPathName()
                      + ".\nThe tape room waits until the archive is complete.");

    progressUpdater.startTimer (50);
}

BackupThread::~BackupThread()
{
    progressUpdater.stopTimer();
}

void BackupThread::run()
{
    const auto write = [this]
    {
        // The writer polls this as it goes: the moment to hand its progress
        // to the window's timer, which must not read the plain value.
        result = ReelBackup::zipReelFolder (library, reelName, target, progressValue,
                                            [this]
                                            {
                                                shownProgress.store (progressValue);
                                                return threadShouldExit();
                                            });
        // The poll may not run again after the last change of progressValue, so the final figure
        // is copied once more here.
        shownProgress.store (progressValue);
    };

    if (tape != nullptr)
    {
        // A recovery or auto-save write into the same folder would put
        // half-written files into the archive.
        const auto saving = tape->holdSaveLock();
        write();
    }
    else
    {
        write();
    }
}

void BackupThread::threadComplete (bool)
{
    progressUpdater.stopTimer();

    // result is a plain member, not an atomic: it is read here because run has returned by now.
    if (onFinished != nullptr)
        onFinished (result);

    // Nothing may touch a member after this line, and the object must have come from new.
    delete this;
}

BackupThread::ProgressUpdater::ProgressUpdater (BackupThread& ownerToUpdate,
                                                const std::atomic<double>& progressToShow)
    : owner (ownerToUpdate), progress (progressToShow)
{
}

void BackupThread::ProgressUpdater::timerCallback()
{
    owner.setProgress (progress.load());
}
