#pragma once

#include "exchange/TapePrinter.h"

#include <atomic>
#include <functional>

/** Holds a print's thread where a stage begins until the test lets it go
    on (`goOn`) or `until`, asked on the print's thread, says yes: a stop
    then meets the print at that stage, however fast the machine. Only the
    first print to get there is held. */
class StageGate
{
public:
    explicit StageGate (TapePrinter::Stage where, std::function<bool()> until = {})
    {
        TapePrinter::stageObserver() =
            [this, where, until = std::move (until)] (TapePrinter::Stage stage)
        {
            if (stage != where || fired.exchange (true))
                return;

            reached.signal();

            // A generous bound: a test that never lets go fails, not hangs.
            for (int i = 0; i < 12000 && ! goOn.wait (5); ++i)
                if (until != nullptr && until())
                    break;
        };
    }

    ~StageGate() { TapePrinter::stageObserver() = nullptr; }

    juce::WaitableEvent reached, goOn;
    std::atomic<bool> fired{ false };
};
