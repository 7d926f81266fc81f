#include "LoungeService.h"

namespace LoungeService
{
namespace
{
struct Parts
{
    juce::String scheme, host, port, path;
};

Parts splitAddress (const juce::String& address)
{
    Parts p;
    const auto trimmed = address.trim();
    p.scheme = trimmed.upToFirstOccurrenceOf ("://", false, false).toLowerCase();
    const auto rest = trimmed.fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false)
                               .fromLastOccurrenceOf ("@", false, false);
    p.path = rest.substring (authority.length());

    if (authority.startsWithChar ('['))
    {
        p.host = authority.upToFirstOccurrenceOf ("]", true, false).toLowerCase();
        p.port = authority.fromFirstOccurrenceOf ("]:", false, false);
    }
    else
    {
        p.host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
        p.port = authority.fromFirstOccurrenceOf (":", false, false);
    }

    if (p.port.isEmpty())
        p.port = p.scheme == "https" ? "443" : p.scheme == "http" ? "80" : "";

    return p;
}
} // namespace

juce::String resolve (const juce::String& base, const juce::String& path)
{
    const auto b = base.trim();

    if (b.isEmpty())
        return {};

    return b.trimCharactersAtEnd ("/") + "/" + path.trimCharactersAtStart ("/");
}

bool isAllowedAddress (const juce::String& address)
{
    const auto p = splitAddress (address);

    if (p.host.isEmpty() || ! p.port.containsOnly ("0123456789"))
        return false;

    if (p.scheme == "https")
        return true;

    return p.scheme == "http"
           && (p.host == "127.0.0.1" || p.host == "localhost" || p.host == "[::1]");
}

juce::String originOf (const juce::String& address)
{
    const auto p = splitAddress (address);
    return p.scheme + "://" + p.host + ":" + p.port;
}

juce::String redirectTarget (const juce::String& from, const juce::String& location)
{
    const auto target = location.trim();

    if (target.contains ("://"))
        return target;

    const auto p = splitAddress (from);
    const auto authority = from.trim()
                               .fromFirstOccurrenceOf ("://", false, false)
                               .upToFirstOccurrenceOf ("/", false, false)
                               .upToFirstOccurrenceOf ("?", false, false);
    const auto root = p.scheme + "://" + authority;

    if (target.startsWith ("//"))
        return p.scheme + ":" + target;

    if (target.startsWithChar ('/'))
        return root + target;

    const auto folder =
        p.path.upToFirstOccurrenceOf ("?", false, false).upToLastOccurrenceOf ("/", true, false);
    return root + (folder.isEmpty() ? "/" : folder) + target;
}
} // namespace LoungeService
