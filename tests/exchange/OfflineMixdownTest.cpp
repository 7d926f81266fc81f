#include "exchange/ToneReel.h"
#include "reels/SafeFileWrite.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
using OfflineMixdown = ToneReel;

/** The level a track's tone reaches each side of the master with its pan at
    the centre: the tape's level times the fixed mix gain, the master volume
    and the pan law. The tape model colours the tone (about +3 dB at these
    tones with DRIVE at its default), so a level is heard when it is within
    half and twice of it. */
constexpr double centredLevel (double masterVolume)
{
    return ToneReel::toneGain * 0.35 * masterVolume * 0.70710678;
}
} // namespace

TEST_F (OfflineMixdown, WritesTheMixTheConsoleMakes)
{
    struct Case
    {
        const char* name;
        double rate;
        std::function<void (BrevoxaAudioProcessor&)> set;
        juce::Array<int> excluded;
        bool bounce;
        std::vector<int> heard, silent;
    };

    const auto mute = [] (int track) { return "MUTE_" + juce::String (track + 1); };

    const std::vector<Case> cases{
        { "every track", 44100.0, [] (BrevoxaAudioProcessor&) {}, {}, false, { 0, 3, 7 }, {} },
        { "at 48 kHz", 48000.0, [] (BrevoxaAudioProcessor&) {}, {}, false, { 0, 5 }, {} },
        { "muted with a send",
          44100.0,
          [&] (BrevoxaAudioProcessor& e)
          {
              setParameter (e, mute (2), 1.0f);
              setParameter (e, "AUX1_3", 1.0f);
              setParameter (e, "AUX1_RETURN", 1.0f);
          },
          {},
          false,
          { 0, 1 },
          { 2 } },
        { "soloed",
          44100.0,
          [] (BrevoxaAudioProcessor& e) { setParameter (e, "SOLO_5", 1.0f); },
          {},
          false,
          { 4 },
          { 0, 1, 2, 3, 5, 6, 7 } },
        { "excluded with a send",
          44100.0,
          [] (BrevoxaAudioProcessor& e)
          {
              setParameter (e, "AUX2_2", 1.0f);
              setParameter (e, "AUX2_RETURN", 1.0f);
          },
          { 1, 6 },
          false,
          { 0, 2 },
          { 1, 6 } },
        { "monitoring the input",
          44100.0,
          [] (BrevoxaAudioProcessor& e) { setParameter (e, "MON_4", 0.0f); },
          {},
          false,
          { 0 },
          { 3 } },
        { "a bounce monitors the tape",
          44100.0,
          [] (BrevoxaAudioProcessor& e) { setParameter (e, "MON_4", 0.0f); },
          {},
          true,
          { 0, 3 },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReel (c.rate);
        setParameter (*engine, "MASTER_VOL", 0.8f);
        c.set (*engine);

        const auto file = root / "mix.wav";
        const auto r = render (file, 1.0, 2.5, c.excluded, c.bounce);
        ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
        EXPECT_EQ (r.channels, 2);
        EXPECT_EQ (r.bits, 24);
        EXPECT_EQ (r.rate, c.rate);
        EXPECT_EQ (r.audio.getNumSamples(), (int) std::floor (1.5 * c.rate));

        for (auto t : c.heard)
        {
            const auto left = toneIn (r, 0, t), right = toneIn (r, 1, t);
            EXPECT_GT (left, centredLevel (0.8) * 0.5) << "track " << t + 1;
            EXPECT_LT (left, centredLevel (0.8) * 2.0) << "track " << t + 1;
            EXPECT_NEAR (right, left, left * 0.01) << "centred: track " << t + 1;
        }

        for (auto t : c.silent)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_LT (toneIn (r, ch, t), centredLevel (0.8) * 5.0e-3)
                    << "track " << t + 1 << " channel " << ch;
    }
}

TEST_F (OfflineMixdown, FollowsThePanLawAndMasterVolume)
{
    struct Case
    {
        const char* name;
        float pan, masterVolume;
    };

    const Case cases[] = {
        { "centred", 0.0f, 1.0f },
        { "hard left at half volume", -1.0f, 0.5f },
        { "right of centre", 0.5f, 0.8f },
    };

    // Track 1's tone through the strip, relative to its level centred at full volume.
    std::optional<double> reference;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReel (44100.0);

        for (int t = 1; t < numTracks; ++t)
            setParameter (*engine, "MUTE_" + juce::String (t + 1), 1.0f);

        setParameter (*engine, "PAN_1", c.pan);
        setParameter (*engine, "MASTER_VOL", c.masterVolume);
        const auto r = render (root / "pan.wav", 1.0, 2.0);
        ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();

        if (! reference)
            reference = toneIn (r, 0, 0) / std::cos (0.5 * 1.5708);

        const auto angle = (c.pan + 1.0) * 0.5 * 1.5708;
        EXPECT_NEAR (toneIn (r, 0, 0), *reference * c.masterVolume * std::cos (angle),
                     *reference * 0.01);
        EXPECT_NEAR (toneIn (r, 1, 0), *reference * c.masterVolume * std::sin (angle),
                     *reference * 0.01);
    }
}

