/*
 * Keeps one list of pointers to the live RunningJob objects: construction appends, destruction
 * removes, and the static queries walk it in order of construction.
 */
#include "RunningJob.h"

namespace
{
juce::Array<const RunningJob*>& running()
{
    static juce::Array<const RunningJob*> jobs;
    return jobs;
}
} // namespace

RunningJob::RunningJob (juce::String whatItIs, juce::String lostIfCut)
    : what (std::move (whatItIs)), lost (std::move (lostIfCut))
{
    JUCE_ASSERT_MESSAGE_THREAD
    running().add (this);
}

RunningJob::~RunningJob()
{
    JUCE_ASSERT_MESSAGE_THREAD
    running().removeFirstMatchingValue (this);
}

juce::StringArray RunningJob::describeAll()
{
    juce::StringArray all;

    for (const auto* job : running())
        all.add (job->what);

    return all;
}

juce::StringArray RunningJob::lossesOfAll()
{
    juce::StringArray all;

    // Two jobs with the same loss yield one entry, so this list can be shorter than describeAll's.
    for (const auto* job : running())
        all.addIfNotAlreadyThere (job->lost);

    return all;
}

bool RunningJob::any()
{
    return ! running().isEmpty();
}
