#include "ReelFiles.h"

#include "AvailableMemory.h"
#include "CheckedFileOutput.h"
#include "ContentHash.h"
#include "DefectMapReader.h"
#include "ReelName.h"
#include "SafeFileWrite.h"
#include "SaveFailure.h"
#include "TrackWavFile.h"
#include "XmlReadGate.h"
#include "devices/NumericGuards.h"
#include "engine/tape/TapePages.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace
{
// The reel's attributes on the root of settings.xml; stored on disk, never rename.
const juce::Identifier tapePositionId ("tapePosition"), zeroOffsetId ("zeroOffset"),
    sampleRateId ("sampleRate"), numTracksId ("numTracks"), reelLengthId ("reelLength");
constexpr const char* rackStateTag = "RACK_STATE";
constexpr const char* parametersTag = "PARAMETERS";

constexpr int streamBufferBytes = 16384;
/** Threads that write a foreground save's tracks, or read a load's, at once;
    more only queue at the disk. */
constexpr int maximumTrackThreads = 4;

/** Runs work (worker index) on `workers` threads, this one included, and waits
    for them all. When the system gives no more threads the ones running do
    the rest: the work takes its items from a shared counter. */
void runOnThreads (int workers, const std::function<void (int)>& work)
{
    std::vector<std::thread> threads;

    try
    {
        for (int w = 1; w < workers; ++w)
            threads.emplace_back (work, w);
    }
    catch (const std::system_error&)
    {
    }

    work (0);

    for (auto& t : threads)
        t.join();
}
constexpr double defaultReelSeconds = 600.0, defaultSampleRate = 44100.0;
constexpr int defaultTrackCount = 8;
constexpr double tapeLengthChoiceSeconds[] = { 300.0, 600.0, 1200.0, 1800.0, 2700.0, 3600.0 };
using DefectMapReader::bytesPerCell;

juce::Result failure (const juce::File& file, const juce::String& what, const juce::String& why)
{
    return juce::Result::fail (what + " " + file.getFullPathName()
                               + (why.isNotEmpty() ? ": " + why : juce::String()));
}

/** Collects every failure of a write that goes on past them. */
struct Failures
{
    void add (const juce::Result& r)
    {
        if (r.failed())
            messages.add (r.getErrorMessage());
    }

    juce::Result result() const
    {
        return messages.isEmpty() ? juce::Result::ok()
                                  : juce::Result::fail (messages.joinIntoString ("\n"));
    }

    juce::StringArray messages;
};

juce::Result writeXml (const juce::XmlElement& xml, const juce::File& target)
{
    // The framework's standard text format: declaration, 60-column wrap, CR LF.
    return SafeFileWrite::write (target, [&xml] (juce::OutputStream& out)
                                 { xml.writeTo (out, juce::XmlElement::TextFormat()); });
}

juce::Result writePointerFile (const juce::File& target)
{
    return SafeFileWrite::write (
        target, [] (juce::OutputStream& out)
        { out.write (ReelFiles::pointerText, strlen (ReelFiles::pointerText)); });
}

/** Removes whatever a killed save left in a slot folder: our temporary
    files, the framework writer's of earlier versions, and track and defect
    temporaries. Nothing else writes there while the save lock is held. */
void sweepTemporaries (const juce::File& folder)
{
    SafeFileWrite::sweepTemporaries (folder,
                                     { ReelFiles::settingsFileName, ReelFiles::automationFileName,
                                       folder.getFileName() + ".reel" });

    for (const auto& entry :
         juce::RangedDirectoryIterator (folder, false, "*.tmp", juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileName();

        if (name == ReelFiles::defectsTempFileName
            || (name.startsWith ("track_") && name.endsWith (".wav.tmp")))
            entry.getFile().deleteFile();
    }
}

/** Deletes a leftover temporary file. A folder of that name is not ours to
    delete: the save of that file fails instead. */
juce::Result clearTemporary (const juce::File& temp)
{
    if (temp.isDirectory())
        return failure (temp, "Could not write", "a folder of that name is in the way");

    if (temp.exists() && ! temp.deleteFile())
        return failure (temp, "Could not delete", "it is in the way of a save");

    return juce::Result::ok();
}

/** Moves a completely written temporary file over the target in one step. */
juce::Result moveIntoPlace (const juce::File& temp, const juce::File& target)
{
    if (! temp.replaceFileIn (target))
        return failure (target, "Could not replace",
                        "rename from " + temp.getFileName() + " failed");

    return juce::Result::ok();
}

juce::Result writeTrackFile (const TapeTrack& track, const juce::File& target, double sampleRate,
                             bool pauseBetweenChunks, juce::int16* block)
{
    const auto& tape = track.getTapeBuffer();
    const auto bufferLength = (juce::int64) tape.getNumSamples();
    const auto wanted =
        juce::jmax ((juce::int64) ReelFiles::minimumTrackFileSamples,
                    (juce::int64) track.getRecordedExtent() + (juce::int64) sampleRate);
    const auto n = juce::jmin (bufferLength, wanted);

    if (tape.getNumChannels() < 1 && n > 0)
        return failure (target, "Could not write", "the track has no tape");

    if (n > TrackWavFile::maximumSamples)
        return failure (target, "Could not write", "the track is too long for a WAV file");

    const auto temp = target.getSiblingFile (target.getFileName() + ".tmp");

    if (auto r = clearTemporary (temp); r.failed())
        return r;

    juce::Result status = juce::Result::ok();
    bool ok = true;
    {
        CheckedFileOutput out (temp, streamBufferBytes);

        if (! out.openedOk())
            return failure (temp, "Could not write", out.getStatus().getErrorMessage());

        // The whole length is known up front, so the final header goes first and
        // the file is written front to back in one pass.
        char header[TrackWavFile::headerBytes];
        TrackWavFile::makeHeader (header, sampleRate, n);
        ok = out.write (header, sizeof (header));

        const float* samples = n > 0 ? tape.getReadPointer (0) : nullptr;

        // Each sample is read once, so the file gets one snapshot of it even
        // while the audio thread records into a background copy's buffer.
        for (juce::int64 chunk = 0; ok && chunk < n; chunk += ReelFiles::writeChunkSamples)
        {
            const auto chunkEnd = juce::jmin (n, chunk + ReelFiles::writeChunkSamples);

            for (auto start = chunk; ok && start < chunkEnd; start += TrackWavFile::blockSamples)
            {
                const auto count =
                    (int) juce::jmin ((juce::int64) TrackWavFile::blockSamples, chunkEnd - start);
                TrackWavFile::toInt16 (samples + start, block, count);
                ok = out.write (block, (size_t) count * sizeof (juce::int16));
            }

            // A long background save leaves time to the other threads.
            if (pauseBetweenChunks)
                juce::Thread::sleep (1);
        }

        // The flush waits until the disk holds the file (fsync), so that a crash
        // right after the rename below never leaves an empty track behind.
        status = out.finish();
    }

    if (status.failed())
    {
        temp.deleteFile();
        return failure (target, "Could not write", status.getErrorMessage());
    }

    return moveIntoPlace (temp, target);
}

juce::Result writeDefects (const ReelFiles::TrackList& tracks, const juce::File& slot)
{
    const auto target = slot.getChildFile (ReelFiles::defectsFileName);
    const auto temp = slot.getChildFile (ReelFiles::defectsTempFileName);

    if (auto r = clearTemporary (temp); r.failed())
        return r;

    juce::Result status = juce::Result::ok();
    {
        CheckedFileOutput out (temp, streamBufferBytes);

        if (! out.openedOk())
            return failure (temp, "Could not write", out.getStatus().getErrorMessage());

        {
            // Window bits 0: a zlib stream (RFC 1950), not gzip.
            juce::GZIPCompressorOutputStream zlib (out, -1, 0);
            juce::MemoryBlock bytes;

            for (const auto& track : tracks)
            {
                const auto& channel = track->getChannel();
                const auto count = channel.getCellCount();
                zlib.writeInt (count); // little-endian

                if (count <= 0)
                    continue;

                // One track's map in one write: a call per value would cost more
                // than the compression.
                bytes.ensureSize ((size_t) count * bytesPerCell);
                auto* at = static_cast<char*> (bytes.getData());

                for (int c = 0; c < count; ++c)
                {
                    const auto& source = channel.getDefectCell (c);

                    for (int b = 0; b < TapeChannel::numBands; ++b, at += 4)
                    {
                        const auto value = source.get (b);
                        juce::uint32 bits;
                        std::memcpy (&bits, &value, 4);
                        bits = juce::ByteOrder::swapIfBigEndian (bits); // little-endian
                        std::memcpy (at, &bits, 4);
                    }
                }

                zlib.write (bytes.getData(), (size_t) count * bytesPerCell);
            }

            zlib.flush(); // finishes the compressed stream
        }

        status = out.finish();
    }

    if (status.failed() || temp.getSize() <= 0)
    {
        temp.deleteFile();
        return failure (target, "Could not write",
                        status.failed() ? status.getErrorMessage()
                                        : juce::String ("nothing written"));
    }

    return moveIntoPlace (temp, target);
}

/** Told the samples of a file read so far; returns false to stop the read. */
using ReadAdvance = std::function<bool (juce::int64 samplesRead)>;

/** Reads a checked track file into a track prepared for the reel; returns false
    when the file failed half-way or `advance` stopped it, leaving the track
    silent with extent 0. The scratch buffers are the caller's, so that a load
    allocates nothing per track. */
bool readTrackFile (TapeTrack& track, TrackWavFile::Source& source, juce::int16* block,
                    juce::HeapBlock<float>& input, int inputCapacity, const ReadAdvance& advance)
{
    auto& tape = track.getTapeBuffer();
    const auto bufferLength = tape.getNumChannels() > 0 ? tape.getNumSamples() : 0;

    if (bufferLength <= 0)
    {
        track.setRecordedExtent (0);
        return source.kind == TrackWavFile::Source::Kind::none;
    }

    auto* dest = tape.getWritePointer (0);
    int count = 0;
    bool ok = true;

    if (source.kind != TrackWavFile::Source::Kind::none)
    {
        const auto trackRate = track.getSampleRate();
        const auto fileRate = source.sampleRate;

        if (std::abs (fileRate - trackRate) > 1.0)
        {
            // 5-point Lagrange from a fresh state, fed a block at a time: the
            // interpolator keeps its own history, and each call is given no more
            // outputs than the input in hand covers, so the result is the one a
            // single pass over the whole file would give (zeros after its end).
            const auto ratio = fileRate / trackRate;
            count = (int) juce::jmin ((double) bufferLength,
                                      std::floor ((double) source.length * trackRate / fileRate));
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            auto remaining = source.length;
            int available = 0, produced = 0;

            while (ok && produced < count)
            {
                const auto topUp =
                    (int) juce::jmin ((juce::int64) (inputCapacity - available), remaining);

                if (topUp > 0)
                {
                    ok = source.read (input + available, topUp, block) && advance (topUp);
                    available += topUp;
                    remaining -= topUp;
                }

                input[available] = 0.0f; // what the interpolator sees past the file's end

                auto wanted = count - produced;

                if (remaining > 0)
                    wanted = juce::jmin (wanted, (int) std::floor ((available - 2) / ratio));

                const auto used = juce::jmin (
                    available, interpolator.process (ratio, input, dest + produced, wanted,
                                                     juce::jmax (available, 1), 0));
                produced += wanted;
                std::memmove (input, input + used, (size_t) (available - used) * sizeof (float));
                available -= used;
            }
        }
        else
        {
            count = (int) juce::jmin ((juce::int64) bufferLength, source.length);

            for (int done = 0; ok && done < count;)
            {
                const auto n = juce::jmin (ReelFiles::writeChunkSamples, count - done);
                ok = source.read (dest + done, n, block) && advance (n);
                done += n;
            }
        }
    }

    if (! ok)
        count = 0;

    // Only what the file did not fill is cleared, and that by handing its pages
    // back: writing silence over the rest of a long tape would cost many times
    // the read itself. They come back mapped in the background.
    TapePages::zero (dest + count, (size_t) (bufferLength - count));
    TapePages::touchIn (dest + count, (size_t) (bufferLength - count), 0);

    // A track file holds the recorded part and a second of silence after it,
    // or each load and save would add that second to the track again. The
    // recorded part is the file less that second, so a take that ends in
    // silence keeps its length; never shorter than the file's last sound, for
    // a file cut short at the tape's end or written without the second.
    auto lastSound = count;

    while (lastSound > 0 && dest[lastSound - 1] == 0.0f)
        --lastSound;

    const auto tail = (int) std::lround (track.getSampleRate());
    track.setRecordedExtent (juce::jmax (lastSound, count - tail));
    return ok;
}

juce::Result readDefects (ReelFiles::TrackList& tracks, const juce::File& file)
{
    if (! file.existsAsFile())
        return juce::Result::ok();

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return failure (file, "Could not read",
                        in.getStatus().getErrorMessage() + "; the defect maps are empty");

    if (auto r = DefectMapReader::read (tracks, in); r.failed())
        return failure (file, "Read part of", r.getErrorMessage());

    return juce::Result::ok();
}

double slotAttributeDouble (const juce::XmlElement& root, const juce::Identifier& id,
                            double fallback)
{
    return root.hasAttribute (id.toString()) ? root.getDoubleAttribute (id) : fallback;
}

/** A refusal when the machine cannot give the reel's tapes now. A load in
    place frees or reuses every tape of the reel it replaces before it makes a
    new one, so those count as available; a read beside keeps them all. */
juce::Result checkMemory (const ReelFiles::TrackList& tracks, int count, double rate,
                          double seconds, ReelFiles::ReadPlace place)
{
    const auto samplesPerTrack =
        juce::jmax ((double) TapeTrack::minimumTapeSamples, std::floor (rate * seconds));
    const auto needed = samplesPerTrack * sizeof (float) * (double) count;
    double held = 0.0;

    for (const auto& track : tracks)
        if (track != nullptr && place == ReelFiles::ReadPlace::inPlace)
            held += (double) track->getTapeBuffer().getNumSamples()
                    * track->getTapeBuffer().getNumChannels() * sizeof (float);

    const auto free = (double) AvailableMemory::bytes();

    // Tapes live in memory whole; a reel larger than what is free would push
    // the machine into swap or get the process killed half-way through the load.
    if (free >= 0.0 && needed > free + held)
    {
        const auto mb = [] (double bytes)
        { return juce::String ((juce::int64) std::ceil (bytes / (1024.0 * 1024.0))); };
        return juce::Result::fail ("the reel needs " + mb (needed) + " MB for its tracks and "
                                   + mb (free + held) + " MB are free");
    }

    return juce::Result::ok();
}

/** The shape of the engine's state tree, checked before it replaces the
    parameters: the framework's replacement notifies every change in a tree,
    and a tree nested thousands deep takes minutes. The root holds "PARAM"
    elements without children, and the rack. */
juce::Result checkSettingsShape (const juce::XmlElement& root)
{
    if (! root.hasTagName (parametersTag))
        return juce::Result::fail ("not a reel settings file");

    for (auto* child : root.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            if (child->getNumChildElements() > 0)
                return juce::Result::fail ("the parameter "
                                           + child->getStringAttribute ("id").quoted()
                                           + " holds other elements");
        }
        else if (! child->hasTagName (rackStateTag))
            return juce::Result::fail ("an unknown element <" + child->getTagName()
                                       + "> stands among the parameters");
    }

    return juce::Result::ok();
}

/** A tape is hundreds of megabytes read front to back: large pages make
    filling it several times faster. Before it is first touched. */
void adviseHugePages (const juce::AudioBuffer<float>& tape) noexcept
{
    TapePages::preferLargePages (const_cast<float*> (tape.getReadPointer (0)),
                                 (size_t) tape.getNumSamples() * sizeof (float));
}

/** Gives the list `count` tracks prepared for the reel. A tape of the right
    length is kept and refilled in place; any other goes before its replacement
    is made, so a load never holds two reels' buffers at once. The new tapes are
    not cleared here: the read fills them and clears what the file leaves.
    Tracks that could not get their tape are left without one and named in
    `problems`. */
void prepareTracks (ReelFiles::TrackList& tracks, int count, double rate, double seconds,
                    juce::StringArray& problems, const ReelFiles::TrackMaker& makeTrack)
{
    if ((int) tracks.size() > count)
        tracks.resize ((size_t) count);

    const auto wanted = juce::jmax (
        TapeTrack::minimumTapeSamples,
        (int) juce::jmin (std::floor (rate * seconds), (double) std::numeric_limits<int>::max()));
    bool outOfMemory = false;

    for (int i = 0; i < count; ++i)
    {
        try
        {
            if (i == (int) tracks.size())
            {
                if (outOfMemory)
                    break;

                tracks.push_back (makeTrack ? makeTrack (i) : std::make_unique<TapeTrack>());
            }

            auto& tape = tracks[(size_t) i]->getTapeBuffer();

            if (tape.getNumChannels() != 1 || tape.getNumSamples() != wanted)
            {
                if (outOfMemory)
                {
                    tape = juce::AudioBuffer<float>();
                    continue;
                }

                // Nothing kept: the old tape is freed before the new one is made.
                tape.setSize (1, wanted, false, false, false);
                adviseHugePages (tape);
            }

            // The tape has the reel's length now, so this keeps it.
            tracks[(size_t) i]->prepare (rate, seconds);
        }
        catch (const std::bad_alloc&)
        {
            outOfMemory = true;

            if (i < (int) tracks.size())
                tracks[(size_t) i]->getTapeBuffer() = juce::AudioBuffer<float>();
        }
    }

    if (outOfMemory)
        problems.add ("Not enough memory for every track of the reel; tracks without tape "
                      "stay silent");
}

//==============================================================================
// Staged saves

/** The sub-slot folders a reel may hold, as the writer names them. */
const char* const slotFolderNames[] = { "Recovery", "State_1_Auto", "State_2", "State_3",
                                        "State_4" };

/** The file names a slot's files take; a marker or a staging folder may name
    nothing else, so a damaged one cannot move or delete anything but these. */
bool isReelFileName (const juce::String& name)
{
    if (name == ReelFiles::settingsFileName || name == ReelFiles::automationFileName
        || name == ReelFiles::defectsFileName)
        return true;

    if (! name.startsWith ("track_") || ! name.endsWith (".wav"))
        return false;

    const auto number = name.substring (6, name.length() - 4);
    return number.containsOnly ("0123456789") && number.length() <= 2 && number.getIntValue() >= 1
           && number.getIntValue() <= ReelFiles::maximumTracks;
}

/** Writes the folder's entries to the disk, so that renames in it survive a
    power cut as well as a kill. */
void syncFolder (const juce::File& folder)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
#else
    juce::ignoreUnused (folder);
#endif
}