// A mixdown started while the tape rewinds or fast-forwards hears every
// track at a tenth of its level; any other state of the transport leaves the
// level alone.
TEST_F (OfflineMixdown, HearsEveryTrackAtATenthWhileTheTapeWinds)
{
    struct Case
    {
        const char* name;
        int state;
        double level; // of the level while stopped
    };

    const Case cases[] = {
        { "stopped", BrevoxaAudioProcessor::stopped, 1.0 },
        { "playing", BrevoxaAudioProcessor::playing, 1.0 },
        { "rewinding", BrevoxaAudioProcessor::rewinding, 0.1 },
        { "fast forwarding", BrevoxaAudioProcessor::fastForwarding, 0.1 },
        { "moved by hand", BrevoxaAudioProcessor::hand, 1.0 },
    };

    const int tracks[] = { 0, 4 };
    std::optional<std::array<double, 2>> stopped;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReel (44100.0);
        engine->setTransportState (c.state);
        ASSERT_EQ (engine->getTransportState(), c.state);

        const auto r = render (root / "wind.wav", 1.0, 2.0);
        ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
        const std::array<double, 2> levels{ toneIn (r, 0, tracks[0]), toneIn (r, 0, tracks[1]) };

        if (! stopped)
            stopped = levels;

        for (size_t k = 0; k < levels.size(); ++k)
            EXPECT_NEAR (levels[k] / (*stopped)[k], c.level, c.level * 0.01)
                << "track " << tracks[k] + 1;
    }
}

