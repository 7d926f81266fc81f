/*
 * Drives a tape transport one sample at a time and checks its speed, arm, flutter, reels and sync
 * lock against values worked out by hand. The usual path is prepare, then a target speed, then
 * ticks under a set of controls, with the getters read after each tick or at the end of a run.
 * Tests that need a running machine settle it first, while those about the start begin from rest
 * and look at the first ticks. The last two tests bypass the transport and call the static drift
 * step directly with a seeded generator. Transports and generators are local to a test or a case,
 * so no state passes between them.
 */
#include "engine/tape/TapeTransport.h"

#include "support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// This rate and the sample count below describe the same second, one as a double for formulas and
// one as an int for tick counts, so they have to change together.
constexpr double rateHz = 48000.0;
constexpr int oneSecond = 48000;
// Cut at five decimals, a little under the true 2 pi. The reel tests use it as their upper bound,
// so an angle left to run up to a more exact 2 pi could land just above it and fail.
constexpr double twoPi = 6.28318;

using Controls = TapeTransport::Controls;

/** A still transport: no wow, flutter, age, brake or drift, on the home format. */
Controls still (int format = 2)
{
    // The zeros come from the defaults of Controls and are not set here, so a changed default
    // would reach nearly all the transport tests through this function.
    Controls c;
    c.format = format;
    return c;
}

/** Ticks `samples` times, calling `each` after every tick. */
template <typename Each>
void run (TapeTransport& t, const Controls& c, int samples, Each&& each)
{
    // The callback runs after the tick, so it sees the state that tick produced and the state
    // before the first tick is not reported. The controls are held by reference, and a temporary
    // such as still() lives until the whole run has ended.
    for (int i = 0; i < samples; ++i)
    {
        t.tick (c);
        each();
    }
}

void run (TapeTransport& t, const Controls& c, int samples)
{
    run (t, c, samples, [] {});
}

/** Prepares `t`, brings it up to `speed` and lets it settle. */
void settle (TapeTransport& t, double speed, const Controls& c, double sampleRate = rateHz)
{
    // The run length is the rate times four cast to int, so this helper needs a finite, ordinary
    // rate. The bad input test therefore calls prepare itself and ticks a fixed number of times.
    t.prepare (sampleRate);
    t.setTargetSpeed (speed);
    run (t, c, (int) (4 * sampleRate));
}

} // namespace

