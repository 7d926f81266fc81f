#include "ModalQueue.h"

#include "FocusLockButton.h"

#include <deque>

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

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (Queue)

private:
    /** Tells the queue that a window it showed has gone. */
    struct Gone : juce::ModalComponentManager::Callback
    {
        explicit Gone (std::unique_ptr<juce::ModalComponentManager::Callback> c)
            : callback (std::move (c))
        {
        }

        void modalStateFinished (int result) override
        {
            if (callback != nullptr)
                callback->modalStateFinished (result);

            if (auto* queue = Queue::getInstanceWithoutCreating())
                queue->triggerAsyncUpdate();
        }

        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    };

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

        window->enterModalState (true, new Gone (std::move (waiting.callback)),
                                 waiting.deleteWhenDismissed);
        window->toFront (true);
    }

    void timerCallback() override { showNext(); }
    void handleAsyncUpdate() override { showNext(); }

    std::deque<Waiting> queue;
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
