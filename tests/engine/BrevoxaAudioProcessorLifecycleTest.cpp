/*
 * Checks what the engine does as it is built and as it is destroyed: the session lock file, the
 * global settings, the first-run job and the update check. The fixture's own engine is held back,
 * so each test can prepare the folders or the startup hooks first and then construct the engine.
 * Jobs on other threads signal events that the test waits for with a time limit. Answers meant for
 * the message thread arrive only while the test runs the message loop.
 */
#include "support/CutShortXml.h"
#include "support/EngineFixture.h"

#include <atomic>
#include <memory>

namespace
{
// Gives the parameter's value in its own range, not normalised. The id must exist, because the
// lookup returns null for an unknown one.
float valueOf (BrevoxaAudioProcessor& engine, const char* id)
{
    return engine.parameters.getRawParameterValue (id)->load();
}
} // namespace

class BrevoxaAudioProcessorLifecycle : public EngineFixture
{
protected:
    // Left empty on purpose: the fixture would otherwise build an engine before the test has
    // written the files that the constructor reads.
    void SetUp() override {}

    juce::File lockFile() const { return folders.appData.getChildFile ("session.lock"); }
};

TEST_F (BrevoxaAudioProcessorLifecycle, TheSessionLockExistsWhileTheEngineLivesAndGoesAfter)
{
    for (const auto stale : { false, true })
    {
        SCOPED_TRACE (stale ? "a lock left by a crashed run" : "no lock before");
        // The folder has to be there before a lock can be planted in it.
        folders.appData.createDirectory();

        if (stale)
        {
            ASSERT_TRUE (lockFile().replaceWithText ("left behind"));
        }

        createEngine();
        EXPECT_TRUE (lockFile().existsAsFile());

        if (stale)
        {
            EXPECT_EQ (lockFile().loadFileAsString(), "left behind") << "an existing one stays";
        }

        // The lock goes with the engine even when it was found and not created by it.
        destroyEngine();
        EXPECT_FALSE (lockFile().exists());
    }
}

TEST_F (BrevoxaAudioProcessorLifecycle, TheGlobalSettingsAreReadAtStart)
{
    struct Case
    {
        const char* name;
        juce::String file; // empty: no file
        bool hosting, momentary, noDisarm, clock, snap;
        const char* folder1;
    };

    // On is written as 1, true and yes across these files, and all three spellings have to be
    // understood. The list is not const, because the cut-short forms are added to it below.
    std::vector<Case> cases = {
        { "no file", {}, false, false, false, false, false, "" },
        { "not XML", "this is not a settings file", false, false, false, false, false, "" },
        { "everything on",
          "<SETTINGS enable3rdPartyPlugins=\"1\" customFolder1=\"/plugins/a\" "
          "momentaryTransport=\"true\" disableAutoDisarm=\"1\" midiClockOut=\"yes\" "
          "varispeedMusicalSnap=\"1\"/>",
          true, true, true, true, true, "/plugins/a" },
        { "another root name is read all the same",
          "<OTHER enable3rdPartyPlugins=\"1\" varispeedMusicalSnap=\"1\"/>", true, false, false,
          false, true, "" },
        { "missing attributes take their defaults", "<SETTINGS midiClockOut=\"1\"/>", false, false,
          false, true, false, "" },
        { "off is off", "<SETTINGS enable3rdPartyPlugins=\"0\" momentaryTransport=\"false\"/>",
          false, false, false, false, false, "" },
    };

    // A file cut short is read as one that is not XML, however much it holds.
    for (const auto& form : CutShortXml::formsOf (
             "<SETTINGS customFolder1=\"/plugins/a\" enable3rdPartyPlugins=\"1\"/>\r\n"))
        cases.push_back ({ form.name, form.text, false, false, false, false, false, "" });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous engine goes before its folder is changed, and the settings are read again
        // only by a new one.
        destroyEngine();
        folders.appData.createDirectory();
        const auto settings = folders.appData.getChildFile ("global_settings.xml");
        // Removed each time, so that the case without a file does not read the one before it.
        settings.deleteFile();

        if (c.file.isNotEmpty())
        {
            ASSERT_TRUE (settings.replaceWithText (c.file));
        }

        createEngine();
        EXPECT_EQ (engine->isPluginHostingEnabled(), c.hosting);
        EXPECT_EQ (engine->isMusicalVarispeedSnap(), c.snap);
        // Switches are held as floats, so anything above 0.5 counts as on.
        EXPECT_EQ (valueOf (*engine, "MOMENTARY_TRANSPORT") > 0.5f, c.momentary);
        EXPECT_EQ (valueOf (*engine, "DISABLE_AUTO_DISARM") > 0.5f, c.noDisarm);
        EXPECT_EQ (valueOf (*engine, "MIDI_CLOCK") > 0.5f, c.clock);
        EXPECT_EQ (engine->getPluginCatalogue().getCustomFolder (1), c.folder1);
    }
}

