#pragma once

#include <juce_core/juce_core.h>

/** The project's web addresses, read in one place: the service (manual, update
    check, web links) and the feedback mail address. Each comes from the build
    (TAMBERLO_SERVICE_URL, TAMBERLO_FEEDBACK_ADDRESS) unless an environment
    variable of the same name overrides it. An empty or refused address turns
    off what uses it. Any thread. */
struct ProjectAddresses
{
    juce::String serviceUrl;      // empty: no manual, update check or web links
    juce::String feedbackAddress; // empty: no feedback mail

    /** The addresses of this run. */
    static ProjectAddresses current();

    /** A service URL as given, or empty unless it is https, or http to this
        machine (tests run a local server). */
    static juce::String checkedServiceUrl (const juce::String& url);

    /** A mail address as given, or empty when it is not one. */
    static juce::String checkedMailAddress (const juce::String& address);

    /** The environment's value when the variable is set (even empty), else the
        build's. */
    static juce::String pick (const char* environmentName, const juce::String& buildValue);
};
