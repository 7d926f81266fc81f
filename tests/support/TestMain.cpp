#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is the message thread: fixtures can post work and run the
// dispatch loop to let it happen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    // The framework makes its list of running threads at first use, and drops
    // it at exit. Made here, on this thread, it is not first written by a
    // thread that a test leaves running until exit (a kept engine's saver).
    juce::ignoreUnused (juce::Thread::getCurrentThread());
    return RUN_ALL_TESTS();
}