juce::String osReason()
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return juce::String (std::strerror (errno));
#else
    return {};
#endif
}

/** Renames in one step, replacing a file at the target. */
bool renameOver (const juce::File& from, const juce::File& to)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
#else
    return from.replaceFileIn (to);
#endif
}

/** Gives `staged` the content of `existing` without copying where the file
    system can: a second link to the same file. */
juce::Result linkOrCopy (const juce::File& existing, const juce::File& staged)
{
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    if (::link (existing.getFullPathName().toRawUTF8(), staged.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();
#endif

    if (existing.copyFileTo (staged))
        return juce::Result::ok();

    return failure (staged, "Could not copy", "from " + existing.getFullPathName());
}

/** Moves a main save's staged files over the reel's own and removes the
    marker's deletions, then the staging folder. Repeatable: a file already
    moved is no longer staged. The marker stays until everything moved, so a
    kill or a failure here is finished by the next settle. */
juce::Result rollForward (const juce::File& reel, const juce::File& stage)
{
    Failures failures;

    for (const auto& entry :
         juce::RangedDirectoryIterator (stage, false, "*", juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if (isReelFileName (name) && ! renameOver (file, reel.getChildFile (name)))
            failures.add (failure (reel.getChildFile (name), "Could not replace", osReason()));
    }

    juce::StringArray lines;
    stage.getChildFile (ReelFiles::commitMarkerName).readLines (lines);

    for (const auto& line : lines)
    {
        const auto name = line.fromFirstOccurrenceOf ("delete ", false, false).trim();

        if (line.startsWith ("delete ") && isReelFileName (name))
        {
            const auto target = reel.getChildFile (name);

            if (target.existsAsFile() && ! target.deleteFile())
                failures.add (failure (target, "Could not delete", {}));
        }
    }

    if (failures.messages.isEmpty())
    {
        syncFolder (reel);

        if (! stage.deleteRecursively())
            failures.add (failure (stage, "Could not delete", {}));
    }

    return failures.result();
}

/** Puts a staged slot folder in the place of the slot folder in one step
    (an exchange of the two directories); the old copy, now staged, goes. */
juce::Result switchSlotFolder (const juce::File& stage, const juce::File& folder)
{
    const auto reel = folder.getParentDirectory();

    if (! folder.exists())
    {
        if (! renameOver (stage, folder))
            return failure (folder, "Could not replace", osReason());
    }
    else
    {
        auto exchanged = false;
#if JUCE_LINUX && defined(RENAME_EXCHANGE)
        exchanged = ::renameat2 (AT_FDCWD, stage.getFullPathName().toRawUTF8(), AT_FDCWD,
                                 folder.getFullPathName().toRawUTF8(), RENAME_EXCHANGE)
                    == 0;

        if (! exchanged && errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return failure (folder, "Could not replace", osReason());
#endif

        if (! exchanged)
        {
            // No exchange on this file system: the old copy steps aside first,
            // and a kill before the new one is in brings it back (settle).
            const auto aside = reel.getChildFile (ReelFiles::replacedPrefix + folder.getFileName());
            aside.deleteRecursively();

            if (! renameOver (folder, aside))
                return failure (folder, "Could not replace", osReason());

            if (! renameOver (stage, folder))
            {
                const auto reason = osReason();
                renameOver (aside, folder);
                return failure (folder, "Could not replace", reason);
            }

            syncFolder (reel);
            aside.deleteRecursively();
            return juce::Result::ok();
        }
    }

    syncFolder (reel);
    stage.deleteRecursively(); // the old copy, after an exchange
    return juce::Result::ok();
}

bool isUnchanged (const ReelFiles::CopyMemory* memory, const juce::File& folder,
                  const juce::String& name, juce::uint64 stamp)
{
    if (memory == nullptr || stamp == 0 || memory->folder != folder)
        return false;

    const auto known = memory->files.find (name);

    if (known == memory->files.end() || known->second.stamp != stamp)
        return false;

    const auto file = folder.getChildFile (name);
    return file.existsAsFile() && file.getSize() == known->second.bytes
           && file.getLastModificationTime().toMilliseconds() == known->second.modifiedMs;
}

juce::uint64 defectsStamp (const ReelFiles::TrackList& tracks)
{
    auto hash = ContentHash::start;

    for (const auto& track : tracks)
    {
        const auto& channel = track->getChannel();
        const auto count = channel.getCellCount();
        hash = ContentHash::add (hash, (juce::uint64) (juce::int64) count);

        for (int c = 0; c < count; ++c)
        {
            float values[TapeChannel::numBands];

            for (int b = 0; b < TapeChannel::numBands; ++b)
                values[b] = channel.getDefectCell (c).get (b);

            hash = ContentHash::add (hash, values, sizeof (values));
        }
    }

    return hash == 0 ? 1 : hash;
}
} // namespace

juce::Result ReelFiles::settleReelFolder (const juce::File& reel)
{
    if (! reel.isDirectory())
        return juce::Result::ok();

    Failures failures;
    const auto main = reel.getChildFile (mainStagingName);

    if (main.isDirectory())
    {
        if (main.getChildFile (commitMarkerName).existsAsFile())
            failures.add (rollForward (reel, main));
        else if (! main.deleteRecursively())
            failures.add (failure (main, "Could not delete", {}));
    }

    for (const auto* name : slotFolderNames)
    {
        const auto folder = reel.getChildFile (name);
        const auto aside = reel.getChildFile (replacedPrefix + juce::String (name));

        if (aside.isDirectory())
        {
            if (! folder.exists())
                renameOver (aside, folder);
            else
                aside.deleteRecursively();
        }

        if (const auto staged = reel.getChildFile (stagingPrefix + juce::String (name));
            staged.isDirectory() && ! staged.deleteRecursively())
            failures.add (failure (staged, "Could not delete", {}));
    }

    // Copies set aside for deletion hold nothing of the reel: each settle tries
    // again to remove them, and one that will not go blocks nothing.
    for (const auto& aside : reel.findChildFiles (juce::File::findDirectories, false,
                                                  juce::String (deletingPrefix) + "*"))
        aside.deleteRecursively();

    return failures.result();
}

juce::String ReelFiles::trackFileName (int trackNumber)
{
    return "track_" + juce::String (trackNumber) + ".wav";
}

juce::Result ReelFiles::slotFolder (const juce::File& libraryFolder, const juce::String& name,
                                    int slot, juce::File& folder)
{
    juce::File reel;

    if (auto r = ReelName::folderIn (libraryFolder, ReelName::folderNameOf (name), reel);
        r.failed())
        return r;

    switch (slot)
    {
    case -1:
        folder = reel.getChildFile (recoveryFolderName);
        break;
    case 0:
        folder = reel;
        break;
    case 1:
        folder = reel.getChildFile ("State_1_Auto");
        break;
    case 2:
    case 3:
    case 4:
        folder = reel.getChildFile ("State_" + juce::String (slot));
        break;
    default:
        return juce::Result::fail ("There is no save slot " + juce::String (slot));
    }

    return juce::Result::ok();
}

namespace
{
std::atomic<ReelFiles::WriteStartWatcher> writeStartWatcher{ nullptr };
} // namespace

void ReelFiles::setWriteStartWatcher (WriteStartWatcher watcher) noexcept
{
    writeStartWatcher.store (watcher);
}

juce::Result ReelFiles::writeReelFiles (const juce::File& libraryFolder,
                                        const juce::String& folderName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot)
{
    return writeReelFiles (libraryFolder, folderName, tracks, parameters, tapePositionSeconds,
                           zeroOffsetSeconds, sampleRate, rackState, automation, slot,
                           WriteExtras());
}

juce::Result ReelFiles::writeReelFiles (const juce::File& libraryFolder,
                                        const juce::String& folderName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot,
                                        const WriteExtras& extras)
{
    if (auto* watcher = writeStartWatcher.load())
        watcher();

    juce::File folder;

    if (auto r = slotFolder (libraryFolder, folderName, slot, folder); r.failed())
        return r;

    auto left = SaveFailure::Kept::lastSave;
    const auto result =
        writeSlotFiles (folder, folderName, tracks, parameters, tapePositionSeconds,
                        zeroOffsetSeconds, sampleRate, rackState, automation, slot, extras, left);

    if (result.wasOk())
        return result;

    // The writer's messages name the files of its staging folders: the user
    // learns the reel, the disk, the reasons and what was kept instead.
    const auto reelFolder = slot == 0 ? folder : folder.getParentDirectory();
    return juce::Result::fail (
        SaveFailure::describe (ReelName::folderNameOf (folderName), slot, libraryFolder, reelFolder,
                               juce::StringArray::fromLines (result.getErrorMessage()), left));
}

juce::Result ReelFiles::writeSlotFiles (const juce::File& folder, const juce::String& folderName,
                                        const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const AutomationWriter& automation, int slot,
                                        const WriteExtras& extras, SaveFailure::Kept& left)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return juce::Result::fail ("Cannot save a reel at a sample rate of "
                                   + juce::String (sampleRate) + " Hz");

    const auto reelFolder = slot == 0 ? folder : folder.getParentDirectory();

    if (auto r = reelFolder.createDirectory(); r.failed())
        return failure (reelFolder, "Could not create the folder", r.getErrorMessage());

    if (! reelFolder.isDirectory())
        return failure (reelFolder, "Could not create the folder", "a file is in the way");

    // What a killed save left goes first: its slot is then whole again.
    if (auto r = settleReelFolder (reelFolder); r.failed())
        return r;

    if (folder.isDirectory())
        sweepTemporaries (folder);

    const auto background = slot == -1 || slot == 1;
    auto* memory = background ? extras.memory : nullptr;
    Failures failures;

    if (slot == 0)
    {
        const auto pointer =
            reelFolder.getChildFile (ReelName::folderNameOf (folderName) + ".reel");

        if (! pointer.existsAsFile())
            failures.add (writePointerFile (pointer));
    }

    // Everything new goes into the staging folder; the slot changes only in
    // the switch at the end.
    const auto stage = slot == 0 ? reelFolder.getChildFile (mainStagingName)
                                 : reelFolder.getChildFile (stagingPrefix + folder.getFileName());

    if (! stage.deleteRecursively())
        return failure (stage, "Could not delete", "an old staging folder is in the way");

    if (auto r = stage.createDirectory(); r.failed())
        return failure (stage, "Could not create the folder", r.getErrorMessage());

    // Files of the slot that stay as they are: linked into a staged slot
    // folder; the reel folder's own stay in place.
    std::map<juce::String, juce::uint64> kept, written;
    const auto keep = [&] (const juce::String& name, juce::uint64 stamp)
    {
        kept[name] = stamp;

        if (slot != 0 && folder.getChildFile (name).existsAsFile())
            failures.add (linkOrCopy (folder.getChildFile (name), stage.getChildFile (name)));
    };

    {
        auto state = parameters.copyState(); // flushes the parameters into the tree under its lock
        std::unique_ptr<juce::XmlElement> xml (state.createXml());

        if (xml == nullptr)
            xml = std::make_unique<juce::XmlElement> (parametersTag);

        xml->deleteAllChildElementsWithTagName (rackStateTag);

        for (const auto& property : extras.settingsProperties)
            xml->setAttribute (property.name, property.value.toString());

        const auto* first = tracks.empty() ? nullptr : tracks.front().get();
        const auto reelLength = first != nullptr
                                    ? first->getTapeBuffer().getNumSamples() / sampleRate
                                    : defaultReelSeconds;

        xml->setAttribute (tapePositionId, finiteOrZero (tapePositionSeconds));
        xml->setAttribute (zeroOffsetId, finiteOrZero (zeroOffsetSeconds));
        xml->setAttribute (sampleRateId, sampleRate);
        xml->setAttribute (numTracksId, (int) tracks.size());
        xml->setAttribute (reelLengthId, reelLength);

        if (rackState != nullptr)
            xml->addChildElement (new juce::XmlElement (*rackState));

        failures.add (writeXml (*xml, stage.getChildFile (settingsFileName)));
    }

    juce::StringArray deletions;

    if (automation == nullptr)
        deletions.add (automationFileName);
    else if (isUnchanged (memory, folder, automationFileName, extras.automationStamp))
        keep (automationFileName, extras.automationStamp);
    else if (auto r = SafeFileWrite::write (stage.getChildFile (automationFileName), automation);
             r.failed())
        failures.add (r);
    else
        written[automationFileName] = extras.automationStamp;

    const auto pause = ! juce::MessageManager::existsAndIsCurrentThread();
    const auto userState = slot >= 2;
    std::vector<size_t> toWrite;
    std::vector<juce::uint64> stamps (tracks.size());

    // Background copies rewrite only what changed since the last save, and
    // not even that when they wrote the same audio there last time. The
    // auto-save copy is never cleared by a save, so a clean track goes there
    // too unless it is known to be the same.
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto name = trackFileName ((int) i + 1);
        stamps[i] = tracks[i]->getChangeStamp(); // before the copy: a later change shows
        const auto unchanged = isUnchanged (memory, folder, name, stamps[i]);
        const auto wanted = tracks[i]->isDirty() || userState || (slot == 1 && ! unchanged)
                            || ! folder.getChildFile (name).existsAsFile();

        if (wanted && ! unchanged)
            toWrite.push_back (i);
        else
            keep (name, stamps[i]);
    }

    // A save the user waits for (audio is suspended around slots 0 and 2 to 4)
    // spreads its tracks over a few threads, so that converting, handing pages
    // to the kernel, the flushes and the removal of the old files overlap.
    // Background copies keep to this thread and leave the cores to the audio.
    const auto workers =
        background
            ? 1
            : juce::jlimit (1, maximumTrackThreads,
                            juce::jmin ((int) toWrite.size(), juce::SystemStats::getNumCpus()));
    std::vector<std::vector<juce::int16>> blocks (
        (size_t) workers, std::vector<juce::int16> ((size_t) TrackWavFile::blockSamples));
    std::vector<juce::Result> results (toWrite.size(), juce::Result::ok());
    std::atomic<size_t> next{ 0 };

    runOnThreads (workers,
                  [&] (int worker)
                  {
                      for (auto k = next++; k < toWrite.size(); k = next++)
                      {
                          const auto i = toWrite[k];
                          results[k] = writeTrackFile (
                              *tracks[i], stage.getChildFile (trackFileName ((int) i + 1)),
                              sampleRate, pause, blocks[(size_t) worker].data());
                      }
                  });

    for (size_t k = 0; k < toWrite.size(); ++k)
    {
        failures.add (results[k]);
        written[trackFileName ((int) toWrite[k] + 1)] = stamps[toWrite[k]];
    }

    // The maps change with wear and brushes: a background copy compares them.
    const auto defects = memory != nullptr ? defectsStamp (tracks) : 0;

    if (isUnchanged (memory, folder, defectsFileName, defects))
    {
        keep (defectsFileName, defects);
    }
    else
    {
        failures.add (writeDefects (tracks, stage));
        written[defectsFileName] = defects;
    }

    // A slot is replaced whole or not at all.
    if (! failures.messages.isEmpty())
    {
        stage.deleteRecursively();
        return failures.result();
    }

    syncFolder (stage);

    if (slot == 0)
    {
        // From the marker on, the save is made: the next settle finishes it
        // whatever happens to this process.
        auto marker = SafeFileWrite::write (stage.getChildFile (commitMarkerName),
                                            [&deletions] (juce::OutputStream& out)
                                            {
                                                for (const auto& name : deletions)
                                                    out << "delete " << name << "\n";
                                            });

        if (marker.failed())
        {
            stage.deleteRecursively();
            return marker;
        }

        syncFolder (stage);

        if (auto r = rollForward (reelFolder, stage); r.failed())
        {
            left = SaveFailure::Kept::finishedLater;
            return r;
        }
    }
    else if (auto r = switchSlotFolder (stage, folder); r.failed())
    {
        stage.deleteRecursively();
        return r;
    }

    if (memory != nullptr)
    {
        memory->folder = folder;
        memory->files.clear();

        for (const auto* files : { &kept, &written })
            for (const auto& [name, stamp] : *files)
                if (const auto file = folder.getChildFile (name); file.existsAsFile())
                    memory->files[name] = { stamp, file.getSize(),
                                            file.getLastModificationTime().toMilliseconds() };
    }

    return juce::Result::ok();
}

juce::Result ReelFiles::checkReelFiles (const juce::File& libraryFolder,
                                        const juce::String& reelName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double deviceRate, int slot, ReadPlace place,
                                        PendingRead& pending)
{
    juce::File folder;

    if (auto r = slotFolder (libraryFolder, reelName, slot, folder); r.failed())
        return r;

    // A save that a kill interrupted is finished or undone before anything is read.
    if (auto r = settleReelFolder (slot == 0 ? folder : folder.getParentDirectory()); r.failed())
        return r;

    if (! folder.isDirectory())
        return failure (folder, "There is no reel folder", {});

    // Temporaries of a killed save are no part of the reel, so they go even
    // when the read is refused below: they would otherwise stay until a save.
    sweepTemporaries (folder);

    // First the whole reel is checked and every track file opened, with nothing
    // changed: a refusal leaves the reel that was loaded as it was.
    const auto hasDevice = std::isfinite (deviceRate) && deviceRate > 0.0;
    const auto settingsFile = folder.getChildFile (settingsFileName);
    std::unique_ptr<juce::XmlElement> root;
    int numTracks = defaultTrackCount;
    double rate = hasDevice ? deviceRate : defaultSampleRate;
    double seconds = defaultReelSeconds;
    auto memoryFile = folder;

    if (settingsFile.exists())
    {
        if (auto r = XmlReadGate::read (settingsFile, XmlReadGate::reelSettings, root); r.failed())
            return r;

        if (auto r = checkSettingsShape (*root); r.failed())
            return failure (settingsFile, "Could not read", r.getErrorMessage());

        const auto reelLength = slotAttributeDouble (*root, reelLengthId, defaultReelSeconds);
        const auto fileRate = slotAttributeDouble (*root, sampleRateId, defaultSampleRate);
        const auto count = slotAttributeDouble (*root, numTracksId, defaultTrackCount);

        if (! (count >= 1.0 && count <= maximumTracks && count == std::floor (count)))
            return failure (settingsFile, "Refused",
                            "the track count " + root->getStringAttribute (numTracksId)
                                + " is not between 1 and " + juce::String (maximumTracks));

        if (! (reelLength > 0.0 && reelLength <= maximumReelSeconds))
            return failure (settingsFile, "Refused",
                            "the reel length " + root->getStringAttribute (reelLengthId)
                                + " s is not above 0 and at most 3600 s");

        if (! (fileRate >= minimumSampleRate && fileRate <= maximumSampleRate))
            return failure (settingsFile, "Refused",
                            "the sample rate " + root->getStringAttribute (sampleRateId)
                                + " Hz is not between 8000 and 192000 Hz");

        numTracks = (int) count;
        seconds = reelLength;
        rate = hasDevice && std::abs (deviceRate - fileRate) > 1.0 ? deviceRate : fileRate;
        memoryFile = settingsFile;
    }
    else
    {
        // The length the default TAPE_LENGTH names, as the parameters are about to be.
        if (auto* p = parameters.getParameter ("TAPE_LENGTH"))
            seconds = tapeLengthChoiceSeconds[juce::jlimit (
                0, 5, (int) p->convertFrom0to1 (p->getDefaultValue()))];
    }

    // Beside the loaded reel only when both fit; else the reel is replaced in place.
    if (place == ReadPlace::beside
        && checkMemory (tracks, numTracks, rate, seconds, ReadPlace::beside).failed())
        place = ReadPlace::inPlace;

    if (auto r = checkMemory (tracks, numTracks, rate, seconds, place); r.failed())
        return failure (memoryFile, "Not Enough Memory", r.getErrorMessage());

    pending.place = place;
    pending.libraryFolder = libraryFolder;
    pending.folder = folder;
    pending.reelName = reelName;
    pending.slot = slot;
    pending.root = std::move (root);
    pending.numTracks = numTracks;
    pending.rate = rate;
    pending.seconds = seconds;
    pending.sources.clear();
    pending.sources.resize ((size_t) numTracks);
    pending.tracks.clear();
    pending.problems.clear();
    pending.readDone = false;

    for (int i = 0; i < numTracks; ++i)
        pending.sources[(size_t) i].open (folder.getChildFile (trackFileName (i + 1)));

    // A saved slot holds every track file (a save writes each missing one);
    // only a new reel's folder has none at all.
    pending.missing.assign ((size_t) numTracks, 0);
    pending.saved = folder.getChildFile (defectsFileName).existsAsFile();

    for (int i = 0; i < numTracks; ++i)
    {
        pending.missing[(size_t) i] = ! folder.getChildFile (trackFileName (i + 1)).existsAsFile();
        pending.saved = pending.saved || ! pending.missing[(size_t) i];
    }

    return juce::Result::ok();
}

bool ReelFiles::readReelTracks (PendingRead& pending, const ReadProgress& progress)
{
    return readReelTracks (pending, pending.tracks, {}, progress);
}

bool ReelFiles::readReelTracks (PendingRead& pending, TrackList& tracks,
                                const TrackMaker& makeTrack, const ReadProgress& progress)
{
    // The pass that maps the tapes' silent parts in starts once the read is
    // done: it would hold up every new tape's allocation and take the cores
    // the read needs.
    const TapePages::PassHold holdPagePass;
    const auto numTracks = pending.numTracks;
    auto& sources = pending.sources;

    // Tracks are read on a few threads, so that the new tapes' first touches
    // and the conversion overlap; each thread has its own blocks.
    const auto workers = juce::jlimit (1, maximumTrackThreads,
                                       juce::jmin (numTracks, juce::SystemStats::getNumCpus()));
    std::vector<juce::HeapBlock<juce::int16>> blocks ((size_t) workers);
    // Room for a block of input plus the zero the resampler may read past it.
    constexpr int inputCapacity = TrackWavFile::blockSamples;
    static_assert (inputCapacity > maximumSampleRate / minimumSampleRate + 3,
                   "a block must cover at least one output at the largest ratio");
    std::vector<juce::HeapBlock<float>> inputs ((size_t) workers);

    for (int w = 0; w < workers; ++w)
    {
        blocks[(size_t) w].malloc (TrackWavFile::blockSamples);
        inputs[(size_t) w].malloc (inputCapacity + 1);
    }

    pending.problems.clear();
    prepareTracks (tracks, numTracks, pending.rate, pending.seconds, pending.problems, makeTrack);

    for (auto& track : tracks)
        track->getChannel().clearDefects();

    juce::int64 totalSamples = 0;

    for (size_t i = 0; i < tracks.size() && i < sources.size(); ++i)
        totalSamples += juce::jmax ((juce::int64) 0, sources[i].length);

    std::atomic<juce::int64> samplesRead{ 0 };
    std::atomic<bool> stopped{ false };
    std::mutex progressLock;
    const ReadAdvance advance = [&] (juce::int64 samples)
    {
        if (progress.report == nullptr && progress.shouldStop == nullptr)
        {
            samplesRead += samples;
            return true;
        }

        // Counted under the lock, so that the reports come in order and the last is the whole.
        const std::lock_guard<std::mutex> one (progressLock);
        const auto done = samplesRead += samples;

        if (progress.report != nullptr && totalSamples > 0)
            progress.report (juce::jmin (1.0, (double) done / (double) totalSamples));

        if (progress.shouldStop != nullptr && progress.shouldStop())
            stopped = true;

        return ! stopped;
    };

    std::vector<char> readWhole (tracks.size(), 0);
    std::vector<juce::int64> nonFinite (tracks.size(), 0);
    std::vector<juce::String> unreadable (tracks.size());
    std::atomic<size_t> next{ 0 };

    runOnThreads (workers,
                  [&] (int worker)
                  {
                      for (auto i = next++; i < tracks.size() && ! stopped; i = next++)
                      {
                          readWhole[i] =
                              readTrackFile (*tracks[i], sources[i], blocks[(size_t) worker].get(),
                                             inputs[(size_t) worker], inputCapacity, advance);
                          nonFinite[i] = sources[i].nonFiniteSamples;
                          unreadable[i] = sources[i].problem;
                          sources[i] = {}; // closes the file
                      }
                  });

    if (stopped)
        return false;

    const auto& folder = pending.folder;

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto file = folder.getChildFile (trackFileName ((int) i + 1));

        if (pending.saved && i < pending.missing.size() && pending.missing[i])
            pending.problems.add (
                failure (file, "Could not read", "the file is missing; the track stays silent")
                    .getErrorMessage());
        else if (! readWhole[i] || unreadable[i].isNotEmpty())
            pending.problems.add (
                failure (file, "Could not read",
                         (unreadable[i].isNotEmpty() ? unreadable[i] + "; " : juce::String())
                             + "the track stays silent")
                    .getErrorMessage());
        else if (nonFinite[i] > 0)
            pending.problems.add (failure (file, "Repaired",
                                           juce::String (nonFinite[i])
                                               + " samples that were not numbers became silence")
                                      .getErrorMessage());
    }

    if (auto r = readDefects (tracks, folder.getChildFile (defectsFileName)); r.failed())
        pending.problems.add (r.getErrorMessage());

    pending.readDone = true;
    return true;
}

