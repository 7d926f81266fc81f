#include "ReelFiles.h"

#include "ReelName.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
// The reel's attributes on the root of settings.xml; stored on disk, never rename.
const juce::Identifier tapePositionId ("tapePosition"), zeroOffsetId ("zeroOffset"),
    sampleRateId ("sampleRate"), numTracksId ("numTracks"), reelLengthId ("reelLength");
constexpr const char* rackStateTag = "RACK_STATE";
constexpr const char* parametersTag = "PARAMETERS";

constexpr int streamBufferBytes = 16384;
constexpr double defaultReelSeconds = 600.0, defaultSampleRate = 44100.0;
constexpr int defaultTrackCount = 8;
constexpr double tapeLengthChoices[] = { 300.0, 600.0, 1200.0, 1800.0, 2700.0, 3600.0 };
constexpr int bytesPerCell = TapeChannel::numBands * (int) sizeof (float);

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

/** Writes `target` through a temporary file beside it, which replaces the
    target only once written and flushed without error; otherwise the old
    file stays and the temporary one goes. */
juce::Result writeThroughTemporary (const juce::File& target,
                                    const std::function<void (juce::OutputStream&)>& write)
{
    juce::TemporaryFile temp (target);
    {
        juce::FileOutputStream out (temp.getFile(), streamBufferBytes);

        if (! out.openedOk())
            return failure (target, "Could not write", out.getStatus().getErrorMessage());

        write (out);
        out.flush();

        if (out.getStatus().failed())
            return failure (target, "Could not write", out.getStatus().getErrorMessage());
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return failure (target, "Could not replace",
                        "the temporary file could not be moved over it");

    return juce::Result::ok();
}

juce::Result writeXml (const juce::XmlElement& xml, const juce::File& target)
{
    // The framework's standard text format: declaration, 60-column wrap, CR LF.
    return writeThroughTemporary (target, [&xml] (juce::OutputStream& out)
                                  { xml.writeTo (out, juce::XmlElement::TextFormat()); });
}

juce::Result writePointerFile (const juce::File& target)
{
    return writeThroughTemporary (
        target, [] (juce::OutputStream& out)
        { out.write (ReelFiles::pointerText, strlen (ReelFiles::pointerText)); });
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
                             bool pauseBetweenChunks)
{
    const auto& tape = track.getTapeBuffer();
    const auto bufferLength = (juce::int64) tape.getNumSamples();
    const auto wanted =
        juce::jmax ((juce::int64) ReelFiles::minimumTrackFileSamples,
                    (juce::int64) track.getRecordedExtent() + (juce::int64) sampleRate);
    const auto n = juce::jmin (bufferLength, wanted);

    const auto temp = target.getSiblingFile (target.getFileName() + ".tmp");

    if (auto r = clearTemporary (temp); r.failed())
        return r;

    auto stream = std::make_unique<juce::FileOutputStream> (temp, streamBufferBytes);

    if (! stream->openedOk())
        return failure (temp, "Could not write", stream->getStatus().getErrorMessage());

    auto* file = stream.get();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, 1, 16, {}, 0));

    if (writer == nullptr)
    {
        stream.reset();
        temp.deleteFile();
        return failure (target, "Could not make a WAV writer for", {});
    }

    stream.release(); // the writer owns it now

    bool ok = tape.getNumChannels() > 0 || n == 0;
    const float* samples = tape.getNumChannels() > 0 ? tape.getReadPointer (0) : nullptr;

    // Each chunk is copied out first: the audio thread may go on recording
    // into a background copy's buffer, and the file gets one snapshot of it.
    juce::HeapBlock<float> copy ((size_t) juce::jmin ((juce::int64) ReelFiles::writeChunkSamples,
                                                      juce::jmax ((juce::int64) 1, n)));

    for (juce::int64 start = 0; ok && start < n; start += ReelFiles::writeChunkSamples)
    {
        const auto count = (int) juce::jmin ((juce::int64) ReelFiles::writeChunkSamples, n - start);
        std::memcpy (copy.get(), samples + start, (size_t) count * sizeof (float));
        const float* chunk = copy.get();
        ok = writer->writeFromFloatArrays (&chunk, 1, count);

        // A long background save leaves time to the other threads.
        if (pauseBetweenChunks)
            juce::Thread::sleep (1);
    }

    // Completes the header, then checks the stream before it goes with the writer.
    ok = writer->flush() && ok;
    const auto status = file->getStatus();
    writer.reset();

    if (! ok || status.failed())
    {
        temp.deleteFile();
        return failure (target, "Could not write",
                        status.failed() ? status.getErrorMessage() : juce::String ("write failed"));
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
        juce::FileOutputStream out (temp, streamBufferBytes);

        if (! out.openedOk())
            return failure (temp, "Could not write", out.getStatus().getErrorMessage());

        {
            // Window bits 0: a zlib stream (RFC 1950), not gzip.
            juce::GZIPCompressorOutputStream zlib (out, -1, 0);
            juce::HeapBlock<float> cell (TapeChannel::numBands);

            for (const auto& track : tracks)
            {
                const auto& channel = track->getChannel();
                const auto count = channel.getCellCount();
                zlib.writeInt (count); // little-endian

                for (int c = 0; c < count; ++c)
                {
                    const auto& source = channel.getDefectCell (c);

                    for (int b = 0; b < TapeChannel::numBands; ++b)
                        cell[b] = source.get (b);

                    for (int b = 0; b < TapeChannel::numBands; ++b)
                        zlib.writeFloat (cell[b]); // little-endian
                }
            }

            zlib.flush(); // finishes the compressed stream
        }

        out.flush();
        status = out.getStatus();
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

/** Reads one track file into the prepared track; silence and extent 0 when it
    cannot be read. */
void readTrackFile (TapeTrack& track, const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));

    if (reader == nullptr || reader->numChannels < 1 || reader->lengthInSamples <= 0)
        return;

    auto& tape = track.getTapeBuffer();
    const auto bufferLength = tape.getNumSamples();
    auto* dest = tape.getWritePointer (0);

    auto fileRate = reader->sampleRate;

    if (! std::isfinite (fileRate) || fileRate <= 0.0)
        fileRate = defaultSampleRate;

    const auto trackRate = track.getSampleRate();
    const auto fileLength = reader->lengthInSamples;

    if (std::abs (fileRate - trackRate) > 1.0)
    {
        const auto ratio = fileRate / trackRate;
        const auto count = (int) juce::jmin (
            (double) bufferLength, std::floor ((double) fileLength * trackRate / fileRate));

        if (count <= 0)
            return;

        // Only as much of the file as the interpolator can reach; a header that
        // claims more than that allocates nothing for it.
        const auto inputNeeded =
            (int) juce::jmin ((double) fileLength, std::ceil ((double) count * ratio) + 8.0);
        juce::AudioBuffer<float> input (1, inputNeeded);
        input.clear();
        auto* in = input.getWritePointer (0);

        if (! reader->read (&in, 1, 0, inputNeeded))
            return;

        juce::LagrangeInterpolator interpolator;
        interpolator.reset();
        interpolator.process (ratio, input.getReadPointer (0), dest, count, inputNeeded, 0);
        track.setRecordedExtent (count);
    }
    else
    {
        const auto count = (int) juce::jmin ((juce::int64) bufferLength, fileLength);

        if (! reader->read (&dest, 1, 0, count))
        {
            tape.clear();
            return;
        }

        track.setRecordedExtent (count);
    }
}

