#pragma once

#include "engine/PendingReelLoad.h"
#include "look/RunningJob.h"
#include "look/WaitingProgressWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BrevoxaAudioProcessor;

/** Reads a checked reel load (PendingReelLoad) on its own thread while the
    window stays drawn, then applies it on the message thread. From the start,
    input to the window is held off by a modal gate that draws nothing, so
    that no load, save, eject or record starts meanwhile; the project's
    progress window (a ThreadWithProgressWindow, "Loading Reel..." with a bar
    and Cancel) is made and takes over only when the read is still running
    `showAfterMs` after it began, so a quick load opens no window at all.
    Cancel stops the read and drops the load, which changes nothing. A load
    that does not read beside the loaded reel (see
    BrevoxaAudioProcessor::checkReelLoad) is applied at once, with no window.
    A quit waits for a load that runs (RunningJob): what it would ask about
    is the reel the load brings.

    Created, started and deleted on the message thread; deleting it stops a
    read still running and drops its load. */
class ReelLoadThread : public juce::Thread
{
public:
    /** The load's result (a failure when it was cancelled) and whether the
        user cancelled it; called once, on the message thread. */
    using Completion = std::function<void (const juce::Result&, bool cancelled)>;

    /** How a load's read is run; a test slows it down here. */
    using Read = std::function<bool (PendingReelLoad&, const ReelFiles::ReadProgress&)>;

    /** How long a read runs before the progress window shows. */
    static constexpr int showAfterMs = 500;

    /** `blocked` is the window content whose input waits for the load;
        `windowLook` the progress window's look (none: the default). Message thread. */
    ReelLoadThread (BrevoxaAudioProcessor& engine, std::unique_ptr<PendingReelLoad> load,
                    juce::Component& blocked, juce::LookAndFeel* windowLook, Completion onComplete,
                    Read read = {});
    ~ReelLoadThread() override;

    /** Holds off input and starts the read (or applies a load in place).
        Message thread. */
    void start();

    /** True from start() until the completion has been called. Message thread. */
    bool isLoading() const noexcept { return started && ! finished; }

    /** True while the progress window is up. Message thread. */
    bool isProgressShowing() const;

    /** The progress window once it was made, else null. Message thread. */
    juce::AlertWindow* getProgressWindow() const noexcept;

    /** The read's thread. */
    void run() override;

private:
    /** Takes the window's input while the read runs: a modal component that
        draws nothing. */
    class InputGate : public juce::Component
    {
    public:
        InputGate();
        bool keyPressed (const juce::KeyPress&) override { return true; }
        void inputAttemptWhenModal() override {}
    };

    /** The progress window; its thread follows the read's progress until the
        read ends or Cancel is pressed. */
    class ProgressWindow : public WaitingProgressWindow
    {
    public:
        explicit ProgressWindow (ReelLoadThread& owner);
        ~ProgressWindow() override;
        void run() override;
        void threadComplete (bool userPressedCancel) override;

    private:
        ReelLoadThread& owner;
    };

    /** Looks every few milliseconds whether the read has ended or the window is due. */
    class Watch : public juce::Timer
    {
    public:
        explicit Watch (ReelLoadThread& ownerToWatch) : owner (ownerToWatch) {}
        void timerCallback() override { owner.watch(); }

    private:
        ReelLoadThread& owner;
    };

    void watch();
    void closeGate();
    void finish (bool cancelled);

    BrevoxaAudioProcessor& engine;
    std::unique_ptr<PendingReelLoad> load;
    juce::Component& blocked;
    juce::LookAndFeel* look;
    Completion onComplete;
    Read read;
    std::atomic<bool> readEnded{ false }, readWhole{ false };
    std::atomic<double> progress{ 0.0 };
    bool started = false, finished = false;
    juce::uint32 startedAtMs = 0;
    InputGate gate;
    juce::Component::SafePointer<juce::Component> focusBefore;
    std::unique_ptr<ProgressWindow> window;
    Watch watcher{ *this };
    std::optional<RunningJob> running;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReelLoadThread)
};
