#include "TapeTransport.h"

#include <cmath>

namespace
{
// The constants below are the drive's tuning; 6.28318 stands for 2 pi as the
// machine has always computed it, so phases and wraps stay where they were.
constexpr double twoPi = 6.28318;

const TapeTransport::Format formats[] = {
    { 2.5, 0.0004, 0.0004, 0.00015f, 26000.0f }, // 1 inch Master
    { 1.8, 0.0008, 0.0008, 0.0004f, 22000.0f },  // 1/2 inch Studio
    { 1.2, 0.0012, 0.0012, 0.0008f, 18000.0f },  // 1/4 inch Home
    { 0.6, 0.0025, 0.002, 0.002f, 14000.0f },    // Cassette
};
const TapeTransport::Format neutralFormat{ 1.0, 0.0005, 0.0005, 0.0005f, 20000.0f };

/** Limits a control to its range; a NaN control reads as 0. */
double clampInput (float value, double low, double high) noexcept
{
    if (std::isnan (value))
        return 0.0;
    return juce::jlimit (low, high, (double) value);
}

/** Keeps a sine's argument small; one true period, so the sine is unchanged. */
double wrapPhase (double phase) noexcept
{
    constexpr auto period = juce::MathConstants<double>::twoPi;
    return phase >= period ? phase - period : phase;
}

void flushTiny (double& value) noexcept
{
    if (std::abs (value) < 1.0e-15)
        value = 0.0;
}

} // namespace

const TapeTransport::Format& TapeTransport::formatFor (int formatIndex) noexcept
{
    if (formatIndex >= 0 && formatIndex < (int) std::size (formats))
        return formats[formatIndex];
    return neutralFormat;
}

TapeTransport::TapeTransport() noexcept = default;

void TapeTransport::prepare (double sampleRateHz) noexcept
{
    const auto rate = std::isnan (sampleRateHz) || sampleRateHz <= 0.0
                          ? 48000.0
                          : juce::jlimit (minSampleRateHz, maxSampleRateHz, sampleRateHz);
    dt = 1.0 / rate;
    brakeApplyCoeff = 1.0 - std::exp (-6.0 * dt);
    brakeReleaseCoeff = 1.0 - std::exp (-12.0 * dt);

    armAngle = armVelocity = 0.0;
    armAngleShared.store (0.0, std::memory_order_relaxed);
    speedShared.store (0.0, std::memory_order_relaxed);
    inertia = 1.5;
    targetSpeed = 0.0;
}

void TapeTransport::setTargetSpeed (double newTargetSpeed) noexcept
{
    targetSpeed =
        std::isnan (newTargetSpeed) ? 0.0 : juce::jlimit (-speedLimit, speedLimit, newTargetSpeed);
}

void TapeTransport::runSteadyAt (double steadySpeed) noexcept
{
    setTargetSpeed (steadySpeed);
    speed = lastDrive = targetSpeed;
    armAngle = armVelocity = 0.0;
    brake = 0.0;
    syncIdeal = syncActual = syncCorrection = 0.0;
    armAngleShared.store (0.0, std::memory_order_relaxed);
    speedShared.store (speed, std::memory_order_relaxed);
}