void readDefects (ReelFiles::TrackList& tracks, const juce::File& file)
{
    if (! file.existsAsFile())
        return;

    juce::GZIPDecompressorInputStream zlib (new juce::FileInputStream (file), true,
                                            juce::GZIPDecompressorInputStream::zlibFormat);
    juce::HeapBlock<char> bytes (bytesPerCell);

    for (auto& track : tracks)
    {
        if (zlib.isExhausted())
            break;

        char header[4];
        const auto got = zlib.read (header, 4);
        const auto n = got == 4 ? (int) juce::ByteOrder::littleEndianInt (header) : 0;

        auto& channel = track->getChannel();
        const auto cells = channel.getCellCount();

        if (n < 1 || cells <= 0)
        {
            channel.clearDefects();
            continue;
        }

        const auto toRead = juce::jmin (n, cells);
        int c = 0;

        for (; c < toRead; ++c)
        {
            if (zlib.read (bytes.getData(), bytesPerCell) != bytesPerCell)
                break;

            auto& cell = channel.getDefectCell (c);

            for (int b = 0; b < TapeChannel::numBands; ++b)
            {
                const auto v = juce::ByteOrder::littleEndianInt (bytes.getData() + 4 * b);
                float value;
                memcpy (&value, &v, sizeof (value));
                // A damaged map must not feed NaN into the play head.
                cell.set (b, std::isfinite (value) ? value : 0.0f);
            }
        }

        if (c < toRead)
            break; // the stream ran dry; the rest stays zeroed

        if (n > cells)
            zlib.skipNextBytes ((juce::int64) (n - cells) * bytesPerCell);
    }
}

