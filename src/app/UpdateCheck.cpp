/*
 * Fetches a small text file and decides whether it announces a newer version. checkForUpdate reads
 * a bounded reply from the address requestUrl builds and passes it with its status to
 * notesFromReply, which judges the first line through isNewerVersion and gathers the rest as
 * notes. A failure and an up-to-date version both give an empty optional, so the caller cannot
 * tell them apart.
 */
#include "UpdateCheck.h"

namespace UpdateCheck
{
namespace
{
/** The parts of a dotted number, or nothing when `text` is not one. */
std::optional<juce::Array<int>> dottedParts (const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens (text, ".", {});

    if (pieces.isEmpty())
        return std::nullopt;

    juce::Array<int> parts;

    for (const auto& piece : pieces)
    {
        // One bad piece rejects the whole text: "3..1" has an empty piece and "3.1b" a letter.
        if (piece.isEmpty() || ! piece.containsOnly ("0123456789"))
            return std::nullopt;

        parts.add (piece.getIntValue());
    }

    return parts;
}
} // namespace

juce::URL requestUrl (const juce::String& serviceUrl, juce::uint32 millisecondCounter)
{
    auto base = serviceUrl.trim();

    // Drops all trailing slashes, so the join below puts exactly one before the file name.
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);

    return juce::URL (base + "/version.txt")
        .withParameter ("nocache", juce::String (millisecondCounter));
}

bool isNewerVersion (const juce::String& candidate, const juce::String& running)
{
    // Ten characters or more is no version line (an error page, say).
    if (candidate.isEmpty() || candidate.length() >= 10)
        return false;

    const auto offered = dottedParts (candidate);
    const auto current = dottedParts (running);

    if (! offered.has_value() || ! current.has_value())
        return false;

    // Compares numbers, not text: 3.10 beats 3.9 because 10 > 9, while 3.1 against 3.1.0 runs out
    // of differences and is not newer.
    for (int i = 0; i < juce::jmax (offered->size(), current->size()); ++i)
    {
        const auto a = (*offered)[i], b = (*current)[i]; // 0 beyond the end

        if (a != b)
            return a > b;
    }

    return false;
}

std::optional<juce::String> notesFromReply (int statusCode, const juce::String& text,
                                            const juce::String& runningVersion)
{
    if (statusCode != 200)
        return std::nullopt;

    // Trimming first drops leading blank lines, so the version may follow them.
    const auto lines = juce::StringArray::fromLines (text.trim());
    const auto version = lines.isEmpty() ? juce::String() : lines[0].trim();

    if (! isNewerVersion (version, runningVersion))
        return std::nullopt;

    juce::String notes;

    for (int i = 1; i < lines.size(); ++i)
        if (const auto line = lines[i].trim(); line.isNotEmpty())
            notes << line << "\n";

    notes = notes.trim();
    return notes.isEmpty() ? juce::String (defaultNotes) : notes;
}

std::optional<juce::String> checkForUpdate (const juce::String& serviceUrl,
                                            const juce::String& runningVersion)
{
    if (serviceUrl.isEmpty())
        return std::nullopt;

    int statusCode = 0;
    // The stream's creation writes the status through this pointer, so statusCode is read only
    // afterwards.
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (10000)
                             .withStatusCode (&statusCode);
    const auto stream =
        requestUrl (serviceUrl, juce::Time::getMillisecondCounter()).createInputStream (options);

    if (stream == nullptr)
        return std::nullopt;

    juce::MemoryBlock reply;
    stream->readIntoMemoryBlock (reply, maxReplyBytes);

    // A reply cut at the limit ends at its last whole line, so that no
    // character is cut in half.
    auto size = reply.getSize();

    // A reply of exactly the limit counts as cut too, since the read cannot tell. Without any line
    // break the size falls to 0 and the reply is refused below.
    if (size >= (size_t) maxReplyBytes)
        while (size > 0 && static_cast<const char*> (reply.getData())[size - 1] != '\n')
            --size;

    const auto* bytes = static_cast<const char*> (reply.getData());

    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, (int) size))
        return std::nullopt;

    return notesFromReply (statusCode, juce::String::fromUTF8 (bytes, (int) size), runningVersion);
}
} // namespace UpdateCheck
