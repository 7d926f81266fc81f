#pragma once

#include <juce_core/juce_core.h>

/** A job of the screens' own that a quit waits for while it runs (a backup
    archive being written, a reel being loaded): the job holds one of these
    from its start to its end, saying what it is and what a quit that does
    not wait for it loses. The quit asks nothing and ends nothing while one
    is held. Message thread. */
class RunningJob
{
public:
    /** `what` names the job ("the backup of 'Song'"), `lostIfCut` what a quit
        that leaves under it loses ("the backup is not written"). */
    RunningJob (juce::String what, juce::String lostIfCut);
    ~RunningJob();

    /** What the running jobs are, and what a quit under them loses, oldest first. */
    static juce::StringArray describeAll();
    static juce::StringArray lossesOfAll();

    /** Whether any job holds one now. */
    static bool any();

private:
    juce::String what, lost;

    JUCE_DECLARE_NON_COPYABLE (RunningJob)
};
