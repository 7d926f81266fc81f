#include "engine/AliveGuard.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

TEST (AliveGuard, RunsWhatIsPostedUntilRevokedAndNothingAfter)
{
    AliveGuard poster;
    int ran = 0;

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

// A wrapped callback and a token, handed out while the owner lives, answer
// nothing once it is gone, whether it revoked first or simply went.
TEST (AliveGuard, AWrappedCallOrATokenOutlivesItsOwnerHarmlessly)
{
    int answered = 0;
    std::function<void (int)> answer;
    AliveGuard::Token token;

    {
        std::optional<AliveGuard> owner;
        owner.emplace();
        answer = owner->wrap ([&answered] (int value) { answered += value; });
        token = owner->token();
        answer (1);
        EXPECT_TRUE (token.isAlive());
    }

    answer (10);
    EXPECT_EQ (answered, 1);
    EXPECT_FALSE (token.isAlive());
    EXPECT_FALSE (AliveGuard::Token().isAlive());
}