TEST_F (OfflineMixdown, RendersTheRangeTheSettingsGive)
{
    struct Case
    {
        const char* name;
        double rate, start, end;
        float varispeed;
        bool reverse;
        const char* fileName;
        int frames;
    };

    // 1.2 - 1.0 is 0.19999999999999996 in doubles: still a fifth of a second.
    const Case cases[] = {
        { "a second", 44100.0, 1.0, 2.0, 1.0f, false, "a.wav", 44100 },
        { "from the tape's start", 44100.0, 0.0, 1.0, 1.0f, false, "b.wav", 44100 },
        { "shorter than the least", 44100.0, 1.0, 1.0, 1.0f, false, "c.wav", 441 },
        { "at half speed", 44100.0, 1.0, 2.0, 0.5f, false, "d.wav", 88200 },
        { "in reverse", 44100.0, 1.0, 2.0, 1.0f, true, "e.wav", 44100 },
        { "an unknown extension", 44100.0, 1.0, 1.5, 1.0f, false, "take.xyz", 22050 },
        { "a fifth of a second", 48000.0, 1.0, 1.2, 1.0f, false, "f.wav", 9600 },
        { "a fifth of a second in reverse", 48000.0, 1.0, 1.2, 1.0f, true, "g.wav", 9600 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReel (c.rate);
        setParameter (*engine, "VARISPEED", c.varispeed);
        setParameter (*engine, "REVERSE", c.reverse ? 1.0f : 0.0f);

        const auto r = render (root / c.fileName, c.start, c.end);
        ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
        EXPECT_EQ (r.audio.getNumSamples(), c.frames);
        EXPECT_GT (ImportFiles::rms (r.audio.getReadPointer (0), r.audio.getNumSamples()), 1.0e-3)
            << "the tape is heard from the first frame";
    }
}

TEST_F (OfflineMixdown, PlaysAReadLaneAndLeavesTheEngineAsItWas)
{
    for (int t = 1; t < numTracks; ++t)
        setParameter (*engine, "MUTE_" + juce::String (t + 1), 1.0f);

    // Track 1's lane holds the fader at its lowest up to 1.5 s on the counter,
    // at the top after; the fader itself stays at 1.
    {
        const auto lock = engine->getLanes().holdLock();
        auto* curve = engine->getLanes().getAutomationCurve (0);
        ASSERT_NE (curve, nullptr);
        std::fill (curve, curve + 150, 0.0f);
        std::fill (curve + 150, curve + BrevoxaAudioProcessor::automationLaneLength, 1.0f);
    }
    engine->setAutomationMode (0, BrevoxaAudioProcessor::automationRead);

    const auto positionBefore = engine->getTapeTrack (0)->getPositionSeconds();
    const auto faderBefore = parameter ("VOL_1").getValue();
    std::vector<float> laneBefore (engine->getLanes().getAutomationCurve (0),
                                   engine->getLanes().getAutomationCurve (0) + 400);

    const auto r = render (root / "lane.wav", 1.0, 2.0);
    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();

    const auto half = (int) reelRate / 2;
    const auto firstHalf = ImportFiles::rms (r.audio.getReadPointer (0), half - 2000);
    const auto secondHalf = ImportFiles::rms (r.audio.getReadPointer (0, half + 2000), half - 2000);
    EXPECT_LT (firstHalf, secondHalf * 0.1) << "the lane, not the fader, sets the level";

    EXPECT_EQ (engine->getTapeTrack (0)->getPositionSeconds(), positionBefore);
    EXPECT_EQ (parameter ("VOL_1").getValue(), faderBefore);
    EXPECT_TRUE (std::equal (laneBefore.begin(), laneBefore.end(),
                             engine->getLanes().getAutomationCurve (0)));
    EXPECT_FALSE (engine->isSuspended());
}

// A second at 48 kHz in blocks of 512: the pre-roll's half second is 24000
// samples, so the 50th block ends 1600 samples into the range and the 100th
// 27200. A cancel keeps exactly what was written by then.
TEST_F (OfflineMixdown, ReportsProgressEvery50BlocksAndACancelKeepsWhatItWrote)
{
    struct Case
    {
        const char* name;
        double end;
        int stopAtCall; // 0: never
        std::vector<int> reported;
        int frames;
        bool cancelled;
    };

    // The second report comes as the last of 27200 samples is written.
    const auto endAtSecondReport = 1.0 + 27200.0 / 48000.0;
    const Case cases[] = {
        { "to the end", 2.0, 0, { 1600, 27200 }, 48000, false },
        { "cancelled at the first check", 2.0, 1, { 1600 }, 1600, true },
        { "cancelled at the second check", 2.0, 2, { 1600, 27200 }, 27200, true },
        { "cancelled at a check that found every sample written",
          endAtSecondReport,
          2,
          { 1600, 27200 },
          27200,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeReel (48000.0);
        std::vector<float> fractions;
        RenderTally tally;
        // A new file each time: a cancel over an existing one keeps that one.
        const auto file = root / "progress.wav";
        ASSERT_TRUE (file.deleteFile());
        const auto result = engine->renderOfflineMixdown (
            file, 1.0, c.end,
            [&fractions, &c] (float fraction)
            {
                fractions.push_back (fraction);
                return (int) fractions.size() != c.stopAtCall;
            },
            {}, false, &tally);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        const auto r = readBack (file);
        ASSERT_EQ (fractions.size(), c.reported.size());

        for (size_t k = 0; k < fractions.size(); ++k)
            EXPECT_NEAR (fractions[k] * (double) tally.due, c.reported[k], 0.01) << "report " << k;

        EXPECT_EQ (r.audio.getNumSamples(), c.frames);
        EXPECT_EQ (tally.cancelled, c.cancelled);
        EXPECT_EQ (tally.wroteEverySample(), ! c.cancelled);
    }
}

// An export writes into a folder of the user's choosing, and a bounce into
// the system's temporary folder: neither removes a file it did not write,
// whatever its name, while a killed render's temporary file there goes.
TEST_F (OfflineMixdown, AnExportRemovesNoneOfTheUsersFiles)
{
    const auto temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto tag = juce::String::toHexString (juce::Random().nextInt64());

    struct Case
    {
        const char* name;
        juce::File folder;
        std::function<juce::Result (const juce::File& folder)> render;
        juce::StringArray usersFiles;
    };

    const Case cases[] = {
        { "a mixdown",
          root / "mixes",
          [this] (const juce::File& folder) {
              return engine->renderOfflineMixdown (folder.getChildFile ("mix.wav"), 1.0, 1.2, {},
                                                   {}, false);
          },
          { "mix_temp1.wav", "mix_temp2.wav", "_saving.notes.txt", "notes.txt",
            ".mix_temp1a.wav" } },
        { "a stem export",
          root / "stems",
          [this] (const juce::File& folder) {
              return engine->renderStems (folder, 1.0, 1.2, {}, { 0, 1 }, true, true);
          },
          { "01_Track_1_temp1.wav", "02_Track_2_temp3.wav", "_saving.take.wav",
            "._saving.take.wav" } },
        { "a bounce",
          temporaryFolder,
          [this, tag] (const juce::File& folder)
          {
              return engine->renderOfflineMixdown (folder.getChildFile ("bounce-" + tag + ".wav"),
                                                   1.0, 1.2, {}, {}, true);
          },
          { "_saving.user-" + tag + ".txt", "bounce-" + tag + "_temp1.wav" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.folder.createDirectory());
        juce::Array<juce::File> kept, killedRenders;

        for (const auto& name : c.usersFiles)
        {
            kept.add (c.folder.getChildFile (name));
            ASSERT_TRUE (kept.getLast().replaceWithText ("the user's " + name));
        }

        killedRenders.add (
            SafeFileWrite::uniqueHiddenTemporaryFor (c.folder.getChildFile ("killed.wav")));
        ASSERT_TRUE (killedRenders.getLast().replaceWithText ("a killed render's audio"));

        const auto result = c.render (c.folder);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        for (const auto& file : kept)
        {
            EXPECT_EQ (file.loadFileAsString(), "the user's " + file.getFileName())
                << file.getFileName() << " was removed";
            file.deleteFile();
        }

        EXPECT_FALSE (killedRenders.getFirst().exists());
    }

    temporaryFolder.getChildFile ("bounce-" + tag + ".wav").deleteFile();
}

TEST_F (OfflineMixdown, AFailedFileLeavesTheOldOneAndNoTemporaryFile)
{
    const auto old = root / "old.wav";
    ASSERT_TRUE (old.replaceWithText ("an earlier mix"));
    const auto blocker = root / "blocker";
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    struct Case
    {
        const char* name;
        juce::File file;
    };

    const Case cases[] = {
        { "a missing folder", root / "missing/mix.wav" },
        { "a path through a file", blocker.getChildFile ("mix.wav") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = engine->renderOfflineMixdown (c.file, 1.0, 2.0, {}, {}, false);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.file.getFullPathName()))
            << result.getErrorMessage();
        EXPECT_FALSE (c.file.exists());
    }

    EXPECT_EQ (old.loadFileAsString(), "an earlier mix");
    EXPECT_EQ (root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                 | juce::File::ignoreHiddenFiles),
               root.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories));
    EXPECT_FALSE (engine->isSuspended());
}

