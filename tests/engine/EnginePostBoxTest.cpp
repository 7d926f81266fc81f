/*
 * Checks that posted work waits in the box until deliverPending hands it to the handler, once per
 * item and in posting order. Posting threads are joined before delivery, so the vector or counter
 * the handler writes needs no lock. Cancelling ends the box's use for good, while turning polling
 * off leaves delivery by hand working.
 */
#include "support/AllocationGuard.h"

#include "engine/EnginePostBox.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST (EnginePostBox, DeliversEverythingOnceInOrderAndDropsWhatDoesNotFit)
{
    std::vector<float> delivered;
    EnginePostBox box ([&] (const EnginePostBox::Work& work) { delivered.push_back (work.value); });

    std::thread poster (
        [&]
        {
            // Created inside the thread, so the count covers the posting loop and not the cost of
            // starting the thread.
            AllocationGuard guard;
            for (int i = 0; i < EnginePostBox::capacity + 5; ++i)
                box.post (EnginePostBox::Kind::loopCut, (float) i);
            EXPECT_EQ (guard.count(), 0u);
        });
    poster.join();

    box.deliverPending();
    ASSERT_EQ (delivered.size(), (size_t) EnginePostBox::capacity);
    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ (delivered[i], (float) i);

    box.deliverPending();
    EXPECT_EQ (delivered.size(), (size_t) EnginePostBox::capacity) << "at most once";

    EXPECT_TRUE (box.post (EnginePostBox::Kind::loopCut, 99.0f)) << "room again after delivery";
    box.cancel();
    box.deliverPending();
    // The last value is still capacity - 1, so the 99 that was accepted before cancel never
    // reached the handler.
    EXPECT_EQ (delivered.back(), (float) EnginePostBox::capacity - 1)
        << "cancelled work never runs";
    EXPECT_FALSE (box.post (EnginePostBox::Kind::loopCut));
}

TEST (EnginePostBox, ManyPostersLoseNothing)
{
    int delivered = 0;
    EnginePostBox box ([&] (const EnginePostBox::Work&) { ++delivered; });

    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back (
            [&]
            {
                // Nothing is delivered before the joins, so 4 x 10 posts must fit in the box
                // together.
                for (int i = 0; i < 10; ++i)
                    box.post (EnginePostBox::Kind::readOnlyNotice);
            });
    for (auto& t : posters)
        t.join();

    box.deliverPending();
    EXPECT_EQ (delivered, 40);
}

TEST (EnginePostBox, PollsUntilAScreenDeliversOnItsOwnTick)
{
    int delivered = 0;
    EnginePostBox box ([&] (const EnginePostBox::Work&) { ++delivered; });
    EXPECT_TRUE (box.isPolling());

    box.setPolling (false);
    EXPECT_FALSE (box.isPolling());
    box.post (EnginePostBox::Kind::loopCut);
    box.deliverPending();
    EXPECT_EQ (delivered, 1) << "work still arrives when the screen delivers it";

    box.setPolling (true);
    EXPECT_TRUE (box.isPolling());

    box.cancel();
    box.setPolling (true);
    EXPECT_FALSE (box.isPolling()) << "a cancelled box never polls again";
}
