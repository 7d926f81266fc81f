/*
 * Installs a demo reel into temporary libraries and checks what is left on disk, which Outcome
 * comes back and whether the engine can open and play the result. Folder states are tried with
 * small archives built in memory, and `listing` turns a folder into one line of text so that a
 * whole state compares as a string. An archive arrives either as arguments of
 * DemoReelInstall::install or through setArchive, whose registration outlives the call and is
 * cleared again by the tests that set it. Two marker files carry the state between runs:
 * `.installing` means unfinished and to be redone, `.installed_ok` means finished and to be left
 * alone.
 */
#include "reels/DemoReelInstall.h"

#include "devices/FactoryPresets.h"
#include "reels/ReelFiles.h"

#include "support/EngineFixture.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <DemoReelArchive.h>

#include <gtest/gtest.h>

#include <optional>

namespace
{
using Outcome = DemoReelInstall::Outcome;

/** A small archive of named texts, for the folder states; the real demo is
    tens of megabytes. */
juce::MemoryBlock makeArchive (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;

    // The builder owns each stream and reads it only in writeToStream, after the temporary block
    // is gone, so the stream has to keep its own copy (the `true`). Entries are written in the
    // order given, which the stop test relies on.
    for (const auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (
                              juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), true),
                          6, name, juce::Time (2026, 0, 15, 12, 0));

    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

const juce::MemoryBlock& smallArchive()
{
    // Built on first use and kept until the program ends, so pointers into it handed to setArchive
    // stay valid across tests.
    static const auto archive =
        makeArchive ({ { "settings.xml", "<PARAMETERS/>" }, { "track_1.wav", "audio" } });
    return archive;
}

// Gives each file as path=text and each folder as path=/, for example "Recovery=/
// Recovery/settings.xml=half". Hidden files are included, so the markers show up. A missing folder
// and an empty one both give "".
juce::String listing (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, true))
        names.add (f.getRelativePathFrom (folder) + "="
                   + (f.isDirectory() ? "/" : f.loadFileAsString()));

    // The order in which a file system returns its files is not fixed; sorting makes the text
    // comparable.
    names.sort (false);
    return names.joinIntoString (" ");
}

/** The engine's library gets the demo that the program carries. The archive
    is handed in here rather than registered, so that no first-run job of the
    fixture's engine installs it at the same time. */
class DemoReelInstallFromTheProgram : public EngineFixture
{
protected:
    // Returns void because the ASSERT macros need it. A failed one leaves this helper only; the
    // calling test goes on.
    void installTheDemo()
    {
        ASSERT_GT (DemoReelArchive::getSize(), 0u);
        Outcome outcome;
        const auto result =
            DemoReelInstall::install (folders.library, "Demo", DemoReelArchive::getData(),
                                      DemoReelArchive::getSize(), &outcome);
        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        ASSERT_EQ (outcome, Outcome::installed);
    }
};
} // namespace

TEST_F (DemoReelInstallFromTheProgram, AnEmptyLibraryGetsADemoThatOpensWithoutARecoveryOffer)
{
    installTheDemo();

    const auto demo = folders.library.getChildFile ("Demo");
    EXPECT_TRUE (demo.getChildFile (DemoReelInstall::installedMarkerName).existsAsFile());
    EXPECT_FALSE (demo.getChildFile (DemoReelInstall::installingMarkerName).exists());
    EXPECT_TRUE (demo.getChildFile ("Recovery").getChildFile ("settings.xml").existsAsFile());
    EXPECT_TRUE (demo.getChildFile ("Recovery").getChildFile ("track_8.wav").existsAsFile());
    // The archive's times: the recovery copy is older than the reel.
    EXPECT_FALSE (ReelFiles::hasNewerRecovery (folders.library, "Demo"));

    prepare();
    // The reel is read into `results` as well as the engine's tracks, so a file that was skipped
    // or damaged can show up as a problem even if the read itself succeeds.
    ReelFiles::ReadResults results;
    ASSERT_TRUE (engine->readReelSlot ("Demo", 0, results).wasOk());
    EXPECT_TRUE (results.problems.isEmpty()) << results.problems.joinIntoString ("; ");
    ASSERT_EQ (engine->getNumTapeTracks(), 8);
    EXPECT_EQ (engine->getTape().trackOneSampleRate(), 48000.0);

    for (int t = 0; t < 8; ++t)
    {
        SCOPED_TRACE (t);
        auto& tape = engine->getTapeTrack (t)->getTapeBuffer();
        // Extents count samples at 48000 a second, so the bounds below are 1,200,000 and 1,920,000
        // samples. The level is then taken over just the recorded part, where silence would fail.
        const auto extent = engine->getTapeTrack (t)->getRecordedExtent();
        // About 30 s of music on every track.
        EXPECT_GT (extent, 25 * 48000);
        EXPECT_LT (extent, 40 * 48000);
        EXPECT_GT (tape.getRMSLevel (0, 0, extent), 0.001f);
    }
}

