#include "TestDisplay.h"
#include "look/OwnedWindows.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The GUI tests run on the test display that scripts/test starts; the test
// thread is the message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    TestDisplay display;
    juce::ScopedJuceInitialiser_GUI juce;
    // As the app does at its start: its windows belong to its main window.
    OwnedWindows::install();
    // The framework makes its list of running threads at first use, and drops
    // it at exit. Made here, on this thread, it is not first written by a
    // thread that a test leaves running until exit (a kept engine's saver).
    juce::ignoreUnused (juce::Thread::getCurrentThread());
    const auto result = RUN_ALL_TESTS();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    return result;
}
