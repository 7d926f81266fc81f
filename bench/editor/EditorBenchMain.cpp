#include "TestDisplay.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

// The editor's benchmarks need the framework's GUI side and a display
// (scripts/bench starts Xvfb for them), prepared as for the GUI tests.
int main (int argc, char** argv)
{
    TestDisplay display;
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return 0;
}