TEST_F (DemoReelInstallFromTheProgram, TheDemoPlaysItsTapeWhenOpened)
{
    installTheDemo();
    prepare();
    ASSERT_TRUE (engine->loadReel ("Demo", 0).wasOk());

    // Every track monitors its tape: on input monitoring the demo would be silent.
    for (int t = 1; t <= 8; ++t)
        EXPECT_EQ (engine->parameters.getRawParameterValue ("MON_" + juce::String (t))->load(),
                   1.0f)
            << "MON_" << t;

    setParameter (*engine, "DISABLE_SFX", 1.0f);
    engine->setTransportState (BrevoxaAudioProcessor::playing);
    run (48000); // the reels come up to speed
    // The first run's output is dropped, so the start-up does not count; the level is measured
    // over this second run alone.
    const auto music = run (48000);
    EXPECT_GT (music.getRMSLevel (0, 0, music.getNumSamples()), 0.01f);
    EXPECT_GT (engine->getTrackMeterLevel (0), 0.0f);
}

TEST (DemoReelInstall, TheRegisteredArchiveIsInstalledOnceAndThenLeftAsTheUserMadeIt)
{
    TempFolder library;
    const auto& archive = smallArchive();
    DemoReelInstall::setArchive (archive.getData(), archive.getSize());
    installDemoReel (library.get(), "Demo");

    const auto demo = library / "Demo";
    EXPECT_EQ (listing (demo), ".installed_ok= settings.xml=<PARAMETERS/> track_1.wav=audio");
    // One file is changed and one deleted, so a repeated install would show either by overwriting
    // or by restoring.
    ASSERT_TRUE (demo.getChildFile ("track_1.wav").replaceWithText ("changed by the user"));
    ASSERT_TRUE (demo.getChildFile ("settings.xml").deleteFile());
    const auto before = listing (demo);

    // This runs while the archive is still registered, so an unchanged folder is owed to the
    // marker and not to a lack of anything to install. Only then is the archive withdrawn, and a
    // new name gets no folder.
    installDemoReel (library.get(), "Demo");
    DemoReelInstall::setArchive (nullptr, 0);
    installDemoReel (library.get(), "Other");

    EXPECT_EQ (listing (demo), before);
    EXPECT_FALSE ((library / "Other").exists());
}

