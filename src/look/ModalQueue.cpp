#include "ModalQueue.h"

#include "FocusLockButton.h"

#include <algorithm>
#include <deque>
#include <vector>

namespace
{
const juce::Identifier progressWindowMark ("progressWindow");

struct Waiting
{
    juce::Component::SafePointer<juce::Component> window;
    std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    bool deleteWhenDismissed = false;
};

/** The queue: kept until shutdown, when it deletes the windows that still
    wait. The timer looks again while windows wait, as a modal window shown
    past the queue (a file chooser, a progress window's thread) says nothing
    when it goes. */
class Queue : public juce::DeletedAtShutdown, private juce::Timer, private juce::AsyncUpdater
{
public:
    ~Queue() override
    {
        cancelPendingUpdate();
        deleteWaiting();

        // Shown windows that are still up go as the framework's modal stack
        // would delete them at shutdown.
        for (auto& entry : std::exchange (shown, {}))
        {
            entry.gone->moved = true;

            if (entry.gone->deleteWhenDismissed)
                delete entry.window.getComponent();
        }

        clearSingletonInstance();
    }

    void deleteWaiting()
    {
        stopTimer();
        auto waiting = std::move (queue);
        queue.clear();

        for (auto& w : waiting)
            if (w.deleteWhenDismissed)
                delete w.window.getComponent();
    }

    void show (juce::Component& window, juce::ModalComponentManager::Callback* callback,
               bool deleteWhenDismissed)
    {
        Waiting waiting{ &window, std::unique_ptr<juce::ModalComponentManager::Callback> (callback),
                         deleteWhenDismissed };

        if (queue.empty() && ! ModalQueue::isModalWindowUp())
        {
            present (std::move (waiting));
            return;
        }

        window.setVisible (false);
        queue.push_back (std::move (waiting));
        startTimer (100);
    }

    bool close (juce::Component& window, int result)
    {
        for (auto it = queue.begin(); it != queue.end(); ++it)
        {
            if (it->window.getComponent() != &window)
                continue;

            auto waiting = std::move (*it);
            queue.erase (it);

            if (waiting.callback != nullptr)
                waiting.callback->modalStateFinished (result);

            if (waiting.deleteWhenDismissed)
                delete waiting.window.getComponent();

            return true;
        }

        return false;
    }

    bool isWaiting (const juce::Component& window) const
    {
        for (const auto& waiting : queue)
            if (waiting.window.getComponent() == &window)
                return true;

        return false;
    }

    int getNumWaiting() const { return (int) queue.size(); }

    /** Shows the next window once nothing is up. */
    void showNext()
    {
        while (! queue.empty() && ! ModalQueue::isModalWindowUp())
        {
            auto waiting = std::move (queue.front());
            queue.pop_front();
            present (std::move (waiting));
        }

        if (queue.empty())
            stopTimer();
    }

    /** Puts every window the queue shows back in front of the modal
        components that came after it (a progress window): the framework
        gives the keys, the clicks and the top of its modal stack to the one
        that became modal last. */
    void keepShownInFront()
    {
        for (auto& entry : shown)
        {
            auto* window = entry.window.getComponent();

            if (window == nullptr || ! window->isCurrentlyModal (false)
                || window->isCurrentlyModal (true))
                continue;

            // The same window in a new modal state on top; the end of the old
            // one is no answer.
            auto* gone = new Gone (*this, entry.window, std::move (entry.gone->callback),
                                   entry.gone->deleteWhenDismissed);
            entry.gone->moved = true;
            entry.gone = gone;
            window->exitModalState (0);
            window->enterModalState (true, gone, false);
            window->toFront (true);
        }
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Queue)

private:
    /** Tells the queue that a window it showed has gone, and deletes a window
        shown with deleteWhenDismissed after its callback: the queue, not the
        framework, so that the window may go in front again (keepShownInFront)
        without being deleted. */
    struct Gone : juce::ModalComponentManager::Callback
    {
        Gone (Queue& q, juce::Component::SafePointer<juce::Component> w,
              std::unique_ptr<juce::ModalComponentManager::Callback> c, bool deleteAfter)
            : queue (q), window (std::move (w)), callback (std::move (c)),
              deleteWhenDismissed (deleteAfter)
        {
        }