// An engine that goes while a render runs on another thread asks the render
// to stop and waits for it: the render never meets a gone engine (the
// sanitizers would see it). A render cut short so is dropped and says so: the
// target keeps what it held (nothing, when it was not there) and no
// temporary file stays beside it.
TEST_F (OfflineMixdown, AnEngineThatGoesStopsARenderAndDropsItsFile)
{
    struct Case
    {
        const char* name;
        const char* earlier; // the target's text before, nullptr: no file
    };

    for (const auto& c :
         { Case{ "over an earlier mix", "an earlier mix" }, Case{ "into a new file", nullptr } })
    {
        SCOPED_TRACE (c.name);
        makeReel (44100.0);
        const auto folder = root.get().getChildFile (c.earlier != nullptr ? "over" : "new");
        ASSERT_TRUE (folder.createDirectory());
        const auto file = folder.getChildFile ("long.wav");

        if (c.earlier != nullptr)
        {
            ASSERT_TRUE (file.replaceWithText (c.earlier));
        }

        auto hold = engine->holdForRender();
        ASSERT_TRUE (hold);
        juce::WaitableEvent rendering;
        std::atomic<bool> returned{ false };
        auto result = juce::Result::ok();

        std::thread renderer (
            [&, e = engine.get(), h = std::move (hold)]() mutable
            {
                result = e->renderOfflineMixdown (
                    file, 0.0, 8.0,
                    [&rendering] (float)
                    {
                        rendering.signal();
                        return true;
                    },
                    {}, false);
                returned = true;
                h.release();
            });

        ASSERT_TRUE (rendering.wait (60000));
        destroyEngine();
        EXPECT_TRUE (returned) << "the engine waited for the render";
        renderer.join();

        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName()))
            << result.getErrorMessage();

        if (c.earlier != nullptr)
            EXPECT_EQ (file.loadFileAsString(), c.earlier);
        else
            EXPECT_FALSE (file.exists());

        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories),
                   c.earlier != nullptr ? 1 : 0)
            << "a temporary file stayed";
    }
}