double slotAttributeDouble (const juce::XmlElement& root, const juce::Identifier& id,
                            double fallback)
{
    return root.hasAttribute (id.toString()) ? root.getDoubleAttribute (id) : fallback;
}

double finiteOrZero (double x)
{
    return std::isfinite (x) ? x : 0.0;
}

/** New tracks for a reel, or a failure when they cannot be had. The caller's
    tracks stay untouched until these are all in place. */
juce::Result makeTracks (int count, double rate, double seconds, ReelFiles::TrackList& made)
{
    const auto samplesPerTrack =
        juce::jmax ((double) TapeTrack::minimumTapeSamples, std::floor (rate * seconds));
    const auto bytes = samplesPerTrack * sizeof (float) * (double) count;
    const auto available = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;

    // Tapes live in memory whole; a reel larger than the machine would only
    // push it into swap or get the process killed half-way through the load.
    if (available > 0.0 && bytes > available)
        return juce::Result::fail (
            "The reel needs " + juce::String ((juce::int64) (bytes / (1024.0 * 1024.0)))
            + " MB for its tracks, more than this computer's "
            + juce::String ((juce::int64) (available / (1024.0 * 1024.0))) + " MB");

    try
    {
        made.clear();
        made.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
        {
            made.push_back (std::make_unique<TapeTrack>());
            made.back()->prepare (rate, seconds);
        }
    }
    catch (const std::bad_alloc&)
    {
        made.clear();
        return juce::Result::fail ("Not enough memory for the reel's " + juce::String (count)
                                   + " tracks");
    }

    return juce::Result::ok();
}
} // namespace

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

juce::Result ReelFiles::writeReelFiles (const juce::File& libraryFolder,
                                        const juce::String& folderName, const TrackList& tracks,
                                        juce::AudioProcessorValueTreeState& parameters,
                                        double tapePositionSeconds, double zeroOffsetSeconds,
                                        double sampleRate, const juce::XmlElement* rackState,
                                        const juce::XmlElement* automation, int slot)
{
    juce::File folder;

    if (auto r = slotFolder (libraryFolder, folderName, slot, folder); r.failed())
        return r;

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return juce::Result::fail ("Cannot save a reel at a sample rate of "
                                   + juce::String (sampleRate) + " Hz");

    const auto reelFolder = slot == 0 ? folder : folder.getParentDirectory();

    for (const auto& f : { reelFolder, folder })
    {
        if (auto r = f.createDirectory(); r.failed())
            return failure (f, "Could not create the folder", r.getErrorMessage());

        if (! f.isDirectory())
            return failure (f, "Could not create the folder", "a file is in the way");
    }

    Failures failures;

    if (slot == 0)
    {
        const auto pointer =
            reelFolder.getChildFile (ReelName::folderNameOf (folderName) + ".reel");

        if (! pointer.existsAsFile())
            failures.add (writePointerFile (pointer));
    }

    {
        auto state = parameters.copyState(); // flushes the parameters into the tree under its lock
        std::unique_ptr<juce::XmlElement> xml (state.createXml());

        if (xml == nullptr)
            xml = std::make_unique<juce::XmlElement> (parametersTag);

        xml->deleteAllChildElementsWithTagName (rackStateTag);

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

        failures.add (writeXml (*xml, folder.getChildFile (settingsFileName)));
    }

    const auto automationFile = folder.getChildFile (automationFileName);

    if (automation != nullptr)
        failures.add (writeXml (*automation, automationFile));
    else if (automationFile.exists() && ! automationFile.deleteFile())
        failures.add (failure (automationFile, "Could not delete", {}));

    const auto pause = ! juce::MessageManager::existsAndIsCurrentThread();
    const auto userState = slot >= 2;

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const auto target = folder.getChildFile (trackFileName ((int) i + 1));
        const auto& track = *tracks[i];

        // Background copies rewrite only what changed since the last save.
        if (track.isDirty() || ! target.existsAsFile() || userState)
            failures.add (writeTrackFile (track, target, sampleRate, pause));
    }

    failures.add (writeDefects (tracks, folder));
    return failures.result();
}

