#pragma once

#include <juce_core/juce_core.h>

/** The texts of the feedback mail: the system block, the notice and the mail
    link. Pure functions; any thread. */
namespace FeedbackReport
{
struct System
{
    juce::String osName;
    int cpuMegahertz = 0;
    int numCpus = 0;
    int memoryMegabytes = 0;
    juce::String appVersion;

    /** This machine and this build's version (empty without an application). */
    static System current();
};

/** "\n\n--- System Specs ---\n", then the OS, CPU, RAM and version lines. */
juce::String specsBlock (const System& system);

/** "Describe your issue or feedback here:" and the specs block. */
juce::String body (const System& system);

/** The notice after the specs went to the clipboard; names the feedback
    address when there is one, else says that feedback is not set up. */
juce::String noticeText (const juce::String& feedbackAddress);

/** "mailto:" link with subject and body; the URL type escapes the values. */
juce::URL mailLink (const juce::String& feedbackAddress, const juce::String& mailBody);

constexpr const char* subject = "KVL Tamberlo Beta Feedback";
} // namespace FeedbackReport
