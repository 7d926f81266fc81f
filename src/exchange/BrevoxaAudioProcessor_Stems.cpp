// BrevoxaAudioProcessor's stem export: the mixdown's pass, each track's
// panned signal and each return's output into files of their own.

#include "engine/BrevoxaAudioProcessor.h"

#include "engine/RenderFile.h"

#include <algorithm>
#include <memory>

using namespace EngineValues;

juce::String BrevoxaAudioProcessor::stemFileName (int index) const
{
    auto name = juce::String::formatted ("%02d_Track_", index + 1) + juce::String (index + 1);
    auto trackName = hasTrackName (index + 1) ? getTrackName (index + 1) : juce::String();

    for (auto c : juce::String (" \\/|:*?\"<>"))
        trackName = trackName.replaceCharacter (c, '_');

    if (trackName.isNotEmpty())
        name << "_" << trackName;

    return name + ".wav";
}

juce::Result BrevoxaAudioProcessor::renderStems (const juce::File& folder, double start, double end,
                                                 RenderProgress progress, juce::Array<int> tracks,
                                                 bool writeAux1, bool writeAux2, RenderTally* tally)
{
    if (! folder.isDirectory())
    {
        const auto created = folder.createDirectory();

        if (created.failed() || ! folder.isDirectory())
            return juce::Result::fail ("Cannot make the folder " + folder.getFullPathName() + ": "
                                       + (created.failed()
                                              ? created.getErrorMessage()
                                              : juce::String ("a file is in the way")));
    }

    OfflinePass pass;
    pass.wear = true;
    pass.speed = valueOr (params.varispeed, 1.0f) * (isOn (params.reverse) ? -1.0 : 1.0);

    const auto rate = renderRate();
    const auto blockFrames = preparedBlockSize; // 0 unprepared: the pass fails before a block
    const auto trackCount = juce::jmin (getNumTapeTracks(), ConsoleMix::maxRoutedTracks);

    ConsoleMix::RenderOptions options;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> stemBuffers ((size_t) trackCount);
    std::vector<std::unique_ptr<RenderFile>> trackFiles ((size_t) trackCount);
    std::array<std::unique_ptr<RenderFile>, 2> auxFiles;
    juce::StringArray failures;

    auto open = [&] (const juce::String& name)
    {
        auto file = std::make_unique<RenderFile> (audioFormats, folder.getChildFile (name), rate,
                                                  blockFrames);

        if (file->getResult().failed())
        {
            failures.add (file->getResult().getErrorMessage());
            file.reset();
        }

        return file;
    };

    // Every track gets a stem buffer, so that no track reaches the master pair.
    for (int t = 0; t < trackCount; ++t)
    {
        stemBuffers[(size_t) t] = std::make_unique<juce::AudioBuffer<float>> (2, blockFrames);
        stemBuffers[(size_t) t]->clear();
        options.stems[(size_t) t] = stemBuffers[(size_t) t].get();
    }

    for (auto t : tracks)
        if (juce::isPositiveAndBelow (t, trackCount) && trackFiles[(size_t) t] == nullptr)
            trackFiles[(size_t) t] = open (stemFileName (t));

    if (writeAux1)
        auxFiles[0] = open ("Aux_1_Reverb.wav");

    if (writeAux2)
        auxFiles[1] = open ("Aux_2_Delay.wav");

    // A stem that fails is named and dropped; the others carry on.
    auto writeStem = [&failures] (std::unique_ptr<RenderFile>& file,
                                  const juce::AudioBuffer<float>& block, int first, int count)
    {
        if (! file->write (block, first, count))
        {
            failures.add (file->getResult().getErrorMessage());
            file.reset();
        }
    };

    juce::AudioBuffer<float> auxStem (2, blockFrames);
    const auto wearBefore = tape.getWearDefectCount();
    RenderTally told;

    const auto passResult = runOfflinePass (
        start, end, pass, options, progress,
        [&] (int first, int count)
        {
            const auto blockLength = console.getMasterPair().getNumSamples();

            // The stems hear the master pair's headroom, as the mix does; a
            // track or return without a file (not asked, or failed) needs none.
            for (int t = 0; t < trackCount; ++t)
            {
                if (trackFiles[(size_t) t] == nullptr)
                    continue;

                auto& stem = *stemBuffers[(size_t) t];
                stem.applyGain (first, count, ConsoleMix::masterHeadroom);
                writeStem (trackFiles[(size_t) t], stem, first, count);
            }

            for (int aux = 0; aux < 2; ++aux)
            {
                if (auxFiles[(size_t) aux] == nullptr)
                    continue;

                const auto bus = console.getAuxBus (aux + 1, blockLength);

                for (int ch = 0; ch < 2; ++ch)
                    auxStem.copyFrom (ch, first, bus[juce::jmin (ch, bus.numChannels - 1)] + first,
                                      count, ConsoleMix::masterHeadroom);

                writeStem (auxFiles[(size_t) aux], auxStem, first, count);
            }

            // Once no stem can still be written, the rest of the range is
            // rendered for nothing.
            const auto open = [] (const std::unique_ptr<RenderFile>& f) { return f != nullptr; };
            return std::any_of (trackFiles.begin(), trackFiles.end(), open)
                   || std::any_of (auxFiles.begin(), auxFiles.end(), open);
        },
        told);

    if (tape.getWearDefectCount() != wearBefore)
        markReelChanged();

    // The stems still open go unfinished: none replaces a file the folder held.
    if (passResult.failed())
    {
        if (tally != nullptr)
            *tally = told;

        return juce::Result::fail (passResult.getErrorMessage() + " No stem was written in "
                                   + folder.getFullPathName() + ".");
    }

    // Cut short by a cancel, each stem ends as the mixdown's file would: one
    // over a file the folder held is dropped, a new one keeps what was written.
    const auto cut = told.cancelled && ! told.wroteEverySample();

    auto finish = [&failures, &told, cut] (std::unique_ptr<RenderFile>& file)
    {
        if (file == nullptr)
            return;

        const auto name = file->getTarget().getFileName();

        if (told.dropsOnCancel (file->replacesAFile()))
        {
            told.filesKept.add (name);
            file.reset();
            return;
        }

        if (file->finish().failed())
            failures.add (file->getResult().getErrorMessage());
        else if (cut)
            told.filesCut.add (name);
    };

    std::for_each (trackFiles.begin(), trackFiles.end(), finish);
    std::for_each (auxFiles.begin(), auxFiles.end(), finish);

    if (tally != nullptr)
        *tally = told;

    if (! failures.isEmpty())
        return juce::Result::fail ("These stems could not be written:\n"
                                   + failures.joinIntoString ("\n"));

    return juce::Result::ok();
}