void ReelFiles::applyReelFiles (PendingRead& pending, TrackList& tracks,
                                juce::AudioProcessorValueTreeState& parameters,
                                ReadResults& results, const TrackMaker& makeTrack)
{
    // From here on the engine's reel is being replaced.
    results.recoveryCopyProblem.clear();

    if (const auto* root = pending.root.get())
    {
        parameters.replaceState (juce::ValueTree::fromXml (*root));
        results.tapePositionSeconds = finiteOrZero (root->getDoubleAttribute (tapePositionId));
        results.zeroOffsetSeconds = finiteOrZero (root->getDoubleAttribute (zeroOffsetId));
        results.sampleRate = slotAttributeDouble (*root, sampleRateId, 0.0);

        if (auto* rack = root->getChildByName (rackStateTag))
            results.rackState = std::make_unique<juce::XmlElement> (*rack);
    }
    else
    {
        for (auto* p : parameters.processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());

        results.tapePositionSeconds = 0.0;
        results.zeroOffsetSeconds = 0.0;
        results.sampleRate = 0.0;
        results.rackState.reset();
    }

    if (const auto automationFile = pending.folder.getChildFile (automationFileName);
        automationFile.existsAsFile())
        results.automationFile = automationFile;
    else
        results.automationFile = juce::File();

    // In place the tracks are read now, after the settings, as they always were.
    if (pending.place == ReadPlace::inPlace && ! pending.readDone)
        readReelTracks (pending, tracks, makeTrack, {});

    jassert (pending.readDone); // a stopped read has incomplete tracks
    results.problems = pending.problems;

    if (pending.place == ReadPlace::beside)
    {
        // The read tapes move into the list's tracks, which sit where the
        // engine runs them; the loaded reel's tapes go with the pending read.
        auto& read = pending.tracks;

        if (tracks.size() > read.size())
            tracks.resize (read.size());

        for (size_t i = 0; i < read.size(); ++i)
        {
            if (i == tracks.size())
                tracks.push_back (makeTrack ? makeTrack ((int) i) : std::make_unique<TapeTrack>());

            auto& track = *tracks[i];
            auto& from = *read[i];
            track.swapTapeWith (from);

            // A tape of the reel's length, so preparing keeps it; a track that
            // got no tape stays without one, as a read in place leaves it.
            if (track.getTapeBuffer().getNumSamples() > 0)
                track.prepare (pending.rate, pending.seconds);

            auto& channel = track.getChannel();
            const auto& map = from.getChannel();
            const auto cells = juce::jmin (channel.getCellCount(), map.getCellCount());

            for (int c = 0; c < cells; ++c)
                for (int b = 0; b < TapeChannel::numBands; ++b)
                    channel.getDefectCell (c).set (b, map.getDefectCell (c).get (b));
        }
    }

    // The map read is the reel's; the next age check must not reseed it.
    const auto* age = pending.root != nullptr ? parameters.getRawParameterValue ("AGE") : nullptr;

    for (auto& track : tracks)
    {
        if (age != nullptr)
            track->getChannel().setAppliedAge (age->load());

        track->setDirty (true);
    }

    // Loading the reel's own files discards its recovery copy, unless they did
    // not load whole: then the copy may be what is left of those tracks. The
    // reel is replaced by now, so a copy that will not go is told, not a failure.
    if (pending.slot == 0 && results.problems.isEmpty())
        if (auto r = deleteReelRecoveryFolder (pending.libraryFolder, pending.reelName); r.failed())
            results.recoveryCopyProblem = r.getErrorMessage();
}

