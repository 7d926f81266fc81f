#include "HandedFile.h"

juce::String HandedFile::unquote (const juce::String& commandLine)
{
    auto text = commandLine;

    if (text.startsWithChar ('"') || text.startsWithChar ('\''))
    {
        text = text.substring (1);

        if (text.endsWithChar ('"') || text.endsWithChar ('\''))
            text = text.dropLastCharacters (1);
    }

    text = text.trim();

    if (text.length() >= 2 && text.startsWithChar ('"') && text.endsWithChar ('"'))
        text = text.substring (1, text.length() - 1);

    return text;
}

namespace
{
/** "file:" in any letter case (RFC 3986 schemes are case-blind). */
bool isFileAddress (const juce::String& path)
{
    return path.startsWithIgnoreCase ("file:");
}

/** "scheme://...", the scheme a letter followed by letters, digits, '+', '-' or '.'. */
bool isAddress (const juce::String& path)
{
    const auto scheme = path.upToFirstOccurrenceOf ("://", false, false);
    return (scheme.length() < path.length() && juce::CharacterFunctions::isLetter (scheme[0])
            && scheme.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789+-."))
           || isFileAddress (path);
}

/** %XX escapes turned back into the bytes they stand for, read as UTF-8; a
    '%' not followed by two hex digits stays as it is. A '+' is a plus sign
    in a path (only form data writes blanks so). */
juce::String percentDecoded (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const auto* raw = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();

    for (size_t i = 0; i < length; ++i)
    {
        const auto high = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue (
                              (juce::juce_wchar) (juce::uint8) raw[i + 1])
                                         : -1;
        const auto low = i + 2 < length ? juce::CharacterFunctions::getHexDigitValue (
                             (juce::juce_wchar) (juce::uint8) raw[i + 2])
                                        : -1;

        if (raw[i] == '%' && high >= 0 && low >= 0)
        {
            bytes.writeByte ((char) (high * 16 + low));
            i += 2;
        }
        else
        {
            bytes.writeByte (raw[i]);
        }
    }

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                   (int) bytes.getDataSize());
}

/** The local path of a file URL (RFC 8089), or none with `problem` set. */
juce::File localFileOf (const juce::String& address, juce::String* problem)
{
    // A query or fragment is not part of the path.
    auto rest = address.substring (5).upToFirstOccurrenceOf ("?", false, false);
    rest = rest.upToFirstOccurrenceOf ("#", false, false);

    if (rest.startsWith ("//"))
    {
        const auto authority = rest.substring (2).upToFirstOccurrenceOf ("/", false, false);
        rest = rest.substring (2 + authority.length());
        // The host alone: without a user's name before it or a port after it.
        auto host = authority.fromLastOccurrenceOf ("@", false, false);

        if (! host.endsWithChar (']'))
            host = host.upToLastOccurrenceOf (":", false, false);

        host = percentDecoded (host);

        if (host.isNotEmpty() && ! host.equalsIgnoreCase ("localhost"))
        {
            if (problem != nullptr)
                *problem = "'" + address + "' names a file on the computer '" + host
                           + "'. Tamberlo opens files of this computer only: copy the file here "
                             "and open the copy.";
            return {};
        }
    }

    if (! rest.startsWithChar ('/'))
    {
        if (problem != nullptr)
            *problem = "'" + address + "' names no file: a file address holds a path from '/'.";
        return {};
    }

    return juce::File (percentDecoded (rest));
}
} // namespace

juce::String HandedFile::madeAbsolute (const juce::String& commandLine,
                                       const juce::File& workingFolder)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty() || isAddress (path) || juce::File::isAbsolutePath (path))
        return commandLine;

    return workingFolder.getChildFile (path).getFullPathName();
}

juce::File HandedFile::fileOf (const juce::String& commandLine, juce::String* problem)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty())
        return {};

    // A folder's address too: the tape room takes reel folders.
    if (isFileAddress (path))
        return localFileOf (path, problem);

    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

HandedFile HandedFile::resolve (const juce::String& commandLine, const juce::File& library)
{
    juce::String problem;
    const auto file = fileOf (commandLine, &problem);
    HandedFile handed;
    static_cast<ChosenReel&> (handed) =
        problem.isNotEmpty() ? ChosenReel::refused (file, problem) : ChosenReel::of (file, library);
    return handed;
}

bool HandedFile::mayDelete (const juce::File& file, const juce::File& tempFolder, bool imported)
{
    return imported && tempFolder != juce::File() && file.isAChildOf (tempFolder);
}
