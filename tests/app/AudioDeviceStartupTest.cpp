/*
 * Tests opening the audio device at startup and running the engine on it. The first three device
 * tests need a running JACK server and check which device and channels come up with good, missing,
 * cut short or foreign settings. The others cover a start with no device: the engine must still
 * attach and detach, and the user must get a notice. The last test swaps in a fake device type
 * that only counts scans. Where an engine runs, a player links it to the device manager, and it is
 * detached in the reverse order.
 */
#include "app/AudioDeviceStartup.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "support/CutShortXml.h"
#include "support/JackTestDevice.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>
#include <vector>

TEST (AudioDeviceStartup, PlaysTheEngineOnTheJackDeviceAtItsRate)
{
    ASSERT_TRUE (JackTestDevice::serverNamed())
        << "run through scripts/test, which starts a JACK server";

    // Declared first so that it is destroyed last, after the manager and engine that are given
    // paths inside it.
    TempFolder root;
    juce::AudioDeviceManager deviceManager;
    auto* device = JackTestDevice::openDevice (deviceManager, root / "appdata");
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getTypeName(), "JACK");
    const auto rate = device->getCurrentSampleRate();
    const auto blockSize = device->getCurrentBufferSizeSamples();
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (blockSize, 256);

    BrevoxaAudioProcessor engine ({ root / "appdata", root / "library" }, EngineStartup{});
    juce::AudioProcessorPlayer player;
    player.setProcessor (&engine);
    // Adding the callback while a device is open makes the player prepare its processor with the
    // device's rate and block size. That is why the processor is set first and the engine can be
    // checked right after this call.
    deviceManager.addAudioCallback (&player);

    EXPECT_EQ (engine.getSampleRate(), rate);
    EXPECT_EQ (engine.getBlockSize(), blockSize);

    // The device calls back once it shows its ports connected; the first
    // blocks may come late on a busy machine.
    EXPECT_TRUE (JackTestDevice::waitForActiveChannels (*device, 2, 2));
    // The measurement below starts only after a first block, so a slow start does not lower the
    // measured rate.
    ASSERT_TRUE (
        JackTestDevice::waitFor ([&] { return engine.getProcessedBlockCount() > 0; }, 60000));

    // The device clock drives the engine: over a couple of seconds the block
    // count follows the device's rate (the bound is loose; this is no speed test).
    const auto startBlocks = engine.getProcessedBlockCount();
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (2000);
    const auto blocks = engine.getProcessedBlockCount() - startBlocks;
    // Uses the time that really passed, since the sleep may last longer than asked.
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    // At 48000 Hz and 256 samples a block, 2 seconds give 375 blocks, so the bounds below accept
    // about 263 to 487.
    const auto expected = seconds * rate / blockSize;

    EXPECT_GT ((double) blocks, expected * 0.7);
    EXPECT_LT ((double) blocks, expected * 1.3);

    // Detach from the device first, so that its thread no longer calls the player when the
    // processor is taken away.
    deviceManager.removeAudioCallback (&player);
    player.setProcessor (nullptr);
}

TEST (AudioDeviceStartup, WithoutSettingsOrWithThemCutShortOpensTheDefaultDeviceWithOutputsOnly)
{
    ASSERT_TRUE (JackTestDevice::serverNamed())
        << "run through scripts/test, which starts a JACK server";

    TempFolder root;
    // Complete settings are written only as the source for the cut short forms. They are read
    // before the loop, which deletes or overwrites the file.
    JackTestDevice::writeDeviceSettings (root.get(), 48000.0, 256);
    const auto file = root / "audio_device_settings.xml";

    // A file cut short is no settings file, however much of it was written.
    std::vector<CutShortXml::Form> cases = { { "no file", {} } };
    for (const auto& form : CutShortXml::formsOf (file.loadFileAsString()))
        cases.push_back (form);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Empty text stands for a missing file, so the first case deletes the settings written
        // above.
        if (c.text.isEmpty())
            ASSERT_TRUE (file.deleteFile());
        else
            ASSERT_TRUE (file.replaceWithText (c.text));

        // A fresh manager for each case keeps a device opened by an earlier one from satisfying
        // the checks.
        juce::AudioDeviceManager deviceManager;
        EXPECT_EQ (openStartupAudioDevice (deviceManager, root.get()), "");

        auto* device = deviceManager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr);
        JackTestDevice::waitForActiveChannels (*device, 0, 2);
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 0);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    }
}

