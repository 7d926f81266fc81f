/*
 * Checks that PostWhileAlive runs posted functions from the message loop until revoke, which also
 * drops those still waiting.
 */
#include "lounge/PostWhileAlive.h"

#include <gtest/gtest.h>

#include <thread>

TEST (PostWhileAlive, RunsWhatIsPostedUntilRevokedAndNothingAfter)
{
    PostWhileAlive poster;
    int ran = 0;

    // Joining first guarantees that the post from the other thread is made before the loop runs.
    std::thread ([&poster, &ran] { poster.post ([&ran] { ran += 1; }); }).join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ran, 1);

    // Posted before and after the revoke; neither runs.
    poster.post ([&ran] { ran += 10; });
    poster.revoke();
    poster.post ([&ran] { ran += 100; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ran, 1);
}
