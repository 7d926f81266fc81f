// Drives the engine's reel saves for the crash-safety test, which kills it
// at random moments:
//   reel_saver save-loop LIBRARY REEL SLOT
//       makes the reel when it is missing (8 tracks, 20 s, 48 kHz), then saves
//       slot SLOT forever: save g (counting on from the slot's generation)
//       puts a signal encoding g on every track and g into the settings, and
//       prints "saved g" once it is on disk.
//   reel_saver check LIBRARY REEL SLOT
//       loads the slot with the engine's loadReel and prints "generation g"
//       when every track and the settings agree on g; otherwise says what
//       differs and exits with 1.
// The engine keeps its application data in a temporary folder of its own.

#include "engine/BrevoxaAudioProcessor.h"
#include "reels/ReelFiles.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double reelSeconds = 20.0;
constexpr int trackCount = 8;
constexpr int blockSize = 512;
const juce::Identifier generationId ("saverGeneration");

/** Track t's level in save g: a whole 16-bit step, so it reads back exactly. */
float levelOf (juce::int64 generation, int track)
{
    return (float) ((generation * trackCount + track) % 16000 + 1) / 32768.0f;
}

/** The generation a track's level stands for, as near as it can tell. */
juce::int64 generationOfLevel (float level, int track)
{
    const auto step = (juce::int64) std::lround (level * 32768.0f) - 1;
    return (step - track) / trackCount;
}

juce::File appDataFor (const juce::File& library)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("tamberlo-reel-saver-"
                       + juce::String::toHexString (library.getFullPathName().hashCode64()));
}

struct Machine
{
    explicit Machine (const juce::File& library)
        : engine (EngineFolders{ appDataFor (library), library }, EngineStartup{})
    {
        // Tapes of the reel's length from the start: the engine's default
        // reel of ten minutes a track would cost most of each start.
        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
            engine.getTapeTrack (t)->prepare (sampleRate, reelSeconds);

        engine.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        engine.prepareToPlay (sampleRate, blockSize);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    BrevoxaAudioProcessor engine;
};

int fail (const juce::String& message)
{
    std::cout << message << std::endl;
    return 1;
}

int saveLoop (const juce::File& library, const juce::String& reel, int slot)
{
    Machine machine (library);
    auto& engine = machine.engine;
    juce::int64 generation = 0;

    if (! library.getChildFile (reel).getChildFile (ReelFiles::settingsFileName).existsAsFile())
    {
        engine.setCurrentReelName (reel);
        engine.parameters.state.setProperty (generationId, 0, nullptr);

        if (auto r = engine.saveReel (BrevoxaAudioProcessor::mainSlot); r.failed())
            return fail ("cannot make the reel: " + r.getErrorMessage());
    }

    juce::File folder;

    if (ReelFiles::slotFolder (library, reel, slot, folder).failed())
        return fail ("no such slot");

    if (folder.getChildFile (ReelFiles::settingsFileName).existsAsFile() || slot == 0)
    {
        if (auto r = engine.loadReel (reel, slot); r.failed())
            return fail ("cannot load the slot: " + r.getErrorMessage());

        generation = (juce::int64) engine.parameters.state.getProperty (generationId, 0);
    }
    else
    {
        // The copy comes from the reel itself the first time.
        if (auto r = engine.loadReel (reel, 0); r.failed())
            return fail ("cannot load the reel: " + r.getErrorMessage());
    }

    for (;;)
    {
        ++generation;

        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
        {
            auto& tape = engine.getTapeTrack (t)->getTapeBuffer();
            juce::FloatVectorOperations::fill (tape.getWritePointer (0), levelOf (generation, t),
                                               tape.getNumSamples());
            engine.getTapeTrack (t)->setRecordedExtent (tape.getNumSamples());
            engine.getTapeTrack (t)->setDirty (true);
        }

        engine.parameters.state.setProperty (generationId, generation, nullptr);

        if (auto r = engine.saveReel (slot); r.failed())
            return fail ("save " + juce::String (generation) + " failed: " + r.getErrorMessage());

        std::cout << "saved " << generation << std::endl;
    }
}

int check (const juce::File& library, const juce::String& reel, int slot)
{
    int status = 0;
    {
        Machine machine (library);
        auto& engine = machine.engine;

        if (auto r = engine.loadReel (reel, slot); r.failed())
            return fail ("the slot does not load: " + r.getErrorMessage());

        if (engine.isReadOnlyReel())
            return fail ("the slot loaded incomplete");

        const auto& state = engine.parameters.state;

        if (! state.hasProperty (generationId))
            return fail ("the settings carry no generation");

        const auto generation = (juce::int64) state.getProperty (generationId);
        juce::StringArray differences;

        if (engine.getNumTapeTracks() != trackCount)
            differences.add ("the reel has " + juce::String (engine.getNumTapeTracks())
                             + " tracks");

        for (int t = 0; t < engine.getNumTapeTracks(); ++t)
        {
            const auto& tape = engine.getTapeTrack (t)->getTapeBuffer();
            const auto wanted = levelOf (generation, t);
            const auto* samples = tape.getReadPointer (0);

            for (int i = 0; i < tape.getNumSamples(); ++i)
            {
                if (std::abs (samples[i] - wanted) > 2.0f / 32768.0f)
                {
                    differences.add ("track " + juce::String (t + 1) + " holds generation "
                                     + juce::String (generationOfLevel (samples[i], t))
                                     + " at sample " + juce::String (i));
                    break;
                }
            }
        }

        if (! differences.isEmpty())
        {
            std::cout << "settings say generation " << generation << ", but "
                      << differences.joinIntoString ("; ") << std::endl;
            status = 1;
        }
        else
        {
            std::cout << "generation " << generation << std::endl;
        }
    }

    appDataFor (library).deleteRecursively();
    return status;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 5 || (juce::String (argv[1]) != "save-loop" && juce::String (argv[1]) != "check"))
    {
        std::cerr << "usage: reel_saver save-loop|check LIBRARY REEL SLOT" << std::endl;
        return 2;
    }

    const juce::File library (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::String reel (argv[3]);
    const auto slot = juce::String (argv[4]).getIntValue();

    if (! library.isDirectory())
    {
        std::cerr << "no library folder " << library.getFullPathName() << std::endl;
        return 2;
    }

    return juce::String (argv[1]) == "save-loop" ? saveLoop (library, reel, slot)
                                                 : check (library, reel, slot);
}