TEST (AudioDeviceStartup, AForeignSettingsFileOpensTheDefaultDeviceWithTwoInputs)
{
    ASSERT_TRUE (JackTestDevice::serverNamed())
        << "run through scripts/test, which starts a JACK server";

    TempFolder root;
    // This is well-formed XML with another root tag, so it parses, unlike a cut short file. The
    // expected result differs too: two inputs instead of none.
    EXPECT_TRUE ((root / "audio_device_settings.xml").replaceWithText ("<SOMETHING_ELSE/>"));

    juce::AudioDeviceManager deviceManager;
    EXPECT_EQ (openStartupAudioDevice (deviceManager, root.get()), "");

    auto* device = deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    JackTestDevice::waitForActiveChannels (*device, 2, 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 2);
}

TEST (AudioDeviceStartup, WithNoDeviceAnywhereTheEngineStillRuns)
{
    // Point JACK at a server that does not exist: with ALSA empty on this
    // machine there is then no device at all, like a machine without a sound card.
    const juce::String previous = std::getenv ("JACK_DEFAULT_SERVER");
    setenv ("JACK_DEFAULT_SERVER", "tamberlo-no-such-server", 1);

    {
        // The inner scope destroys the manager and engine before the environment variable is put
        // back. The checks inside are all EXPECTs, so a failing one does not skip that step.
        TempFolder root;
        juce::AudioDeviceManager deviceManager;
        openStartupAudioDevice (deviceManager, root.get());

        bool anyDeviceListed = false;

        for (auto* type : deviceManager.getAvailableDeviceTypes())
            anyDeviceListed = anyDeviceListed || ! type->getDeviceNames (false).isEmpty();

        // A machine may still list an output device, so the null check applies only when no type
        // lists one.
        if (! anyDeviceListed)
        {
            EXPECT_EQ (deviceManager.getCurrentAudioDevice(), nullptr);
        }

        BrevoxaAudioProcessor engine ({ root / "appdata", root / "library" }, EngineStartup{});
        juce::AudioProcessorPlayer player;
        player.setProcessor (&engine);
        deviceManager.addAudioCallback (&player);
        deviceManager.removeAudioCallback (&player);
        player.setProcessor (nullptr);
        EXPECT_TRUE ((root / "appdata").isDirectory());
    }

    setenv ("JACK_DEFAULT_SERVER", previous.toRawUTF8(), 1);
}

TEST (AudioDeviceStartup, AStartWithoutADeviceSaysWhyAndWhereToChooseOne)
{
    // Never initialised, so it has no current device.
    juce::AudioDeviceManager deviceManager;

    for (const auto* error : { "", "Could not open the ALSA device" })
    {
        SCOPED_TRACE (error);
        const auto notice = noDeviceNotice (deviceManager, error);
        ASSERT_TRUE (notice.has_value());
        EXPECT_EQ (notice->first, "No Audio Device");
        // An error text must appear in the notice as given; an empty one must give the general
        // sentence instead.
        EXPECT_TRUE (notice->second.contains (*error != 0 ? juce::String (error)
                                                          : "No audio device was found"));
        EXPECT_TRUE (notice->second.contains ("Setup > Audio Device Settings..."));
    }
}

namespace
{
/** A device type with no devices that counts its scans. */
struct CountingType : juce::AudioIODeviceType
{
    // The counter is held by reference because the manager owns the type, while the test reads the
    // count from the manager.
    explicit CountingType (int& scansToCount)
        : juce::AudioIODeviceType ("Counting"), scans (scansToCount)
    {
    }

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames (bool) const override { return {}; }
    int getDefaultDeviceIndex (bool) const override { return -1; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        return nullptr;
    }

    int& scans;
};

// Overriding the creation of types replaces the platform's own, so no real JACK or ALSA scan runs
// in this test.
struct CountingManager : juce::AudioDeviceManager
{
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override
    {
        // The array takes ownership of the new object.
        types.add (new CountingType (scans));
    }

    int scans = 0;
};
} // namespace

TEST (AudioDeviceStartup, ScansEachDeviceTypeOnce)
{
    // A JACK scan opens and closes a client: a second one at start is a tenth
    // of a second the window cannot answer in.
    for (const auto withSettings : { false, true })
    {
        SCOPED_TRACE (withSettings ? "with settings" : "without settings");
        TempFolder root;

        if (withSettings)
            JackTestDevice::writeDeviceSettings (root.get(), 48000.0, 256);

        CountingManager deviceManager;
        openStartupAudioDevice (deviceManager, root.get());
        // The count covers both the opening and whatever the manager scans by itself, so a
        // repeated scan would show as 2.
        EXPECT_EQ (deviceManager.scans, 1);
        // With exactly one type registered, the total above is also the count per type.
        EXPECT_EQ (deviceManager.getAvailableDeviceTypes().size(), 1);
    }
}
