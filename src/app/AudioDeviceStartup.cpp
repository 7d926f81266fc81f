/*
 * Opens the audio device at start-up and words the notice for when none opens. The first attempt's
 * error is returned even if the fallback then succeeds, so noDeviceNotice goes by the current
 * device and uses the error only as the reason.
 */
#include "AudioDeviceStartup.h"

#include "MainAppMenuBar.h"
#include "appscreens/AudioTab.h"
#include "reels/XmlReadGate.h"

namespace
{
void enableEveryInputChannel (juce::AudioDeviceManager& deviceManager)
{
    auto* device = deviceManager.getCurrentAudioDevice();

    if (device == nullptr)
        return;

    const auto available = device->getInputChannelNames().size();

    // With all inputs already active, the device is not set up a second time.
    if (device->getActiveInputChannels().countNumberOfSetBits() >= available)
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    // While this flag is set the manager picks the inputs itself and ignores the mask. With it
    // off, a device with 8 inputs gets bits 0 to 7.
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, available, true);
    deviceManager.setAudioDeviceSetup (setup, true);
}
} // namespace

juce::String openStartupAudioDevice (juce::AudioDeviceManager& deviceManager,
                                     const juce::File& appDataFolder)
{
    const auto settingsFile = appDataFolder.getChildFile ("audio_device_settings.xml");

    std::unique_ptr<juce::XmlElement> saved;

    // If the parse yields nothing, saved stays null and the start goes on as if there were no
    // file.
    if (settingsFile.existsAsFile())
        saved = XmlReadGate::parseFile (settingsFile, XmlReadGate::appSettings);

    // The framework scans each type as it makes them and again for its first
    // list; made here, they are scanned once (a JACK scan opens a client).
    juce::OwnedArray<juce::AudioIODeviceType> types;
    deviceManager.createAudioDeviceTypes (types);

    // removeAndReturn gives up the array's ownership, so each type has one owner, and taking index
    // 0 keeps their order.
    while (! types.isEmpty())
        deviceManager.addAudioDeviceType (
            std::unique_ptr<juce::AudioIODeviceType> (types.removeAndReturn (0)));

    const auto error = saved != nullptr ? deviceManager.initialise (2, 2, saved.get(), true)
                                        : deviceManager.initialise (0, 2, nullptr, true);

    if (error.isNotEmpty())
    {
        // The second attempt's own error means there is no usable device: the
        // application runs without audio.
        deviceManager.initialise (2, 2, nullptr, true);
        enableEveryInputChannel (deviceManager);
    }

    return error;
}

juce::String audioSettingsWay()
{
    return juce::String ("Setup > ") + MainAppMenuBar::audioDeviceSettingsItem
           + " (with a reel open: Setup > " + MainAppMenuBar::settingsItem + ", then "
           + AudioTab::configureCaption + ")";
}

std::optional<std::pair<juce::String, juce::String>>
noDeviceNotice (const juce::AudioDeviceManager& deviceManager, const juce::String& openError)
{
    if (deviceManager.getCurrentAudioDevice() != nullptr)
        return std::nullopt;

    const auto reason =
        openError.isNotEmpty() ? openError.trim() : juce::String ("No audio device was found.");
    return std::make_pair (
        juce::String ("No Audio Device"),
        "Tamberlo could not open an audio device:\n" + reason
            + "\n\nThe machine cannot play or record until one is open. Choose a device under "
            + audioSettingsWay() + ".");
}