TEST (DemoReelInstall, DecidesByTheFolderItFinds)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> files; // none: no folder; "" alone: empty
        Outcome outcome;
        bool replaced; // the folder holds the archive's files and the marker afterwards
    };

    // An empty or absent folder is filled, and `.installing` allows the contents to be replaced.
    // `.installed_ok` or any other content, even a single hidden file, keeps the folder as it is.
    // In the recovery case the expected listing has no Recovery entry, so leftovers of the
    // unfinished install must go too, not just be written over.
    const std::vector<Case> cases{
        { "no folder", {}, Outcome::installed, true },
        { "an empty folder", { { "", "" } }, Outcome::installed, true },
        { "an unfinished install",
          { { ".installing", "" }, { "settings.xml", "half" } },
          Outcome::installed,
          true },
        { "an unfinished install in its recovery copy",
          { { ".installing", "" }, { "Recovery/settings.xml", "half" } },
          Outcome::installed,
          true },
        { "an installed demo the user changed",
          { { ".installed_ok", "" }, { "settings.xml", "mine" } },
          Outcome::alreadyThere,
          false },
        { "the user's own reel of that name",
          { { "settings.xml", "mine" }, { "track_1.wav", "my audio" } },
          Outcome::usersOwnReel,
          false },
        { "the user's folder with hidden files only",
          { { ".notes", "mine" } },
          Outcome::usersOwnReel,
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder library;
        const auto demo = library / "Demo";

        for (const auto& [path, text] : c.files)
        {
            // Reached once per listed file, so an empty list leaves no folder at all, while the
            // pair of empty strings creates the folder and nothing in it.
            demo.createDirectory();

            if (juce::String (path).isNotEmpty())
            {
                const auto file = demo.getChildFile (path);
                // A path such as Recovery/settings.xml needs its subfolder first.
                file.getParentDirectory().createDirectory();
                ASSERT_TRUE (juce::String (text).isEmpty() ? file.create().wasOk()
                                                           : file.replaceWithText (text));
            }
        }

        const auto before = listing (demo);
        Outcome outcome;
        const auto& archive = smallArchive();
        // Leaving a user's folder alone counts as success; only the outcome tells the cases apart.
        EXPECT_TRUE (DemoReelInstall::install (library.get(), "Demo", archive.getData(),
                                               archive.getSize(), &outcome)
                         .wasOk());
        EXPECT_EQ (outcome, c.outcome);

        if (c.replaced)
            EXPECT_EQ (listing (demo),
                       ".installed_ok= settings.xml=<PARAMETERS/> track_1.wav=audio");
        else
            EXPECT_EQ (listing (demo), before);
    }
}

TEST (DemoReelInstall, AFileOfTheNameAndAMissingArchiveLeaveTheLibraryAlone)
{
    TempFolder library;
    ASSERT_TRUE ((library / "Demo").replaceWithText ("a file"));
    Outcome outcome;
    const auto& archive = smallArchive();

    // A plain file under the demo's name is treated like a user's reel: it is neither replaced nor
    // reported as an error.
    EXPECT_TRUE (DemoReelInstall::install (library.get(), "Demo", archive.getData(),
                                           archive.getSize(), &outcome)
                     .wasOk());
    EXPECT_EQ (outcome, Outcome::usersOwnReel);
    EXPECT_EQ ((library / "Demo").loadFileAsString(), "a file");

    EXPECT_TRUE (DemoReelInstall::install (library.get(), "Other", nullptr, 0, &outcome).wasOk());
    EXPECT_EQ (outcome, Outcome::noArchive);
    EXPECT_FALSE ((library / "Other").exists());
}

TEST (DemoReelInstall, AFailedInstallGoesAStoppedOneStaysUnfinishedAndTheNextStartRedoesIt)
{
    const auto& good = smallArchive();
    // From inside Demo, the second entry's path leads to outside.txt in the library itself, which
    // is where the test looks for it. The valid first entry must not remain either.
    const auto escaping =
        makeArchive ({ { "settings.xml", "<PARAMETERS/>" }, { "../outside.txt", "escaped" } });

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& archive;
        int entriesBeforeStop; // -1: never told to stop
        bool fails;
        Outcome outcome;
        const char* left; // the folder's listing afterwards
    };

    const Case cases[] = {
        { "an entry escaping the folder", escaping, -1, true, Outcome::failed, "" },
        { "told to stop after the first entry", good, 1, false, Outcome::stopped,
          ".installing= settings.xml=<PARAMETERS/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder library;
        Outcome outcome;
        int asked = 0;
        // Says yes once it has been asked more often than entriesBeforeStop. With 1, the first
        // question gives 1 > 1, no, and the second 2 > 1, yes, so one entry is unpacked. With -1
        // the left side is false and nothing is counted.
        const auto shouldStop = [&asked, &c]
        { return c.entriesBeforeStop >= 0 && ++asked > c.entriesBeforeStop; };

        const auto result = DemoReelInstall::install (library.get(), "Demo", c.archive.getData(),
                                                      c.archive.getSize(), &outcome, shouldStop);
        EXPECT_EQ (result.failed(), c.fails);
        EXPECT_EQ (outcome, c.outcome);
        EXPECT_FALSE ((library / "outside.txt").exists());
        EXPECT_EQ (listing (library / "Demo"), c.left);

        // Same library as the first attempt, so this install meets whatever that one left,
        // including the `.installing` marker of the stopped case.
        EXPECT_TRUE (DemoReelInstall::install (library.get(), "Demo", good.getData(),
                                               good.getSize(), &outcome)
                         .wasOk());
        EXPECT_EQ (outcome, Outcome::installed);
        EXPECT_EQ (listing (library / "Demo"),
                   ".installed_ok= settings.xml=<PARAMETERS/> track_1.wav=audio");
    }
}

