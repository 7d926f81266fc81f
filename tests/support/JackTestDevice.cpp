#include "JackTestDevice.h"

#include <gtest/gtest.h>

namespace JackTestDevice
{
void writeDeviceSettings (const juce::File& folder, double sampleRate, int bufferSize)
{
    folder.createDirectory();
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", sampleRate);
    setup.setAttribute ("audioDeviceBufferSize", bufferSize);
    EXPECT_TRUE (setup.writeTo (folder.getChildFile ("audio_device_settings.xml")));
}

bool waitForActiveChannels (juce::AudioIODevice& device, int inputs, int outputs)
{
    const auto shows = [&]
    {
        return device.getActiveInputChannels().countNumberOfSetBits() == inputs
               && device.getActiveOutputChannels().countNumberOfSetBits() == outputs;
    };

    for (int second = 0; second < 60 && ! shows(); ++second)
    {
        if (waitFor (shows, 1000))
            break;

        // A connection made and taken away again: no port of a client changes,
        // and every client hears of it.
        runTool ({ "jack_connect", "system:capture_1", "system:playback_1" });
        runTool ({ "jack_disconnect", "system:capture_1", "system:playback_1" });
    }

    return shows();
}

juce::String runTool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;

    if (! tool.start (arguments))
    {
        ADD_FAILURE() << "could not start " << arguments[0];
        return {};
    }

    auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (5000);
    return output;
}

bool waitFor (const std::function<bool()>& condition, int limitMs)
{
    for (int waited = 0; waited < limitMs && ! condition(); waited += 20)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    return condition();
}
} // namespace JackTestDevice