TEST (TapeTransport, FormatsGiveTheirHissHighCutAndInertia)
{
    struct Case
    {
        const char* name;
        int format;
        float hiss, highCutHz;
        double inertiaFactor;
    } cases[] = {
        { "1 inch", 0, 0.00015f, 26000.0f, 2.5 },   { "1/2 inch", 1, 0.0004f, 22000.0f, 1.8 },
        { "1/4 inch", 2, 0.0008f, 18000.0f, 1.2 },  { "cassette", 3, 0.002f, 14000.0f, 0.6 },
        { "negative", -1, 0.0005f, 20000.0f, 1.0 }, { "past the end", 4, 0.0005f, 20000.0f, 1.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TapeTransport t;
        t.prepare (rateHz);
        // The value before any tick equals the one expected for unknown formats, so the ticks that
        // follow must really replace it for the four known ones.
        EXPECT_EQ (t.getHighCut(), 20000.0f) << "before the first tick";

        run (t, still (c.format), 2000); // inertia settles on the format's mass
        EXPECT_EQ (t.getHissAmount(), c.hiss);
        EXPECT_EQ (t.getHighCut(), c.highCutHz);

        // A start from rest kicks the free arm with the limit force of 3; the arm's
        // first velocity, and with it the speed's first excursion, is 3 dt / inertia.
        t.setTargetSpeed (1.0);
        t.tick (still (c.format));
        // The factor scales a base inertia of 1.5. For 1 inch that gives 2.5 x 1.5 = 3.75, an arm
        // velocity of 3 / 3.75 / 48000 = 1.67e-5 rad/s and a speed 4.2e-7 above 1. The tolerance
        // of 1e-12 is small enough to tell the formats apart by this tiny excursion.
        const auto inertia = c.inertiaFactor * 1.5;
        EXPECT_NEAR (t.getSpeed(), 1.0 + 0.025 * 3.0 / inertia / rateHz, 1.0e-12);
    }
}

TEST (TapeTransport, InertiaMovesTowardsTheFormatByFivePercentASample)
{
    // The inertia has no getter here, so it is read back through the size of the first kick, after
    // a varying number of ticks at rest.
    for (int ticksBefore : { 0, 10, 100 })
    {
        SCOPED_TRACE (ticksBefore);
        TapeTransport t;
        t.prepare (rateHz); // inertia 1.5, cassette aims at 0.9
        run (t, still (3), ticksBefore);
        t.setTargetSpeed (1.0);
        t.tick (still (3));

        // The extra one in the exponent is the kicking tick itself, which moves the inertia before
        // the arm uses it. With no ticks before, the inertia is 0.9 + 0.6 x 0.95 = 1.47; after 10
        // it is about 1.241, and after 100 about 0.903.
        const auto inertia = 0.9 + 0.6 * std::pow (0.95, ticksBefore + 1);
        EXPECT_NEAR (t.getSpeed(), 1.0 + 0.025 * 3.0 / inertia / rateHz, 1.0e-12);
    }
}

TEST (TapeTransport, StartFromRestSwingsTheArmThenSettlesOnTheMotorSpeed)
{
    double settleSeconds[3]{};

    for (int format : { 0, 2, 3 })
    {
        SCOPED_TRACE (format);
        TapeTransport t;
        t.prepare (rateHz);
        run (t, still (format), 2000);
        t.setTargetSpeed (1.0);

        // One sample of kick: a swing of a few micro-radians that rings down.
        double lowest = 0.0, highest = 0.0, firstExcursion = 0.0;
        // Ends up as the last tick whose speed was still off by more than a thousandth of the
        // first excursion. Measuring relative to that excursion keeps the formats comparable, as a
        // heavier one also starts with a smaller kick.
        int lastOff = 0;
        int i = 0;
        // Created after the setup and read straight after the run, so that the count is about the
        // ticks and the callback, which works on plain locals.
        AllocationGuard guard;
        run (t, still (format), 4 * oneSecond,
             [&]
             {
                 lowest = std::min (lowest, t.getArmAngle());
                 highest = std::max (highest, t.getArmAngle());
                 const auto excursion = std::abs (t.getSpeed() - 1.0);
                 if (i == 0)
                     firstExcursion = excursion;
                 else if (excursion > firstExcursion * 1.0e-3)
                     lastOff = i;
                 ++i;
             });
        EXPECT_EQ (guard.count(), 0u);

        EXPECT_LT (lowest, -1.0e-6) << "the kick pulls the arm in";
        EXPECT_GT (highest, std::abs (lowest) * 0.01) << "and it swings back through its rest";
        EXPECT_NEAR (t.getArmAngle(), 0.0, 1.0e-9);
        EXPECT_NEAR (t.getSpeed(), 1.0, 1.0e-10);
        EXPECT_EQ (t.getFlutterOffset(), 0.0);
        // Maps formats 0, 2 and 3 to slots 0, 1 and 2, from the heaviest to the lightest, which is
        // the order the comparisons after the loop rely on.
        settleSeconds[format == 0 ? 0 : format == 2 ? 1 : 2] = lastOff / rateHz;
    }

    // The heavier the reels, the longer the arm rings.
    EXPECT_GT (settleSeconds[0], settleSeconds[1]);
    EXPECT_GT (settleSeconds[1], settleSeconds[2]);
    EXPECT_LT (settleSeconds[0], 3.0);
}

TEST (TapeTransport, SteadyTapeWithoutWowOrFlutterRunsAtTheMotorSpeed)
{
    for (double speed : { 1.0, -0.5, 45.0, 0.0 })
    {
        SCOPED_TRACE (speed);
        TapeTransport t;
        settle (t, speed, still());
        run (t, still(), 1000,
             [&]
             {
                 // ASSERT macros return from the enclosing function, which must be void. Here that
                 // is the callback alone, so after a failure the run goes on ticking and may
                 // report again.
                 ASSERT_NEAR (t.getSpeed(), speed, 1.0e-12);
                 ASSERT_EQ (t.getFlutterOffset(), 0.0);
             });
    }
}

TEST (TapeTransport, WowAndFlutterDepthFollowTheFormat)
{
    // Peaks at WOW 4 and FLUTTER 1: flutter 38 Hz with a sixth of its third harmonic,
    // 2206.8 x depth samples at 48 kHz; wow 1.5 Hz, 8 x depth of the speed.
    struct Case
    {
        const char* name;
        int format;
        double speed;
        float age;
        double flutterPeakSamples, wowPeak;
    } cases[] = {
        { "1 inch", 0, 1.0, 0.0f, 0.88271, 0.0032 },
        { "1/2 inch", 1, 1.0, 0.0f, 1.76541, 0.0064 },
        { "1/4 inch", 2, 1.0, 0.0f, 2.64812, 0.0096 },
        { "cassette", 3, 1.0, 0.0f, 5.51692, 0.016 },
        { "other", 7, 1.0, 0.0f, 1.10338, 0.004 },
        { "old tape flutters more", 2, 1.0, 1.5f, 6.62030, 0.0096 },
        { "half speed, three quarters", 2, 0.5, 0.0f, 1.98609, 0.0072 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto controls = still (c.format);
        controls.wowAmount = 4.0f;
        controls.flutterAmount = 1.0f;
        controls.age = c.age;
        TapeTransport t;
        settle (t, c.speed, controls);

        double flutterPeak = 0.0, wowPeak = 0.0;
        int flutterCrossings = 0, wowCrossings = 0;
        // Seeded from the settled transport, so the first tick is compared with a real predecessor
        // and cannot count a false crossing.
        double lastFlutter = t.getFlutterOffset(), lastWow = t.getSpeed() - c.speed;
        run (t, controls, 4 * oneSecond,
             [&]
             {
                 const auto flutter = t.getFlutterOffset(), wow = t.getSpeed() - c.speed;
                 flutterPeak = std::max (flutterPeak, std::abs (flutter));
                 wowPeak = std::max (wowPeak, std::abs (wow));
                 // Adds one whenever the sign changes, which happens twice a cycle: 304 times for
                 // 38 Hz over four seconds and 12 times for 1.5 Hz. A third harmonic of one sixth
                 // is too weak to add crossings of its own. The slack covers where in a cycle the
                 // run starts and ends.
                 flutterCrossings += (flutter > 0.0) != (lastFlutter > 0.0);
                 wowCrossings += (wow > 0.0) != (lastWow > 0.0);
                 lastFlutter = flutter;
                 lastWow = wow;
             });

        EXPECT_NEAR (flutterPeak, c.flutterPeakSamples, c.flutterPeakSamples * 0.002);
        EXPECT_NEAR (wowPeak, c.wowPeak, c.wowPeak * 0.02);
        EXPECT_NEAR (flutterCrossings, 2 * 38 * 4, 2);
        EXPECT_NEAR (wowCrossings, 2 * 1.5 * 4, 1);
    }
}

TEST (TapeTransport, TurningWowOrFlutterBendsTheWobbleWithoutAJump)
{
    auto controls = still (3);
    controls.wowAmount = 4.0f;
    controls.flutterAmount = 1.0f;
    TapeTransport t;
    settle (t, 1.0, controls);
    // The long run lets anything that accumulates grow large. If a turn of the control rescaled
    // such a sum instead of the wobble alone, the result would be a jump that a short run could
    // hide.
    run (t, controls, 60 * oneSecond); // a minute of tape already through the heads

    // Per sample the offset moves at most 2 pi x 38 Hz x 1.5 x 6.4 samples / 48 kHz,
    // and the wow moves the speed far less than 1e-4.
    double biggestOffsetStep = 0.0, biggestSpeedStep = 0.0;
    double offset = t.getFlutterOffset(), speed = t.getSpeed();
    for (int turn = 0; turn < 200; ++turn)
    {
        // 200 turns, one a millisecond, take flutter from 1 to 0.8 and wow from 4 to 3.2. One turn
        // may itself shift the offset by 0.001 x 5.52 = 0.0055 samples, which on top of the
        // steepest 0.048 still fits under the 0.06 limit.
        controls.flutterAmount -= 0.001f;
        controls.wowAmount -= 0.004f;
        run (t, controls, 48,
             [&]
             {
                 biggestOffsetStep =
                     std::max (biggestOffsetStep, std::abs (t.getFlutterOffset() - offset));
                 biggestSpeedStep = std::max (biggestSpeedStep, std::abs (t.getSpeed() - speed));
                 offset = t.getFlutterOffset();
                 speed = t.getSpeed();
             });
    }
    EXPECT_LT (biggestOffsetStep, 0.06);
    EXPECT_LT (biggestSpeedStep, 1.0e-4);
}

TEST (TapeTransport, StoppedTapeHasNoFlutter)
{
    auto controls = still (3);
    controls.wowAmount = 4.0f;
    controls.flutterAmount = 1.0f;
    TapeTransport t;
    settle (t, 1.0, controls);
    // Proves there was flutter to lose; otherwise the zero after the next tick would say nothing.
    ASSERT_NE (t.getFlutterOffset(), 0.0);

    // Not zero, yet slow enough to count as stopped. Flutter must be gone after a single tick,
    // whereas the speed gets four seconds because the change of target also kicks the arm.
    t.setTargetSpeed (0.0009);
    t.tick (controls);
    EXPECT_EQ (t.getFlutterOffset(), 0.0);

    run (t, controls, 4 * oneSecond);
    EXPECT_NEAR (t.getSpeed(), 0.0009, 1.0e-12) << "no wow left on a stopped tape";
}

TEST (TapeTransport, HandOnTheSupplyReelBrakesToFivePercent)
{
    TapeTransport t;
    settle (t, 1.0, still());
    auto braking = still();
    braking.brakeInput = 1.0f;

    // The hand bites with a 1/6 s time constant...
    run (t, braking, oneSecond / 6);
    const auto bitten = 1.0 - std::exp (-1.0);
    // The hand's position is squared before it brakes. After one time constant it stands at 0.632,
    // its square is 0.400, and the speed is 1 - 0.95 x 0.400 = 0.620. A full hand leaves the 0.05
    // checked next.
    EXPECT_NEAR (t.getSpeed(), 1.0 - 0.95 * bitten * bitten, 1.0e-3);

    run (t, braking, 3 * oneSecond);
    EXPECT_NEAR (t.getSpeed(), 0.05, 1.0e-4);

    // ...and lets go twice as fast.
    run (t, still(), oneSecond / 12);
    const auto left = std::exp (-1.0);
    // One release time constant leaves 0.368 of the hand, squared 0.135, so the speed is back at
    // about 0.871.
    EXPECT_NEAR (t.getSpeed(), 1.0 - 0.95 * left * left, 1.0e-3);

    run (t, still(), 3 * oneSecond);
    EXPECT_NEAR (t.getSpeed(), 1.0, 1.0e-6);
}

TEST (TapeTransport, GrabbedArmFollowsTheHandAndSwingsBackWhenLetGo)
{
    for (double speed : { 0.0, 1.0 })
    {
        SCOPED_TRACE (speed);
        TapeTransport t;
        settle (t, speed, still());
        auto held = still();
        held.grab = true;

        for (float angle : { 0.6f, -0.3f, 0.6f })
        {
            held.targetAngle = angle;
            // As a double, 0.6f is slightly more than 0.6, so this bound would trip on an arm that
            // simply took over the hand's angle.
            run (t, held, oneSecond, [&] { ASSERT_LE (std::abs (t.getArmAngle()), 0.6); });
            EXPECT_NEAR (t.getArmAngle(), angle, 1.0e-5);
        }

        // Starts above any angle the arm can have here, so the first tick replaces it. The last
        // grab ended at +0.6, hence a negative minimum means the arm passed through its rest.
        double lowest = 1.0;
        run (t, still(), 4 * oneSecond, [&] { lowest = std::min (lowest, t.getArmAngle()); });
        EXPECT_LT (lowest, -0.05) << "let go, it swings through its rest";
        EXPECT_NEAR (t.getArmAngle(), 0.0, 1.0e-6);
        EXPECT_NEAR (t.getSpeed(), speed, 1.0e-6);
    }
}

TEST (TapeTransport, ArmBouncesOffItsLimits)
{
    for (float limit : { 0.6f, -0.6f })
    {
        SCOPED_TRACE (limit);
        TapeTransport t;
        settle (t, 1.0, still());
        auto held = still();
        held.grab = true;
        held.targetAngle = -limit;
        run (t, held, oneSecond);

        // Flung across, it overshoots the far stop, hits it and rebounds at once.
        held.targetAngle = limit;
        int contacts = 0;
        bool rebounded = false, touching = false;
        run (t, held, oneSecond / 2,
             [&]
             {
                 const auto angle = t.getArmAngle();
                 ASSERT_LE (std::abs (angle), TapeTransport::armLimitRad);
                 // Tested before the flag is updated, so it looks at exactly one tick: the one
                 // after the first contact. An arm that stuck to the stop would still be at the
                 // limit there and leave the result false.
                 if (touching && contacts == 1)
                     rebounded = std::abs (angle) < TapeTransport::armLimitRad;
                 // Exact equality works because the arm is expected to be put on the limit itself
                 // when it hits. The counter below counts ticks spent there, not separate hits.
                 touching = std::abs (angle) == TapeTransport::armLimitRad;
                 contacts += touching;
             });
        EXPECT_GE (contacts, 1);
        EXPECT_TRUE (rebounded);
    }

    // Drift alone rests the free arm at D / 240 rad, inside the stops.
    TapeTransport t;
    // 100 is also the largest drift the drift test further down accepts, so this is the furthest
    // that drift alone may hold the arm: 0.417 rad.
    auto pushed = still();
    pushed.drift = 100.0f;
    settle (t, 1.0, pushed);
    EXPECT_NEAR (t.getArmAngle(), 100.0 / 240.0, 1.0e-6);
}

TEST (TapeTransport, SyncLockHoldsTheIdealSpeedAgainstTheBrake)
{
    auto braking = still();
    braking.brakeInput = 0.5f; // speed factor 0.7625 without the lock
    braking.syncLock = true;

    TapeTransport t;
    settle (t, 1.0, braking);
    double travel = 0.0;
    // Adds up tape seconds at normal speed, so ten seconds of ideal running give 10. The gap the
    // lock needs was already opened while settling and does not show in this sum.
    run (t, braking, 10 * oneSecond, [&] { travel += t.getSpeed() / rateHz; });
    EXPECT_NEAR (travel, 10.0, 0.005);

    // Switched off, the lock lets go at once and forgets what it had summed...
    braking.syncLock = false;
    travel = 0.0;
    run (t, braking, oneSecond, [&] { travel += t.getSpeed() / rateHz; });
    EXPECT_NEAR (t.getSpeed(), 0.7625, 1.0e-4);
    EXPECT_NEAR (travel, 0.7625, 0.01);

    // ...so switched on again it starts from no gap. Being proportional, it lets the
    // tape fall behind by (1 - f) / 3f of a second, then holds the ideal speed;
    // stale sums would instead make up the second it was off.
    braking.syncLock = true;
    travel = 0.0;
    run (t, braking, 10 * oneSecond, [&] { travel += t.getSpeed() / rateHz; });
    // The lag is the gap g at which f (1 + 3g) reaches 1. With f = 0.7625 it is 0.2375 / 2.2875 =
    // 0.104 s, so the ten seconds yield about 9.896.
    EXPECT_NEAR (travel, 10.0 - 0.2375 / (3.0 * 0.7625), 0.002);
    EXPECT_NEAR (t.getSpeed(), 1.0, 1.0e-4);
}

TEST (TapeTransport, SyncLockStaysOutWhenOffGrabbedOrSlow)
{
    struct Case
    {
        const char* name;
        bool lock, grab;
        double speed;
    } cases[] = {
        { "lock off", false, false, 1.0 },
        { "arm grabbed", true, true, 1.0 },
        { "half speed", true, false, 0.5 },
        { "backwards at half speed", true, false, -0.5 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto controls = still();
        controls.brakeInput = 0.5f;
        controls.syncLock = c.lock;
        controls.grab = c.grab;
        TapeTransport t;
        settle (t, c.speed, controls);
        run (t, controls, 2 * oneSecond);
        // A working lock would pull the speed back to the target, so finding the plain brake
        // factor, 1 - 0.95 x 0.5 squared, shows that it stayed out.
        EXPECT_NEAR (t.getSpeed(), c.speed * 0.7625, 1.0e-6);
    }
}

TEST (TapeTransport, SyncLockRunsSmoothlyThroughItsWrap)
{
    // At 60x the ideal travel passes 1000 every 17 s; the sums shift together there.
    for (double speed : { 60.0, -60.0 })
    {
        SCOPED_TRACE (speed);
        // A low rate keeps the long run cheap: 40 seconds are 320000 ticks. At 60x they cover 2400
        // of travel, enough to meet the wrap at least twice.
        constexpr double lowRate = 8000.0;
        auto controls = still();
        controls.brakeInput = 0.5f;
        controls.syncLock = true;
        TapeTransport t;
        settle (t, speed, controls, lowRate);

        double travel = 0.0, biggestStep = 0.0, last = t.getSpeed();
        run (t, controls, (int) (40 * lowRate),
             [&]
             {
                 travel += t.getSpeed() / lowRate;
                 biggestStep = std::max (biggestStep, std::abs (t.getSpeed() - last));
                 last = t.getSpeed();
             });

        EXPECT_NEAR (travel, 40.0 * speed, 0.01);
        // If only one of the two sums shifted, the lock would see a gap of about 1000 and the
        // speed would leap within one sample.
        EXPECT_LT (biggestStep, 1.0e-3);
    }
}

TEST (TapeTransport, ReelsTurnWithTheTapeAndWrap)
{
    struct Case
    {
        const char* name;
        double speed;
        float age;
        double angleAfterOneSecond;
    } cases[] = {
        { "play", 1.0, 0.0f, 3.0 },
        { "backwards", -1.0, 0.0f, twoPi - 3.0 },
        { "sticky tape turns slower", 1.0, 1.0f, 2.7 },
        { "winding is limited to 6x", 45.0, 0.0f, 18.0 - 2.0 * twoPi },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto controls = still();
        controls.age = c.age;
        TapeTransport t;
        // Prepared by hand, since settling would already have turned the reels for four seconds
        // before the measured one.
        t.prepare (rateHz);
        t.setTargetSpeed (c.speed);
        run (t, controls, oneSecond,
             [&]
             {
                 ASSERT_GE (t.getReelAngle(), 0.0);
                 ASSERT_LE (t.getReelAngle(), twoPi);
             });
        EXPECT_NEAR (t.getReelAngle(), c.angleAfterOneSecond, 1.0e-3);
    }
}

TEST (TapeTransport, BadInputsNeverBreakTheMechanics)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto dnan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto dinf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        double sampleRate, speed;
        Controls controls;
    };

    // Starts from strong wow, flutter and age so that those paths are active in each case, then
    // lets the case overwrite what it wants to spoil.
    auto with = [] (auto change)
    {
        Controls c;
        c.wowAmount = 4.0f;
        c.flutterAmount = 1.0f;
        c.age = 1.5f;
        change (c);
        return c;
    };

    const Case cases[] = {
        { "unprepared", 0.0, 1.0, with ([] (Controls&) {}) },
        { "NaN rate", dnan, 1.0, with ([] (Controls&) {}) },
        { "infinite rate", dinf, 1.0, with ([] (Controls&) {}) },
        { "negative rate", -48000.0, 1.0, with ([] (Controls&) {}) },
        { "tiny rate", 1.0e-30, 1.0, with ([] (Controls&) {}) },
        { "huge rate", 1.0e30, 1.0, with ([] (Controls&) {}) },
        { "NaN speed", rateHz, dnan, with ([] (Controls&) {}) },
        { "infinite speed", rateHz, dinf, with ([] (Controls&) {}) },
        { "huge backwards speed", rateHz, -1.0e300, with ([] (Controls&) {}) },
        { "NaN controls", rateHz, 1.0,
          with (
              [=] (Controls& c)
              {
                  c.targetAngle = c.brakeInput = c.age = c.wowAmount = c.flutterAmount = c.drift =
                      nan;
                  c.grab = true;
              }) },
        { "infinite controls", rateHz, 1.0,
          with (
              [=] (Controls& c)
              {
                  c.targetAngle = c.brakeInput = c.age = c.wowAmount = c.flutterAmount = c.drift =
                      inf;
                  c.syncLock = true;
              }) },
        { "negative controls", rateHz, 1.0,
          with (
              [=] (Controls& c)
              {
                  c.targetAngle = c.brakeInput = c.age = c.wowAmount = c.flutterAmount = c.drift =
                      -inf;
                  c.syncLock = true;
              }) },
        { "huge controls", rateHz, 60.0,
          with (
              [=] (Controls& c)
              {
                  c.targetAngle = c.brakeInput = c.age = c.wowAmount = c.flutterAmount = c.drift =
                      1.0e30f;
                  c.syncLock = true;
              }) },
        { "odd formats", rateHz, 1.0, with ([] (Controls& c) { c.format = INT32_MIN; }) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A rate of 0 in the table is a marker: prepare is skipped and the transport ticks as
        // constructed.
        TapeTransport t;
        if (c.sampleRate != 0.0)
            t.prepare (c.sampleRate);
        t.setTargetSpeed (c.speed);

        run (t, c.controls, 20000,
             [&]
             {
                 // Comparisons with NaN are false, so the bounds on the arm, the reels and the
                 // high cut reject NaN too without a check of their own.
                 ASSERT_TRUE (std::isfinite (t.getSpeed()));
                 ASSERT_LE (std::abs (t.getSpeed()), TapeTransport::speedLimit);
                 ASSERT_TRUE (std::isfinite (t.getFlutterOffset()));
                 ASSERT_LE (std::abs (t.getArmAngle()), TapeTransport::armLimitRad);
                 ASSERT_GE (t.getReelAngle(), 0.0);
                 ASSERT_LE (t.getReelAngle(), twoPi);
                 ASSERT_TRUE (std::isfinite (t.getHissAmount()) && t.getHighCut() > 0.0f);
             });

        // A sound preparation brings it back to normal running.
        t.prepare (rateHz);
        t.setTargetSpeed (1.0);
        run (t, still(), 4 * oneSecond);
        // The same object is used again, so a NaN or infinity that had lodged in its state and
        // outlived prepare would show up here.
        EXPECT_NEAR (t.getSpeed(), 1.0, 1.0e-6);
    }
}

//==============================================================================
TEST (TapeTransport, DriftDiesAwayWhenTheTapeStops)
{
    juce::Random generator (1);
    // A stopped tape loses 5% a sample, 10 to 9.5, and ignores the finger and age passed in.
    EXPECT_FLOAT_EQ (TapeTransport::nextDrift (10.0f, false, 0.0f, 0.3f, 1.5f, true, generator),
                     9.5f);

    float drift = 10.0f;
    for (int i = 0; i < 1000; ++i)
        drift = TapeTransport::nextDrift (drift, false, 0.0f, 0.3f, 1.5f, true, generator);
    // Decay alone would leave about 5e-22 after 1000 steps, which a float can still hold, so an
    // exact zero needs a cutoff for small values.
    EXPECT_EQ (drift, 0.0f) << "ends in an exact zero";

    // Rolling with nothing to stir it, it fades by 2% a sample.
    EXPECT_FLOAT_EQ (TapeTransport::nextDrift (10.0f, true, 0.0f, 0.0f, 0.0f, false, generator),
                     9.8f);
}

TEST (TapeTransport, DriftWandersWithTheFingerAndSnagsOnOldTape)
{
    struct Case
    {
        const char* name;
        float digitalFinger, drag, age;
        bool degradeOn;
        bool snags;
    } cases[] = {
        { "clean tape", 0.3f, 0.0f, 0.0f, false, false },
        { "auto-wear alone is not enough", 0.3f, 0.0f, 0.0f, true, false },
        { "old tape", 0.3f, 0.0f, 1.5f, false, true },
        { "dragging tape", 0.0f, 0.4f, 0.5f, true, true },
        { "absurd inputs", std::numeric_limits<float>::quiet_NaN(), 1.0e38f, 1.0e38f, true, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixed seed makes the walk repeatable. Whether a snag turns up in the ten seconds
        // depends on the sequence drawn, so a change in how many numbers a step draws can alter
        // these counts.
        juce::Random generator (42);
        float drift = 0.0f;
        int snags = 0;

        for (int i = 0; i < 10 * oneSecond; ++i)
        {
            const auto next = TapeTransport::nextDrift (drift, true, c.drag, c.digitalFinger, c.age,
                                                        c.degradeOn, generator);
            ASSERT_TRUE (std::isfinite (next));
            ASSERT_LE (std::abs (next), 100.0f);
            // The threshold also has to stay above ordinary movement: the 2% fade alone can take
            // off 2 in one sample when the drift is at 100.
            snags += std::abs (next - drift) > 2.4f; // a shove is at least (10 g + 2) / 2
            drift = next;
        }

        if (c.snags)
            EXPECT_GT (snags, 0);
        else
            EXPECT_EQ (snags, 0);
    }
}
