/*
 * Steps the dust cover's lift by hand and checks that it fades, hides itself and calls
 * onCoverLifted once at the last step, and that showCover turns a running lift back with no call.
 */
#include "editor/DustCoverComponent.h"

#include <gtest/gtest.h>

TEST (DustCoverComponent, ALiftFadesOverItsStepsAndReportsOnce)
{
    DustCoverComponent cover;
    cover.setVisible (true);
    int lifted = 0;
    cover.onCoverLifted = [&lifted] { ++lifted; };

    cover.liftCover();

    for (int i = 0; i < DustCoverComponent::steps - 1; ++i)
        cover.step();

    EXPECT_TRUE (cover.isVisible());
    EXPECT_GT (cover.getShownAlpha(), 0.0f);
    cover.step();
    EXPECT_FALSE (cover.isVisible());
    EXPECT_FALSE (cover.isMoving());
    EXPECT_FLOAT_EQ (cover.getShownLift(), DustCoverComponent::liftDistance);
    EXPECT_EQ (lifted, 1);
}

TEST (DustCoverComponent, AShowDuringALiftTurnsItBackWithoutAReport)
{
    DustCoverComponent cover;
    cover.setVisible (true);
    int lifted = 0;
    cover.onCoverLifted = [&lifted] { ++lifted; };

    cover.liftCover();

    for (int i = 0; i < 10; ++i)
        cover.step();

    cover.showCover();

    // The count bounds the loop, so a cover that never settles fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < DustCoverComponent::steps && cover.isMoving(); ++i)
        cover.step();

    EXPECT_TRUE (cover.isVisible());
    EXPECT_FALSE (cover.isMoving());
    EXPECT_FLOAT_EQ (cover.getShownAlpha(), 1.0f);
    EXPECT_EQ (lifted, 0);
}