// The range's first sample is the one the tape plays as it passes the start:
// the render of [S, E] equals, sample for sample, a live run whose tape is
// placed at S once the motor runs steadily, from the live run's first sample.
// Each is aligned to that rule alone, so a render one sample early or late
// fails (a 1151 Hz tone moves by about 6e-3 in a sample). What may differ is
// the file's 24-bit rounding: 1e-4 (-80 dB full scale).
TEST_F (OfflineMixdown, EqualsLivePlayback)
{
    constexpr double rate = 48000.0, start = 1.0, end = 1.5;
    makeReel (rate);
    setParameter (*engine, "PAN_2", -0.6f);
    setParameter (*engine, "VOL_3", 0.4f);
    setParameter (*engine, "MUTE_4", 1.0f);
    setParameter (*engine, "MASTER_VOL", 0.7f);

    // Rendered from a machine that has not played yet.
    const auto frames = (int) ((end - start) * rate);
    const auto r = render (root / "same.wav", start, end);
    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    ASSERT_EQ (r.audio.getNumSamples(), frames);

    // Live: play until the motor and the tension arm rest at play speed, clear
    // of the last two seconds, where the reels slow down. A whole second before
    // S the tape is placed on a whole sample, so that it reaches S on the
    // sample and the tape model's state runs on from that stretch of tape, as
    // the render's does.
    engine->placeTapeAt (0.0);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    run ((int) (3.5 * rate));
    engine->placeTapeAt (start - 1.0);
    run ((int) rate);
    ASSERT_NEAR (engine->getTapeTrack (0)->getPositionSamples(), start * rate, 1.0e-6)
        << "the tape runs steadily at play speed";
    engine->placeTapeAt (start);
    const auto live = run (frames);

    for (int ch = 0; ch < 2; ++ch)
    {
        auto worst = 0.0f;
        auto at = 0;

        for (int i = 0; i < frames; ++i)
        {
            const auto d = std::abs (r.audio.getSample (ch, i) - live.getSample (ch, i));

            if (d > worst)
            {
                worst = d;
                at = i;
            }
        }

        EXPECT_LT (worst, 1.0e-4f)
            << "channel " << ch << " first differs most at frame " << at << ": offline "
            << r.audio.getSample (ch, at) << ", live " << live.getSample (ch, at);
    }
}