TEST_F (BrevoxaAudioProcessorLifecycle, TheEngineStopsItsFirstRunJobAndWaitsForItWhenItGoes)
{
    // The job uses these by reference from its own thread, so they have to outlive it; the engine
    // is reset while they still exist.
    juce::WaitableEvent started;
    std::atomic<bool> sawFolders{ false }, toldToStop{ false }, ended{ false };

    EngineStartup startup;
    startup.firstRunJob = [&] (const EngineFolders& f, const EngineJob::ShouldStop& shouldStop)
    {
        started.signal();
        sawFolders = f.library == folders.library && f.appData == folders.appData;

        // Bounded: a job that is never told to stop ends on its own.
        for (int i = 0; i < 1000 && ! shouldStop(); ++i)
            juce::Thread::sleep (10);

        toldToStop = shouldStop();
        ended = true;
        return juce::Result::fail ("told to no engine");
    };

    engine = std::make_unique<BrevoxaAudioProcessor> (folders, startup);
    // Makes sure the job is really running before the engine goes; a job not yet started would not
    // show that the destructor waits.
    ASSERT_TRUE (started.wait (10000));
    engine.reset();

    EXPECT_TRUE (ended.load()) << "the destructor waited for the job";
    // Tells a job that was asked to stop from one that ended by itself after its 1000 rounds of 10
    // ms, about ten seconds.
    EXPECT_TRUE (toldToStop.load());
    EXPECT_TRUE (sawFolders.load());
    runMessageLoop (50); // its failure finds no engine to tell
}

TEST_F (BrevoxaAudioProcessorLifecycle, AFirstRunJobThatOverrunsItsBoundIsLeftToFinishAlone)
{
    // Declared outside the job's scope because the job goes on using them after its owner has
    // gone.
    juce::WaitableEvent mayFinish, finished;

    EngineStartup startup;
    startup.firstRunJob = [&] (const EngineFolders& f, const EngineJob::ShouldStop&)
    {
        mayFinish.wait (10000);
        f.library.getChildFile ("written after the engine").create();
        finished.signal();
        return juce::Result::ok();
    };

    {
        // The stop request is passed on but the job takes no notice of it, which is what makes it
        // overrun.
        EngineJob job ([&] (const EngineJob::ShouldStop& s) { startup.firstRunJob (folders, s); });
        // The job is still waiting on mayFinish, so 20 ms pass without it ending and the result is
        // false.
        EXPECT_FALSE (job.stopAndWait (20));
    }

    // Signalled only once the owner has gone, so the file found below was written after that.
    mayFinish.signal();
    ASSERT_TRUE (finished.wait (10000));
    EXPECT_TRUE (folders.library.getChildFile ("written after the engine").existsAsFile());
}

TEST_F (BrevoxaAudioProcessorLifecycle, TheApplicationsStartInstallsFirstRunContentAndNoTestDoes)
{
    // A default startup carries no job, so an engine built from one installs nothing; only the
    // standard startup has one.
    EXPECT_NE (EngineStartup::standard().firstRunJob, nullptr);
    EXPECT_EQ (EngineStartup{}.firstRunJob, nullptr);
}

TEST_F (BrevoxaAudioProcessorLifecycle, AnUpdateFoundIsStoredOnlyWhileTheEngineLives)
{
    for (const auto engineGoes : { false, true })
    {
        SCOPED_TRACE (engineGoes ? "the engine goes first" : "the engine stays");
        juce::WaitableEvent asked;
        EngineStartup startup;
        // Runs away from the message thread and returns the notes, which the engine must not store
        // until the message loop has run.
        startup.updateCheck = [&asked]() -> std::optional<juce::String>
        {
            asked.signal();
            return juce::String ("Faster tape.");
        };

        engine = std::make_unique<BrevoxaAudioProcessor> (folders, startup);
        ASSERT_TRUE (asked.wait (10000));
        // The answer is posted right after the check returns.
        juce::Thread::sleep (50);

        if (engineGoes)
        {
            // The answer is already queued at this point, so it is delivered after its engine has
            // gone and has to be dropped without touching it.
            engine.reset();
            runMessageLoop (50); // the posted answer finds no engine
            continue;
        }

        EXPECT_FALSE (engine->isUpdateAvailable()) << "stored on the message thread";
        // Up to 200 turns of 5 ms, about a second, ending as soon as the answer is stored.
        for (int i = 0; i < 200 && ! engine->isUpdateAvailable(); ++i)
            runMessageLoop (5);

        EXPECT_TRUE (engine->isUpdateAvailable());
        EXPECT_EQ (engine->getUpdateNotes(), "New in this version:\n\nFaster tape.");
        // The check refers to this round's event, so the engine goes before the event does.
        destroyEngine();
    }
}

TEST_F (BrevoxaAudioProcessorLifecycle, AnyChangeOfTheStateTreeMarksTheReelChanged)
{
    createEngine();
    EXPECT_FALSE (engine->hasUnsavedChanges());
    // Set directly on the tree and not through a parameter, to show that the engine listens to the
    // tree itself.
    engine->parameters.state.setProperty ("ShowMaskingTape", true, nullptr);
    EXPECT_TRUE (engine->hasUnsavedChanges());
}
