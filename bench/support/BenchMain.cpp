#include "CaseRig.h"
#include "TestDisplay.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

// The benchmarks run on the message thread, with the framework up for the
// whole run, because the rigs they keep between trials hold engines. Those
// that open windows do so on a display prepared as for the GUI tests.
int main (int argc, char** argv)
{
    TestDisplay display;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releaseCaseRig();
    return 0;
}
