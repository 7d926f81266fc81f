#include "AliveGuard.h"

void AliveGuard::post (std::function<void()> work) const
{
    // The flag is read on the message thread, where `revoke` runs, so the
    // owner cannot go between the check and the work.
    juce::MessageManager::callAsync (
        [flag = alive, work = std::move (work)]
        {
            if (flag->load() && work != nullptr)
                work();
        });
}
