#pragma once

#include "ModalQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A thread behind a progress window that is waited for to its end, never
    killed: a cancel asks the thread to stop, and the window closes once it
    has. The framework's default kills a thread that has not stopped 10 s
    after a cancel, which leaves whatever it held (suspended processing, a
    plug-in in non-realtime mode, a half-written file) as it was. Every
    thread of ours stops within a step of its work once asked. A question
    that is up when the window comes stays in front of it.

    What the window says is its status (setStatusMessage): what the work
    writes or reads and why the user waits. The looks draw it as the alert's
    message; a "bodyText" of the window's own would be drawn instead, so a
    progress window sets none.

    Message thread (the framework's own contract). */
class WaitingProgressWindow : public juce::ThreadWithProgressWindow
{
public:
    /** The framework's wait for a thread with no bound. */
    static constexpr int waitForeverMs = -1;

    WaitingProgressWindow (const juce::String& title, bool hasProgressBar, bool hasCancelButton,
                           const juce::String& cancelButtonText = {})
        : juce::ThreadWithProgressWindow (title, hasProgressBar, hasCancelButton, waitForeverMs,
                                          cancelButtonText)
    {
        // Also without a bar: questions never wait for it.
        if (auto* window = getAlertWindow())
            ModalQueue::markAsProgress (*window);
    }

    /** Starts the thread and shows the window, behind a question that is up. */
    void launchThread (Priority threadPriority = Priority::normal)
    {
        juce::ThreadWithProgressWindow::launchThread (threadPriority);
        ModalQueue::keepQuestionsInFront();
    }
};
