/*
 * Collects facts about the computer and turns them into the texts of a feedback mail.
 * System::current reads the values, specsBlock formats them and body puts the prompt in front;
 * mailLink then packs whatever body text it is handed into a link.
 */
#include "FeedbackReport.h"

#include <juce_events/juce_events.h>

FeedbackReport::System FeedbackReport::System::current()
{
    System system;
    system.osName = juce::SystemStats::getOperatingSystemName();
    system.cpuMegahertz = juce::SystemStats::getCpuSpeedInMegahertz();
    system.numCpus = juce::SystemStats::getNumCpus();
    // The framework rounds the size down to whole megabytes; one more, as the
    // report has always counted.
    system.memoryMegabytes = juce::SystemStats::getMemorySizeInMegabytes() + 1;

    // There is no application object when the code runs outside a JUCE application; the version
    // then stays empty and its line ends after the colon.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        system.appVersion = app->getApplicationVersion();

    return system;
}

juce::String FeedbackReport::specsBlock (const System& system)
{
    juce::String block ("\n\n--- System Specs ---\n");
    block << "OS: " << system.osName << "\n";
    block << "CPU: " << system.cpuMegahertz << "MHz (" << system.numCpus << " cores)\n";
    block << "RAM: " << system.memoryMegabytes << "MB\n";
    block << "App Version: " << system.appVersion << "\n";
    return block;
}

juce::String FeedbackReport::body (const System& system)
{
    return "Describe your issue or feedback here:" + specsBlock (system);
}

juce::String FeedbackReport::noticeText (const juce::String& feedbackAddress)
{
    // Nothing is copied here, so the caller has to fill the clipboard before it shows this text.
    const juce::String copied ("System specs have been copied to your clipboard!");

    if (feedbackAddress.isEmpty())
        return copied
               + "\n\nFeedback is not set up in this build: it has no feedback address to send "
                 "them to (the build setting or environment variable TAMBERLO_FEEDBACK_ADDRESS "
                 "gives one).";

    return copied + "\n\nIf your email client didn't open, please email " + feedbackAddress
           + " and paste the info.";
}

juce::URL FeedbackReport::mailLink (const juce::String& feedbackAddress,
                                    const juce::String& mailBody)
{
    // withParameter returns a new URL instead of changing the old one, hence the chain.
    return juce::URL ("mailto:" + feedbackAddress)
        .withParameter ("subject", subject)
        .withParameter ("body", mailBody);
}