        void modalStateFinished (int result) override
        {
            if (moved)
                return;

            queue.forget (this);

            if (callback != nullptr)
                callback->modalStateFinished (result);

            if (deleteWhenDismissed)
                delete window.getComponent();

            queue.triggerAsyncUpdate();
        }

        Queue& queue;
        juce::Component::SafePointer<juce::Component> window;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
        bool deleteWhenDismissed = false, moved = false;
    };

    /** A window the queue shows, and the callback of its modal state. */
    struct Shown
    {
        juce::Component::SafePointer<juce::Component> window;
        Gone* gone;
    };

    void forget (const Gone* gone)
    {
        shown.erase (std::remove_if (shown.begin(), shown.end(),
                                     [gone] (const Shown& s) { return s.gone == gone; }),
                     shown.end());
    }

    void present (Waiting waiting)
    {
        auto* window = waiting.window.getComponent();

        // Deleted by its owner while it waited: the framework's answer for that.
        if (window == nullptr)
        {
            if (waiting.callback != nullptr)
                waiting.callback->modalStateFinished (0);

            return;
        }

        auto* gone = new Gone (*this, waiting.window, std::move (waiting.callback),
                               waiting.deleteWhenDismissed);
        shown.push_back ({ waiting.window, gone });
        window->enterModalState (true, gone, false);
        window->toFront (true);
    }

    void timerCallback() override { showNext(); }
    void handleAsyncUpdate() override { showNext(); }

    std::deque<Waiting> queue;
    std::vector<Shown> shown;
};

JUCE_IMPLEMENT_SINGLETON (Queue)
} // namespace

void ModalQueue::show (juce::Component& window, juce::ModalComponentManager::Callback* callback,
                       bool deleteWhenDismissed)
{
    // The modal manager is made first, so that shutdown deletes it after the
    // queue: the waiting windows the queue deletes then still find it.
    juce::ignoreUnused (juce::ModalComponentManager::getInstance());
    Queue::getInstance()->show (window, callback, deleteWhenDismissed);
}

void ModalQueue::showProgress (juce::Component& window,
                               juce::ModalComponentManager::Callback* callback,
                               bool deleteWhenDismissed)
{
    markAsProgress (window);
    window.enterModalState (true, callback, deleteWhenDismissed);
    window.toFront (true);
    keepQuestionsInFront();
}

void ModalQueue::keepQuestionsInFront()
{
    if (auto* queue = Queue::getInstanceWithoutCreating())
        queue->keepShownInFront();
}

void ModalQueue::close (juce::Component& window, int result)
{
    if (auto* queue = Queue::getInstanceWithoutCreating();
        queue != nullptr && queue->close (window, result))
        return;

    if (window.isCurrentlyModal (false))
        window.exitModalState (result);
}

void ModalQueue::markAsProgress (juce::Component& window)
{
    window.getProperties().set (progressWindowMark, true);
}

bool ModalQueue::isProgressWindow (const juce::Component& window)
{
    if (window.getProperties()[progressWindowMark])
        return true;

    for (auto* child : window.getChildren())
        if (dynamic_cast<const juce::ProgressBar*> (child) != nullptr)
            return true;

    return false;
}

bool ModalQueue::isModalWindowUp()
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
    {
        auto* modal = modals.getModalComponent (i);

        if (modal != nullptr && modal->isOnDesktop() && modal->isVisible()
            && ! isProgressWindow (*modal) && ! FocusLockButton::holdsKeyboardFocusOnly (*modal))
            return true;
    }

    return false;
}

bool ModalQueue::isWaiting (const juce::Component& window)
{
    auto* queue = Queue::getInstanceWithoutCreating();
    return queue != nullptr && queue->isWaiting (window);
}

int ModalQueue::getNumWaiting()
{
    auto* queue = Queue::getInstanceWithoutCreating();
    return queue != nullptr ? queue->getNumWaiting() : 0;
}
