#include "HandedFile.h"

#include "reels/ReelBackup.h"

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

juce::File HandedFile::fileOf (const juce::String& commandLine)
{
    const auto path = unquote (commandLine);

    if (path.isEmpty())
        return {};

    if (path.startsWith ("file://"))
    {
        const auto local = juce::URL (path).getLocalFile();

        if (local.existsAsFile())
            return local;
    }

    if (! juce::File::isAbsolutePath (path))
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);

    return juce::File (path);
}

HandedFile HandedFile::resolve (const juce::String& commandLine, const juce::File& library)
{
    HandedFile handed;
    handed.file = fileOf (commandLine);

    if (! handed.file.existsAsFile()
        || ! (handed.file.hasFileExtension (".reel") || handed.file.hasFileExtension (".zip")))
        return handed;

    // A pointer file is a few bytes of text; a backup is a zip with entries.
    if (ReelBackup::isReelBackupArchive (handed.file))
    {
        handed.kind = Kind::archive;
        return handed;
    }

    handed.kind = Kind::pointer;
    const auto byName = handed.file.getFileNameWithoutExtension();

    if (library.getChildFile (byName).getChildFile ("settings.xml").existsAsFile())
        handed.reelName = byName;
    else if (handed.file.getSiblingFile ("settings.xml").existsAsFile())
        handed.reelName = handed.file.getParentDirectory().getFileName();

    return handed;
}

bool HandedFile::mayDelete (const juce::File& file, const juce::File& tempFolder, bool imported)
{
    return imported && tempFolder != juce::File() && file.isAChildOf (tempFolder);
}
