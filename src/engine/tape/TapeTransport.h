#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The tape drive's mechanics, advanced once per sample: the motor speed felt
    through the reels' inertia, wow, flutter, the tension arm (a damped spring
    kicked by speed changes and grabbable by the user), the brake of a hand on
    the supply reel, the drift force that makes old tape stagger, an optional
    lock to the ideal travel, and the reels' turning angle for the screen.

    Every track reads the tape speed and the play head's flutter offset from it;
    every tape channel reads the format's hiss amount and high cut. Inputs are
    clamped to their controls' ranges, so no input can make the outputs NaN. */
class TapeTransport
{
public:
    /** Mechanical figures of one tape format (the FORMAT choice). */
    struct Format
    {
        double inertiaFactor;
        double flutterDepth;
        double wowDepth;
        float hissAmount;
        float highCutHz;
    };

    /** The format's figures; any index outside the choice takes a neutral row. Any thread. */
    static const Format& formatFor (int formatIndex) noexcept;

    /** Inputs of one tick, as the audio callback reads them from the controls. */
    struct Controls
    {
        bool grab = false;          // ARM_GRAB: the user holds the tension arm
        float targetAngle = 0.0f;   // ARM_ANGLE: where the user pulls it, -0.6..0.6 rad
        float brakeInput = 0.0f;    // hand on the supply reel, 0..1
        float age = 0.0f;           // AGE, 0..1.5
        float wowAmount = 0.0f;     // WOW, 0..4
        float flutterAmount = 0.0f; // FLUTTER, 0..1
        int format = 2;             // FORMAT index
        float drift = 0.0f;         // drift force on the arm, -100..100
        bool syncLock = false;      // SYNC_LOCK
    };

    static constexpr double armLimitRad = 0.6;
    static constexpr double speedLimit = 100.0;
    static constexpr double minSampleRateHz = 1000.0;
    static constexpr double maxSampleRateHz = 1536000.0;

    TapeTransport() noexcept;

    /** Device preparation: sets the sample period, lets the arm rest, resets the
        inertia and stops the motor. A rate that is not a positive number is taken
        as 48 kHz; others are clamped to the supported span. Audio thread (before
        the first tick) or message thread while processing is suspended. */
    void prepare (double sampleRateHz) noexcept;

    /** The speed asked of the motor, a multiple of normal play speed (negative
        backwards); limited to +-100, NaN stops the motor. Audio thread. */
    void setTargetSpeed (double newTargetSpeed) noexcept;

    /** The motor runs steadily at `steadySpeed` (limited as a target is): the
        speed is there, the tension arm rests with no kick pending, the brake
        is off and the sync lock has nothing to correct. Wow and flutter run
        on. An offline render starts its fixed speed so, and leaves the drive
        so at the speed it found. Audio thread, or a render's thread with
        processing suspended. */
    void runSteadyAt (double steadySpeed) noexcept;

    /** Advances the mechanics by one sample. Audio thread. */
    void tick (const Controls& controls) noexcept;

    /** Tape speed in samples per sample (1 = nominal, negative backwards). Audio thread. */
    double getSpeed() const noexcept { return speed; }

    /** The play head's flutter displacement in samples. Audio thread. */
    double getFlutterOffset() const noexcept { return flutterOffset; }

    /** The format's hiss amount and high cut, as of the last tick. Audio thread. */
    float getHissAmount() const noexcept { return hissAmount; }
    float getHighCut() const noexcept { return highCutHz; }

    /** The reels' angle, 0..2 pi, and the tension arm's angle, -0.6..0.6 rad, for
        drawing. Any thread. */
    double getReelAngle() const noexcept
    {
        return reelAngleShared.load (std::memory_order_relaxed);
    }
    double getArmAngle() const noexcept { return armAngleShared.load (std::memory_order_relaxed); }

    /** The tape speed as of the last tick, for the editor's repaint choice. Any thread. */
    double getSharedSpeed() const noexcept { return speedShared.load (std::memory_order_relaxed); }

    /** One sample's step of the drift force that staggers the tape (the engine keeps
        the force and passes it to tick). `rolling` while playing or recording;
        `drag` is the drag defect under track 1's play head; `generator` is the
        engine's wear generator. Returns the new force, within -100..100. Audio thread. */
    static float nextDrift (float drift, bool rolling, float drag, float digitalFinger, float age,
                            bool degradeOn, juce::Random& generator) noexcept;

private:
    static_assert (std::atomic<double>::is_always_lock_free, "the editor reads angles lock-free");

    double dt = 0.0;
    double speed = 0.0;
    double lastDrive = 0.0;
    double reelAngle = 0.0;
    double brake = 0.0;
    double syncIdeal = 0.0, syncActual = 0.0;
    double syncCorrection = 0.0;
    double flutterOffset = 0.0;
    float hissAmount = 0.0f;
    float highCutHz = 20000.0f;
    double armAngle = 0.0, armVelocity = 0.0;
    double baseInertia = 1.5;
    double inertia = 1.5;
    double springStiffness = 240.0;
    double springDamping = 22.0;
    double targetSpeed = 1.0;
    double wowPhase = 0.0, flutterPhase = 0.0; // radians, 0..2 pi
    double wow = 0.0;

    // Brake smoothing per sample (1 - exp (-rate dt)), fixed by prepare.
    double brakeApplyCoeff = 0.0, brakeReleaseCoeff = 0.0;

    std::atomic<double> reelAngleShared{ 0.0 }, armAngleShared{ 0.0 }, speedShared{ 0.0 };
};
