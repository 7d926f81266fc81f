#include "BackupThread.h"

#include "../reels/ReelBackup.h"

BackupThread::BackupThread (const juce::File& libraryToUse, const juce::String& name,
                            const juce::File& targetToUse, const TapeSection* tapeForSaveLock,
                            std::function<void (juce::Result)> finished)
    : juce::ThreadWithProgressWindow ("Backing up Tape...", true, true, 10000, "Cancel"),
      library (libraryToUse), target (targetToUse), reelName (name), tape (tapeForSaveLock),
      onFinished (std::move (finished))
{
}

void BackupThread::run()
{
    result = ReelBackup::zipReelFolder (library, reelName, target, progressValue,
                                        [this] { return threadShouldExit(); });
}

void BackupThread::threadComplete (bool)
{
    if (onFinished != nullptr)
        onFinished (result);

    delete this;
}