juce::Result ReelFiles::readReelFiles (const juce::File& libraryFolder,
                                       const juce::String& reelName, TrackList& tracks,
                                       juce::AudioProcessorValueTreeState& parameters,
                                       double deviceRate, int slot, ReadResults& results,
                                       const TrackMaker& makeTrack)
{
    PendingRead pending;

    if (auto r = checkReelFiles (libraryFolder, reelName, tracks, parameters, deviceRate, slot,
                                 ReadPlace::inPlace, pending);
        r.failed())
        return r;

    applyReelFiles (pending, tracks, parameters, results, makeTrack);
    return juce::Result::ok();
}

juce::Result ReelFiles::createReelFolder (const juce::File& libraryFolder, const juce::String& name,
                                          double lengthSeconds, double sampleRate, int numTracks)
{
    juce::File folder;

    if (auto r = slotFolder (libraryFolder, name, 0, folder); r.failed())
        return r;

    if (folder.exists())
        return juce::Result::ok();

    if (auto r = folder.createDirectory(); r.failed())
        return failure (folder, "Could not create the folder", r.getErrorMessage());

    Failures failures;
    failures.add (writePointerFile (folder.getChildFile (folder.getFileName() + ".reel")));

    juce::XmlElement xml (parametersTag);
    xml.setAttribute (reelLengthId, lengthSeconds);
    xml.setAttribute (numTracksId, numTracks);
    xml.setAttribute (sampleRateId, sampleRate);
    xml.setAttribute (tapePositionId, 0);
    auto* legacy = xml.createNewChildElement ("PARAM");
    legacy->setAttribute ("id", "LEGACY_MATH");
    legacy->setAttribute ("value", 0);

    failures.add (writeXml (xml, folder.getChildFile (settingsFileName)));
    return failures.result();
}

