#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is the message thread: fixtures can post work and run the
// dispatch loop to let it happen.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