TEST (DemoReelInstall, ADamagedArchiveLeavesNothingAndSaysWhichEntry)
{
    TempFolder library;
    // 500,000 characters, long enough that the compressed data still covers the overwritten range.
    // The entry's local header takes 30 bytes and its name 11, so the data starts at byte 41 and
    // the damage at 60 leaves the header whole.
    const auto big =
        makeArchive ({ { "track_1.wav", juce::String::repeatedString ("0123456789", 50000) } });
    // Cut inside the entry's compressed data: the directory at the end is kept
    // so the archive still opens, but the entry's bytes no longer inflate in full.
    juce::MemoryBlock damaged (big);
    for (size_t i = 60; i < 400; ++i)
        damaged[i] = (char) 0xff;

    Outcome outcome;
    const auto result = DemoReelInstall::install (library.get(), "Demo", damaged.getData(),
                                                  damaged.getSize(), &outcome);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("track_1.wav")) << result.getErrorMessage();
    EXPECT_FALSE ((library / "Demo").exists());
}

/** `archive` with every entry claiming 4 GiB less a byte in the zip's
    central directory, which is what the install measures the room by. */
juce::MemoryBlock claimingFourGigabytesAnEntry (juce::MemoryBlock archive)
{
    auto* bytes = static_cast<juce::uint8*> (archive.getData());

    // Central directory records start with PK, 1, 2 and have 46 fixed bytes, with the uncompressed
    // size in bytes 24 to 27. The loop bound keeps those accesses inside the block. Local headers
    // carry another signature and keep their true sizes.
    for (size_t i = 0; i + 46 <= archive.getSize(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2)
            for (size_t b = 24; b < 28; ++b)
                bytes[i + b] = 0xff;

    return archive;
}

TEST (DemoReelInstall, ADiskWithoutRoomKeepsNoPartOfTheDemoAndTheResultSaysWhereAndHowMuch)
{
    TempFolder library;
    const auto demo = library / "Demo";
    const auto free = library.get().getBytesFreeOnVolume();
    ASSERT_GT (free, 0);

    // More entries of 4 GiB than the disk has room for.
    std::vector<std::pair<juce::String, juce::String>> entries;
    // Adds entries until their claims exceed the free space. With 10 GiB free, the claims before
    // each pass are 0, about 4 and about 8 GiB, so three entries claim about 12 GiB while holding
    // one byte each.
    for (juce::int64 claimed = 0; claimed <= free; claimed += 0xffffffffLL)
        entries.push_back ({ "track_" + juce::String ((int) entries.size() + 1) + ".wav", "x" });
    const auto tooBig = claimingFourGigabytesAnEntry (makeArchive (entries));

    // Room enough on the disk, but a file past 64 KiB fails as on a full one.
    const auto large =
        makeArchive ({ { "settings.xml", "<PARAMETERS/>" },
                       { "track_1.wav", juce::String::repeatedString ("0", 1 << 20) },
                       { "track_2.wav", "audio" } });

    struct Case
    {
        const char* name;
        const juce::MemoryBlock& archive;
        juce::int64 needed;
        bool limited;
    };
    // The second sum is the three texts' lengths: 13 for <PARAMETERS/>, 1,048,576 zeros and 5 for
    // audio, together 1,048,594 bytes. Its first file fits under the limit, so there is something
    // to remove when the next one fails.
    const Case cases[] = {
        { "more than the disk has free", tooBig, (juce::int64) entries.size() * 0xffffffffLL,
          false },
        { "the disk fills while unpacking", large, 13 + (1 << 20) + 5, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Outcome outcome;
        // A Result has no default constructor, and it must outlive the block below to be checked.
        auto result = juce::Result::ok();
        {
            // Lives only in this block, so the limit is gone before the checks and the second
            // install.
            std::optional<FileSizeLimit> limit;
            if (c.limited)
                limit.emplace (64 << 10);

            result = DemoReelInstall::install (library.get(), "Demo", c.archive.getData(),
                                               c.archive.getSize(), &outcome);
        }

        EXPECT_TRUE (result.failed());
        EXPECT_EQ (outcome, Outcome::failed);
        const auto text = result.getErrorMessage();
        EXPECT_TRUE (text.contains (library.get().getFullPathName())) << text;
        // The size is compared as JUCE's rounded text, not as a byte count.
        EXPECT_TRUE (text.contains (juce::File::descriptionOfSizeInBytes (c.needed))) << text;
        EXPECT_FALSE (demo.exists()) << listing (demo);

        // The next start with room installs it.
        const auto& archive = smallArchive();
        EXPECT_TRUE (DemoReelInstall::install (library.get(), "Demo", archive.getData(),
                                               archive.getSize(), &outcome)
                         .wasOk());
        EXPECT_EQ (outcome, Outcome::installed);
        // The cases share one library, so the next one must start without a demo folder.
        ASSERT_TRUE (demo.deleteRecursively());
    }
}

TEST (FirstStart, AnEmptyLibraryGetsTheDemoAndThePresetsAndOpensTheDemo)
{
    TempFolder root;
    const EngineFolders folders{ root / "appdata", root / "library" };
    folders.appData.createDirectory();
    folders.library.createDirectory();
    // Registered before the engine is constructed, because its start-up launches the job that
    // looks for the archive.
    DemoReelInstall::setArchive (DemoReelArchive::getData(), DemoReelArchive::getSize());

    {
        // The application's own start, its first-run job included.
        BrevoxaAudioProcessor engine (folders, EngineStartup::standard());
        const auto demo = folders.library.getChildFile ("Demo");
        const auto presets = folders.appData.getChildFile (FactoryPresets::presetsFolderName);
        const auto presetCount = [&presets]
        { return presets.findChildFiles (juce::File::findFiles, true).size(); };

        // The job runs alongside the test, so the disk is polled for up to 1200 times 50 ms, a
        // minute. Both presets and marker are awaited; a timeout shows up in the expectations that
        // follow.
        for (int i = 0;
             i < 1200
             && (presetCount() < 72
                 || ! demo.getChildFile (DemoReelInstall::installedMarkerName).existsAsFile());
             ++i)
            juce::Thread::sleep (50);

        EXPECT_TRUE (demo.getChildFile (DemoReelInstall::installedMarkerName).existsAsFile());
        EXPECT_TRUE (demo.getChildFile ("Recovery").isDirectory());
        EXPECT_EQ (presetCount(), 72);

        // Opening it offers no recovery: its copy is older than the reel.
        EXPECT_FALSE (ReelFiles::hasNewerRecovery (folders.library, "Demo"));
        engine.setPlayConfigDetails (0, 2, 48000.0, 512);
        engine.prepareToPlay (48000.0, 512);
        const auto loaded = engine.loadReel ("Demo", 0);
        EXPECT_TRUE (loaded.wasOk()) << loaded.getErrorMessage();
        EXPECT_EQ (engine.getCurrentReelName(), "Demo");
        EXPECT_EQ (engine.getNumTapeTracks(), 8);
    }

    // Cleared after the engine's scope has closed, so that engines in later tests do not install
    // the demo.
    DemoReelInstall::setArchive (nullptr, 0);
}
