// The least a window and an audio device cost at rest: a window of the
// application's size with a tooltip window, and the JACK device the
// application opens running a callback that only clears its outputs. The
// CPU share bench measures it beside the application, so that the machine's
// stopped figure can be read against what the framework and the audio server
// take by themselves (the display's frame timer, the tooltip's and the
// desktop's pointer checks, one wake-up per audio block).
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class Silence final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

class Wall final : public juce::Component
{
public:
    Wall()
    {
        setOpaque (true);
        setSize (1920, 1050);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }

private:
    juce::TooltipWindow tooltips{ this };
};

class FloorApp final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Tamberlo Framework Floor"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> (getApplicationName(), juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new Wall(), true);
        window->setVisible (true);

        devices.setCurrentAudioDeviceType ("JACK", true);
        const auto problem = devices.initialise (0, 2, nullptr, true);

        if (problem.isNotEmpty() || devices.getCurrentAudioDevice() == nullptr)
        {
            std::cerr << "no JACK device: " << problem << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

        devices.addAudioCallback (&silence);
    }

    void shutdown() override
    {
        devices.removeAudioCallback (&silence);
        devices.closeAudioDevice();
        window.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    juce::AudioDeviceManager devices;
    Silence silence;
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (FloorApp)