juce::Result ReelFiles::deleteReelFolder (const juce::File& libraryFolder, const juce::String& name)
{
    juce::File folder;

    if (auto r = ReelName::folderIn (libraryFolder, name, folder); r.failed())
        return r;

    if (folder.isDirectory() && ! folder.deleteRecursively())
        return failure (folder, "Could not delete", {});

    return juce::Result::ok();
}

juce::Result ReelFiles::deleteReelRecoveryFolder (const juce::File& libraryFolder,
                                                  const juce::String& name)
{
    juce::File folder;

    if (auto r = slotFolder (libraryFolder, name, -1, folder); r.failed())
        return r;

    // Whatever a killed save left must not bring the copy back afterwards.
    const auto reel = folder.getParentDirectory();

    if (auto r = settleReelFolder (reel); r.failed())
        return r;

    if (! folder.exists())
        return juce::Result::ok();

    // Out of the way in one step, so that no half-deleted copy is ever offered,
    // under a name no leftover that would not go holds.
    const auto doomed =
        reel.getNonexistentChildFile (deletingPrefix + folder.getFileName(), {}, false);

    if (! renameOver (folder, doomed))
        return failure (folder, "Could not delete", {});

    // Set aside, the copy is gone for the user; what will not go now goes at a
    // later settle.
    doomed.deleteRecursively();

    // The copy never was part of the reel: the folder keeps the date of its
    // last save, so a discarded session does not move the reel up "Recent".
    if (const auto settings = reel.getChildFile (settingsFileName); settings.existsAsFile())
        reel.setLastModificationTime (settings.getLastModificationTime());

    return juce::Result::ok();
}