juce::Result ReelFiles::readReelFiles (const juce::File& libraryFolder,
                                       const juce::String& reelName, TrackList& tracks,
                                       juce::AudioProcessorValueTreeState& parameters,
                                       double deviceRate, int slot, ReadResults& results)
{
    juce::File folder;

    if (auto r = slotFolder (libraryFolder, reelName, slot, folder); r.failed())
        return r;

    if (! folder.isDirectory())
        return failure (folder, "There is no reel folder", {});

    const auto hasDevice = std::isfinite (deviceRate) && deviceRate > 0.0;
    const auto settingsFile = folder.getChildFile (settingsFileName);
    std::unique_ptr<juce::XmlElement> root;
    TrackList newTracks;

    if (settingsFile.exists())
    {
        root = juce::XmlDocument::parse (settingsFile);

        if (root == nullptr || ! root->hasTagName (parametersTag))
            return failure (settingsFile, "Could not read", "not a reel settings file");

        // Everything below is checked before anything is changed, so a refused
        // file leaves the reel that was loaded as it was.
        const auto reelLength = slotAttributeDouble (*root, reelLengthId, defaultReelSeconds);
        const auto fileRate = slotAttributeDouble (*root, sampleRateId, defaultSampleRate);
        const auto numTracks = slotAttributeDouble (*root, numTracksId, defaultTrackCount);

        if (! (numTracks >= 1.0 && numTracks <= maximumTracks
               && numTracks == std::floor (numTracks)))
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

        const auto rate =
            hasDevice && std::abs (deviceRate - fileRate) > 1.0 ? deviceRate : fileRate;

        if (auto r = makeTracks ((int) numTracks, rate, reelLength, newTracks); r.failed())
            return failure (settingsFile, "Refused", r.getErrorMessage());

        parameters.replaceState (juce::ValueTree::fromXml (*root));

        // The map read below is the reel's; the next age check must not reseed it.
        if (auto* age = parameters.getRawParameterValue ("AGE"))
            for (auto& t : newTracks)
                t->getChannel().setAppliedAge (age->load());

        results.tapePositionSeconds = finiteOrZero (root->getDoubleAttribute (tapePositionId));
        results.zeroOffsetSeconds = finiteOrZero (root->getDoubleAttribute (zeroOffsetId));

        if (auto* rack = root->getChildByName (rackStateTag))
            results.rackState = std::make_unique<juce::XmlElement> (*rack);
    }
    else
    {
        const auto rate = hasDevice ? deviceRate : defaultSampleRate;
        // The length the default TAPE_LENGTH names, as the parameters are about to be.
        double seconds = defaultReelSeconds;

        if (auto* p = parameters.getParameter ("TAPE_LENGTH"))
            seconds = tapeLengthChoices[juce::jlimit (
                0, 5, (int) p->convertFrom0to1 (p->getDefaultValue()))];

        if (auto r = makeTracks (defaultTrackCount, rate, seconds, newTracks); r.failed())
            return failure (folder, "Refused", r.getErrorMessage());

        for (auto* p : parameters.processor.getParameters())
            p->setValueNotifyingHost (p->getDefaultValue());

        results.tapePositionSeconds = 0.0;
        results.zeroOffsetSeconds = 0.0;
        results.rackState.reset();
    }

    results.automation = juce::XmlDocument::parse (folder.getChildFile (automationFileName));

    for (auto& t : newTracks)
    {
        t->getTapeBuffer().clear();
        t->setRecordedExtent (0);
        t->setDirty (true);
        t->getChannel().clearDefects();
    }

    for (size_t i = 0; i < newTracks.size(); ++i)
        readTrackFile (*newTracks[i], folder.getChildFile (trackFileName ((int) i + 1)));

    readDefects (newTracks, folder.getChildFile (defectsFileName));

    tracks.swap (newTracks);
    newTracks.clear();

    // Loading the reel's own files discards its recovery copy.
    if (slot == 0)
        if (auto r = deleteReelRecoveryFolder (libraryFolder, reelName); r.failed())
            return r;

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

    if (auto r = slotFolder (libraryFolder, name, 0, folder); r.failed())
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

    if (folder.exists() && ! folder.deleteRecursively())
        return failure (folder, "Could not delete", {});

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

    const auto root = juce::XmlDocument::parse (folder.getChildFile (settingsFileName));

    if (root == nullptr || ! root->hasAttribute (sampleRateId.toString()))
        return 0.0;

    const auto rate = root->getDoubleAttribute (sampleRateId);
    return rate >= minimumSampleRate && rate <= maximumSampleRate ? rate : 0.0;
}