void TapeTransport::tick (const Controls& controls) noexcept
{
    const auto grab = controls.grab, syncLock = controls.syncLock;
    const auto a = clampInput (controls.targetAngle, -armLimitRad, armLimitRad);
    const auto b = clampInput (controls.brakeInput, 0.0, 1.0);
    const auto age = clampInput (controls.age, 0.0, 1.5);
    const auto wowAmount = clampInput (controls.wowAmount, 0.0, 4.0);
    const auto flutterAmount = clampInput (controls.flutterAmount, 0.0, 1.0);
    const auto drift = clampInput (controls.drift, -100.0, 100.0);
    const auto& format = formatFor (controls.format);

    inertia = inertia * 0.95 + format.inertiaFactor * baseInertia * 0.05;

    auto u = targetSpeed;
    const auto moving = std::abs (u) >= 0.001;
    const auto k = std::min (std::abs (u), 1.0);
    const auto speedScale = 0.5 * k + 0.5;

    if (moving)
    {
        // Flutter: a fast capstan wobble with its third harmonic; the depth is a
        // speed deviation, turned into a head displacement in samples. The phases
        // advance by their rate rather than being clock x rate, so that turning
        // FLUTTER or WOW on a long-running tape bends the wobble instead of making
        // the head jump.
        const auto c = flutterAmount * 0.65;
        const auto rateHz = 20.0 * c + 25.0;
        flutterPhase = wrapPhase (flutterPhase + dt * twoPi * rateHz);
        // Unprepared (dt 0) there is no sample period to turn a deviation into samples.
        const auto amp = dt > 0.0 ? c * c * 30.0 * (age + 1.0) * speedScale * format.flutterDepth
                                        / (rateHz * twoPi) / dt
                                  : 0.0;
        // sin 3x = 3 sin x - 4 sin^3 x saves a second sine per sample.
        const auto s = std::sin (flutterPhase);
        flutterOffset = (3.0 * s - 4.0 * s * s * s) * amp * 0.166666 + s * amp;

        // Wow: a slow swing of the speed, 0.5 Hz at WOW 0 to 1.5 Hz at WOW 4.
        const auto e = wowAmount * 0.5;
        wowPhase = wrapPhase (wowPhase + dt * (0.5 * e + 0.5) * twoPi);
        wow = std::sin (wowPhase) * speedScale * 2.0 * e * e * format.wowDepth * 0.05 + wow * 0.95;
        u += wow;
    }
    else
    {
        flutterOffset = 0.0;
        wow = 0.0;
    }

    u += syncCorrection;

    // The hand bites slower than it lets go.
    brake += (b - brake) * (b > brake ? brakeApplyCoeff : brakeReleaseCoeff);
    if (brake > 0.001)
        u *= 1.0 - 0.95 * brake * brake;

    // Tension arm: a damped spring that speed changes kick and drift pushes; a
    // grabbing hand replaces the spring with a much stiffer pull.
    const auto kick = juce::jlimit (-3.0, 3.0, (u - lastDrive) * 80.0);
    const auto force =
        grab ? (a - armAngle) * 800.0 - armVelocity * 40.0
             : -springStiffness * armAngle - springDamping * armVelocity + drift - kick;
    armVelocity += force / inertia * dt;
    armAngle += armVelocity * dt;

    if (armAngle > armLimitRad)
    {
        armAngle = armLimitRad;
        armVelocity *= -0.2;
    }
    else if (armAngle < -armLimitRad)
    {
        armAngle = -armLimitRad;
        armVelocity *= -0.2;
    }

    speed = juce::jlimit (-speedLimit, speedLimit, u - armVelocity * 0.025);
    lastDrive = u;

    if (syncLock && std::abs (targetSpeed) > 0.5 && ! grab)
    {
        syncIdeal += targetSpeed * dt;
        syncActual += speed * dt;

        // Only the difference matters; shifting both keeps the sums small.
        if (syncIdeal > 1000.0)
        {
            syncIdeal -= 1000.0;
            syncActual -= 1000.0;
        }
        else if (syncIdeal < -1000.0)
        {
            syncIdeal += 1000.0;
            syncActual += 1000.0;
        }

        syncCorrection = (syncIdeal - syncActual) * 3.0;
    }
    else
    {
        syncIdeal = syncActual = syncCorrection = 0.0;
    }

    reelAngle += juce::jlimit (-6.0, 6.0, speed) * dt * 3.0 * (1.0 - 0.1 * age);
    if (reelAngle > twoPi)
        reelAngle -= twoPi;
    else if (reelAngle < 0.0)
        reelAngle += twoPi;

    hissAmount = format.hissAmount;
    highCutHz = format.highCutHz;

    // Decays end in exact zeros rather than in denormals.
    flushTiny (wow);
    flushTiny (brake);
    flushTiny (armVelocity);
    flushTiny (armAngle);

    reelAngleShared.store (reelAngle, std::memory_order_relaxed);
    armAngleShared.store (armAngle, std::memory_order_relaxed);
    speedShared.store (speed, std::memory_order_relaxed);
}

float TapeTransport::nextDrift (float drift, bool rolling, float drag, float digitalFinger,
                                float age, bool degradeOn, juce::Random& generator) noexcept
{
    auto d = std::isfinite (drift) ? juce::jlimit (-100.0f, 100.0f, drift) : 0.0f;

    if (! rolling)
    {
        d *= 0.95f;
        return std::abs (d) < 0.000001f ? 0.0f : d;
    }

    // Capped so that an absurd drag cannot overflow into an infinite shove.
    const auto amount =
        juce::jmin (1000.0f, (std::isfinite (drag) ? drag : 0.0f) * 5.0f
                                 + (std::isfinite (digitalFinger) ? digitalFinger : 0.0f));

    if (amount > 0.01f)
    {
        d = (d + (generator.nextFloat() - 0.5f) * 0.2f * amount) * 0.9999f;
    }
    else
    {
        d *= 0.98f;
        if (std::abs (d) < 0.000001f)
            d = 0.0f;
    }

    // Sticky old tape now and then snags: a sudden shove on the arm.
    const auto g = (std::isfinite (age) ? juce::jlimit (0.0f, 1.5f, age) : 0.0f) * 0.95f
                   + (degradeOn ? 0.05f : 0.0f);
    if (g > 0.05f && generator.nextFloat() < g * 0.0001f)
    {
        const auto shove = (generator.nextFloat() + 0.5f) * (10.0f * g + 2.0f);
        d += generator.nextFloat() > 0.5f ? shove : -shove;
    }

    return juce::jlimit (-100.0f, 100.0f, d);
}
