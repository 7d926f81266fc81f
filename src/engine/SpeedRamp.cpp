/*
 * Moves a speed toward its command by a fraction of the remaining gap per call, an exponential
 * approach.
 */
#include "SpeedRamp.h"

#include "devices/NumericGuards.h"

#include <cmath>

void SpeedRamp::prepare (double rate) noexcept
{
    sampleRate = rate;
    commanded = 0.0;
    current = 0.0;
}

double SpeedRamp::next (bool byHand) noexcept
{
    if (byHand)
    {
        current = commanded;
        return current;
    }

    const auto difference = commanded - current;

    if (std::abs (difference) < 0.0001)
    {
        current = commanded;
    }
    else
    {
        // An unprepared ramp (a test's transport, a tool) steps as at 48 kHz.
        const auto rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        const auto k = std::abs (commanded) > 0.01 ? 3.5 : 6.0;
        // From 0 toward 1 at 48 kHz the first step is 3.5 / 48000, about 0.000073; later steps
        // shrink with the gap.
        current = finiteOrZero (current + difference * k / rate);
    }

    return current;
}
