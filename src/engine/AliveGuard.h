#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

/** Lets work that runs later (a posted call, a window's answer, another
    object's callback) reach its owner only while the owner lives. The owner
    keeps one as a member; once `revoke` has run (the owner calls it first in
    its destructor, before it stops its threads; this object's own end calls
    it too) nothing handed out, earlier or later, runs. */
class AliveGuard
{
public:
    AliveGuard() = default;
    ~AliveGuard() { revoke(); }

    /** What a later call keeps to learn whether the owner still lives. Any
        thread; the answer holds only on the thread that revokes. */
    class Token
    {
    public:
        Token() = default;

        bool isAlive() const noexcept
        {
            const auto flag = alive.lock();
            return flag != nullptr && flag->load();
        }

    private:
        friend class AliveGuard;
        explicit Token (std::weak_ptr<std::atomic<bool>> flag) : alive (std::move (flag)) {}

        std::weak_ptr<std::atomic<bool>> alive;
    };

    Token token() const { return Token (alive); }

    /** `work` wrapped so that it runs only while the owner lives: the wrapper
        takes the same arguments and returns nothing. */
    template <typename Work>
    auto wrap (Work work) const
    {
        return [guard = token(), work = std::move (work)] (auto&&... arguments) mutable
        {
            if (guard.isAlive())
                work (std::forward<decltype (arguments)> (arguments)...);
        };
    }

    /** Runs `work` on the message thread unless revoked by then. Posting
        allocates, so never from the audio thread. Any other thread. */
    void post (std::function<void()> work) const;

    /** Drops everything handed out and yet to run, and all later posts.
        Message thread. */
    void revoke() noexcept { alive->store (false); }

private:
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (AliveGuard)
};
