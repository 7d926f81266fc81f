#pragma once

#include "look/RunningJob.h"
#include "look/WaitingProgressWindow.h"

#include <atomic>
#include <functional>

class TapeSection;

/** Writes one reel's backup archive on its own thread behind a progress window
    ("Backing up Tape...", a progress bar and "Cancel"). Launch with
    `(new BackupThread (...))->launchThread()`; the object deletes itself when
    done, after calling `onFinished` with the result: ok when the archive is
    complete, otherwise a failure naming the file and the reason (also after
    Cancel, which stops the writing and leaves no partial archive). A quit
    waits for it (RunningJob). Created and deleted on the message thread. */
class BackupThread : public WaitingProgressWindow
{
public:
    /** `tapeForSaveLock`, when given, is held under its save lock while the
        archive is written, so no save writes into the folder meanwhile.
        Message thread. */
    BackupThread (const juce::File& library, const juce::String& reelName, const juce::File& target,
                  const TapeSection* tapeForSaveLock = nullptr,
                  std::function<void (juce::Result)> onFinished = {});

    ~BackupThread() override;

    /** Writes the archive. The backup's own thread. */
    void run() override;

    /** Reports the result, then deletes this object. Message thread. */
    void threadComplete (bool userPressedCancel) override;

private:
    /** Copies the writer's progress into the window's bar every 50 ms. */
    class ProgressUpdater : public juce::Timer
    {
    public:
        ProgressUpdater (BackupThread& ownerToUpdate, const std::atomic<double>& progressToShow);
        void timerCallback() override;

    private:
        BackupThread& owner;
        const std::atomic<double>& progress;
    };

    juce::File library, target;
    juce::String reelName;
    const TapeSection* tape;
    std::function<void (juce::Result)> onFinished;
    double progressValue = 0.0; // written by the archive writer, on the backup's thread
    std::atomic<double> shownProgress{ 0.0 }; // its copy for the window's timer
    juce::Result result = juce::Result::ok();
    ProgressUpdater progressUpdater{ *this, shownProgress };
    RunningJob running;
};
