/*
 * Reads the service's library feed into a list of tapes and builds the address of a listed tape.
 * The reply is held in memory and parsed whole; failures give the same empty list as a room
 * without tapes, so a caller cannot tell the two apart.
 */
#include "LoungeFeed.h"

#include "LoungeRequest.h"
#include "LoungeService.h"

namespace LoungeFeed
{
std::vector<LoungeTape> parse (const juce::String& json)
{
    std::vector<LoungeTape> tapes;
    const auto feed = juce::JSON::parse (json);

    if (! feed.isObject() || ! feed.hasProperty ("tapes"))
        return tapes;

    if (const auto* list = feed["tapes"].getArray())
    {
        for (const auto& item : *list)
        {
            // A property that is missing reads as an empty string or 0, and the tape is still
            // listed, so users of the list must expect blank fields.
            LoungeTape tape;
            tape.username = item["username"].toString();
            tape.track_name = item["track_name"].toString();
            tape.file_path = item["file_path"].toString();
            tape.duration_seconds = static_cast<int> (item["duration_seconds"]);
            tapes.push_back (std::move (tape));
        }
    }

    return tapes;
}

std::vector<LoungeTape> fetchLoungeLibrary (const juce::String& base, LoungeRequest& request)
{
    const auto address = LoungeService::resolve (base, LoungeService::libraryPath);

    if (address.isEmpty())
        return {};

    juce::MemoryOutputStream body;
    const auto result = request.get (address, body, LoungeService::libraryLimits);

    if (! result.succeeded())
        return {};

    return parse (body.toUTF8());
}

juce::String tapeAddress (const juce::String& base, const LoungeTape& tape)
{
    return LoungeService::resolve (base, juce::String (LoungeService::tapesPath) + tape.file_path);
}
} // namespace LoungeFeed