bool ReelFiles::hasNewerRecovery (const juce::File& libraryFolder, const juce::String& name)
{
    juce::File reel, recovery;

    if (slotFolder (libraryFolder, name, 0, reel).failed()
        || slotFolder (libraryFolder, name, -1, recovery).failed())
        return false;

    const auto r = recovery.getChildFile (settingsFileName);
    const auto s = reel.getChildFile (settingsFileName);

    if (! r.exists())
        return false;

    if (! s.exists())
        return true;

    return s.getLastModificationTime().toMilliseconds()
           < r.getLastModificationTime().toMilliseconds();
}

bool ReelFiles::reelSlotExists (const juce::File& libraryFolder, const juce::String& name, int slot)
{
    juce::File folder;

    if (slot < 1 || slot > 4 || slotFolder (libraryFolder, name, slot, folder).failed())
        return false;

    return folder.getChildFile (settingsFileName).exists();
}

double ReelFiles::readReelSampleRate (const juce::File& libraryFolder, const juce::String& name)
{
    juce::File folder;

    if (slotFolder (libraryFolder, name, 0, folder).failed())
        return 0.0;

    std::unique_ptr<juce::XmlElement> root;

    if (XmlReadGate::read (folder.getChildFile (settingsFileName), XmlReadGate::reelSettings, root)
            .failed()
        || ! root->hasAttribute (sampleRateId.toString()))
        return 0.0;

    const auto rate = root->getDoubleAttribute (sampleRateId);
    return rate >= minimumSampleRate && rate <= maximumSampleRate ? rate : 0.0;
}
