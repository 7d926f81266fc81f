#include "TapeInfo.h"

#include "reels/ReelFiles.h"
#include "reels/XmlReadGate.h"

namespace
{
constexpr double bytesPerMebibyte = 1048576.0;

/** Only the root element's attributes are wanted: the rack that follows can
    be hundreds of megabytes of plug-in state, and the list reads every reel's
    file at each refresh. A file within this size is parsed whole; a larger
    one has its head's outer element parsed and its end checked. */
constexpr int settingsHeadBytes = 4 << 20;

/** True when the file's last bytes close an element named `tag`. */
bool endsClosing (juce::FileInputStream& in, const juce::String& tag)
{
    constexpr int tailBytes = 256;
    const auto size = in.getTotalLength();

    if (! in.setPosition (juce::jmax ((juce::int64) 0, size - tailBytes)))
        return false;

    juce::MemoryBlock tail;
    in.readIntoMemoryBlock (tail, tailBytes);
    return tail.toString().trimEnd().endsWith ("</" + tag + ">");
}

/** The root of a settings file whose root element is whole: a file cut short
    (a failing disk, a killed copy) gives none, as the reel's reader refuses it,
    rather than details that its first tag alone would make believable. */
std::unique_ptr<juce::XmlElement> readSettingsRoot (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::MemoryBlock head;
    in.readIntoMemoryBlock (head, settingsHeadBytes);
    const auto text = head.toString();
    const auto whole = in.isExhausted();

    // Reels come from backups and other machines: the text passes the reader's
    // gate first (no document type, whose entities the parser expands without
    // bound; a whole file must end where a document does).
    if (whole)
        return XmlReadGate::parseText (text, XmlReadGate::reelSettings);

    if (XmlReadGate::check (text, XmlReadGate::reelSettings, XmlReadGate::Extent::head).failed())
        return {};

    // The outer element alone is parsed from the head: no recursion into what follows.
    auto root = juce::XmlDocument (text).getDocumentElement (true);

    if (root == nullptr || ! endsClosing (in, root->getTagName()))
        return {};

    return root;
}
} // namespace

TapeInfo TapeInfo::read (const ShelfEntry& entry)
{
    TapeInfo info;
    info.name = entry.name;
    info.folder = entry.folder;
    info.modificationTime = entry.modificationTimeMs;
    info.dateText = dateTextOf (entry.modificationTimeMs);
    info.sizeText = sizeTextOf (bytesUnder (entry.folder));

    const auto settings = entry.folder.getChildFile (ReelFiles::settingsFileName);

    if (! settings.existsAsFile())
    {
        info.tracksText = tracksTextOf (defaultTracks);
        info.rateText = rateTextOf (defaultSampleRate);
        info.lengthText = lengthTextOf (defaultReelSeconds);
        info.ramText = "Unknown RAM";
        return info;
    }

    const auto root = readSettingsRoot (settings);

    if (root == nullptr)
        return info;

    const auto tracks = root->getIntAttribute ("numTracks", defaultTracks);
    const auto rate = root->getDoubleAttribute ("sampleRate", defaultSampleRate);
    const auto seconds = root->getDoubleAttribute ("reelLength", defaultReelSeconds);
    info.tracksText = tracksTextOf (tracks);
    info.rateText = rateTextOf (rate);
    info.lengthText = lengthTextOf (seconds);
    info.ramText = ramTextOf (tracks, rate, seconds);
    return info;
}

juce::String TapeInfo::dateTextOf (juce::int64 modificationTimeMs)
{
    return juce::Time (modificationTimeMs).formatted ("%b %d, %Y  -  %I:%M %p");
}

juce::String TapeInfo::rateTextOf (double sampleRate)
{
    return juce::String (sampleRate / 1000.0, 1) + " kHz";
}

juce::String TapeInfo::tracksTextOf (int numTracks)
{
    return juce::String (numTracks) + " Tracks";
}

juce::String TapeInfo::lengthTextOf (double reelSeconds)
{
    // A file may say anything; the text of a nonsense length is 0 rather than
    // an undefined conversion.
    const auto minutes = reelSeconds / 60.0;
    const auto whole = std::isfinite (minutes) && std::abs (minutes) < 1.0e15
                           ? (juce::int64) minutes
                           : (juce::int64) 0;
    return juce::String (whole) + " Min";
}

juce::String TapeInfo::sizeTextOf (juce::int64 bytes)
{
    return juce::String (bytes / (juce::int64) bytesPerMebibyte) + " MB";
}

juce::String TapeInfo::ramTextOf (int numTracks, double sampleRate, double reelSeconds)
{
    // One 32-bit float per sample of every track for the whole tape.
    const auto bytes = (double) numTracks * sampleRate * reelSeconds * 4.0;
    return juce::String (bytes / 1024.0 / 1024.0, 1) + " MB";
}

juce::int64 TapeInfo::bytesUnder (const juce::File& folder)
{
    juce::int64 total = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (
             folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
        total += juce::jmax ((juce::int64) 0, entry.getFileSize());

    return total;
}
