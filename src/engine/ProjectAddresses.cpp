/*
 * Picks each address from the environment or the build, trims it, then passes it through a check
 * that returns it unchanged or empty.
 */
#include "ProjectAddresses.h"

#include <cstdlib>

#ifndef TAMBERLO_SERVICE_URL
#define TAMBERLO_SERVICE_URL ""
#endif
#ifndef TAMBERLO_FEEDBACK_ADDRESS
#define TAMBERLO_FEEDBACK_ADDRESS ""
#endif

juce::String ProjectAddresses::pick (const char* environmentName, const juce::String& buildValue)
{
    if (const auto* value = std::getenv (environmentName))
        return juce::String::fromUTF8 (value).trim();

    return buildValue.trim();
}

juce::String ProjectAddresses::checkedServiceUrl (const juce::String& url)
{
    const juce::URL parsed (url);
    // The port is cut off before the comparison, so localhost:8080 is matched as localhost.
    const auto host = parsed.getDomain().upToFirstOccurrenceOf (":", false, false);

    if (url.startsWithIgnoreCase ("https://") && host.isNotEmpty())
        return url;

    // Plain http only to this machine, where the tests serve their pages.
    if (url.startsWithIgnoreCase ("http://")
        && (host == "127.0.0.1" || host == "localhost" || host == "[::1]"))
        return url;

    return {};
}

juce::String ProjectAddresses::checkedMailAddress (const juce::String& address)
{
    const auto at = address.indexOfChar ('@');

    // Needs exactly one @ with text on both sides. A missing @ gives -1 and a leading one 0, so
    // the first test refuses both; a@ has it at 1 of length 2 and fails the third.
    if (at <= 0 || at != address.lastIndexOfChar ('@') || at == address.length() - 1
        || address.containsAnyOf (" \t\r\n<>,;:\"'?&"))
        return {};

    return address;
}

ProjectAddresses ProjectAddresses::current()
{
    return { checkedServiceUrl (pick ("TAMBERLO_SERVICE_URL", TAMBERLO_SERVICE_URL)),
             checkedMailAddress (pick ("TAMBERLO_FEEDBACK_ADDRESS", TAMBERLO_FEEDBACK_ADDRESS)) };
}
