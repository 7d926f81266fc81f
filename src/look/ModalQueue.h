#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The one way questions and notices come on screen, one modal window at a
    time: a window shown while another modal window is up waits, hidden, and
    the waiting windows come in the order they were shown, each once the one
    before it has gone. No key or click meant for one can then reach another.

    Not counted as up: progress windows (their work may have to ask a question,
    and a question such as the quit's may come while one runs), a keyboard's
    focus lock, and modal components that are no window of their own.

    A progress window that comes while a window of the queue is up stays
    behind it: the question keeps the keys and the clicks.

    A waiting window deleted by its owner is passed over (its callback hears 0,
    as the framework's would); windows shown with deleteWhenDismissed, waiting
    or shown, are deleted at shutdown. Message thread. */
namespace ModalQueue
{
/** Shows `window` modally now, or once every window ahead of it has gone.
    `callback` (may be null) is owned from here on; with deleteWhenDismissed
    the window is deleted after its callback has run. */
void show (juce::Component& window, juce::ModalComponentManager::Callback* callback,
           bool deleteWhenDismissed);

/** Shows a progress window modally at once: it never waits, and no other
    window waits for it; a question that is up stays in front of it. */
void showProgress (juce::Component& window,
                   juce::ModalComponentManager::Callback* callback = nullptr,
                   bool deleteWhenDismissed = false);

/** Puts the window the queue shows back in front, with the keys and the
    clicks, after a progress window became modal over it (the framework
    gives them to the one that became modal last). */
void keepQuestionsInFront();

/** Dismisses `window` with `result`: a shown one leaves its modal state, a
    waiting one leaves the queue (its callback hears the result, and it is
    deleted when it was shown with deleteWhenDismissed). */
void close (juce::Component& window, int result);

/** Marks a window that reports a job's progress; those with a progress bar
    are known without the mark. */
void markAsProgress (juce::Component& window);
bool isProgressWindow (const juce::Component& window);

/** Whether a modal window that others wait for is on screen. */
bool isModalWindowUp();

/** Whether `window` waits in the queue. */
bool isWaiting (const juce::Component& window);

/** How many windows wait. */
int getNumWaiting();
} // namespace ModalQueue
