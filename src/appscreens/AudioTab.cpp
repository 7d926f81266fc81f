/*
 * Shows the state of the audio device and lets the user move the master mix to another output
 * pair. The constructor and a timer both run updateDeviceStatus, which reads the engine's device
 * manager, rebuilds the output choice and rewrites the status text without sending change
 * messages. A choice by the user goes the other way, through masterOutputChanged: it rewrites the
 * track maps and the master pair in the engine, marks the reel changed and asks the editor to
 * refresh its console. Item ids carry the pair between the two paths, as the left channel's index
 * plus one.
 */
#include "AudioTab.h"

#include "SettingsStyles.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/ModernLookAndFeel.h"
#include "look/ScreenContext.h"
#include "look/TextSizes.h"

namespace
{
constexpr int pairsOffered = 12; // the first 24 outputs

// The theme colour needs both the modern flag and a look that really is a ModernLookAndFeel; if
// either is missing, the text is white. choiceBackground follows the same rule.
juce::Colour textColour (juce::LookAndFeel& look, bool minimalUI)
{
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&look); flat != nullptr && minimalUI)
        return flat->getThemeColour (ModernLookAndFeel::dark);

    return juce::Colours::white;
}

juce::Colour choiceBackground (juce::LookAndFeel& look, bool minimalUI)
{
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&look); flat != nullptr && minimalUI)
        return flat->getThemeColour (ModernLookAndFeel::chassis2);

    return juce::Colour (0xff222222);
}

void setUpLabel (juce::Component& page, juce::Label& label, const juce::String& text,
                 const juce::Font& font, juce::Colour colour)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (font);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, colour);
    page.addAndMakeVisible (label);
}

/** Bit n of a 32-bit map, nothing for channels past it. */
juce::uint32 bit (int channel) noexcept
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, hence the range
    // check. The cast to unsigned makes channel 31 a valid shift.
    return channel >= 0 && channel < 32 ? (juce::uint32) 1 << channel : 0u;
}
} // namespace

AudioTab::AudioTab (ScreenContext& c)
    : context (c), engine (c.getEngine()), look (c.getCurrentLook()), minimalUI (c.isModernUI())
{
    const auto text = textColour (look, minimalUI);

    setUpLabel (*this, titleLabel, "CURRENT DEVICE STATUS", juce::Font (16.0f, juce::Font::bold),
                text);
    setUpLabel (*this, statusLabel, "Checking device...",
                juce::Font (juce::Font::getDefaultMonospacedFontName(), 16.0f, juce::Font::bold),
                text.withAlpha ((juce::uint8) 0xe6));
    setUpLabel (*this, outputCaption, "MASTER MIX OUTPUT",
                juce::Font (TextSizes::leastHeight, juce::Font::bold), text);
    setUpLabel (*this, warningLabel,
                "WARNING: Changing Sample Rate will CLOSE the current reel.\nSave your work "
                "before changing settings!",
                juce::Font (13.0f, juce::Font::bold),
                SettingsStyles::readableOnPanel (juce::Colour (0xffff0000)));

    outputChoice.setColour (juce::ComboBox::backgroundColourId, choiceBackground (look, minimalUI));
    outputChoice.setColour (juce::ComboBox::textColourId, text);
    outputChoice.onChange = [this] { masterOutputChanged(); };
    addAndMakeVisible (outputChoice);

    // The editor keeps the one window, which outlives the page.
    configureButton.onClick = [this] { context.openAudioSettings ({}); };

    // In the modern UI the button is left without buttonLook and keeps the look it inherits.
    if (! minimalUI)
        SettingsStyles::stylePushButton (configureButton, buttonLook);

    addAndMakeVisible (configureButton);

    // Replaces the "Checking device..." text at once; the timer's first call comes only 500 ms
    // later.
    updateDeviceStatus();
    startTimer (500);
}

AudioTab::~AudioTab()
{
    stopTimer();
    // buttonLook is the later member and is destroyed before the button, which must not keep
    // pointing to it.
    configureButton.setLookAndFeel (nullptr);
}

std::vector<AudioTab::OutputPair> AudioTab::activeOutputPairs (const juce::StringArray& names,
                                                               const juce::BigInteger& active)
{
    std::vector<OutputPair> pairs;

    for (int k = 0; k < pairsOffered; ++k)
    {
        // For k = 1 these are channels 2 and 3; the item gets id 3, so that no pair has the id 0,
        // which a ComboBox reserves for "nothing selected".
        const auto left = 2 * k, right = 2 * k + 1;

        // Bits beyond the device's channels read as unset, so a device with fewer than 24 outputs
        // needs no separate limit.
        if (! active[left] || ! active[right])
            continue;

        pairs.push_back ({ names[left] + " / " + names[right], left + 1 });
    }

    return pairs;
}

juce::String AudioTab::describeDevice (const juce::String& inputName, int inputChannels,
                                       const juce::String& outputName, int outputChannels,
                                       double sampleRate, int bufferSize)
{
    const auto orNone = [] (const juce::String& name) { return name.isEmpty() ? "None" : name; };
    // 512 samples at 48000 Hz give 10.7 ms; a rate of zero gives 0.0 instead of a division by
    // zero.
    const auto milliseconds = sampleRate > 0.0 ? bufferSize * 1000.0 / sampleRate : 0.0;

    return "INPUT:   " + orNone (inputName) + " (" + juce::String (inputChannels) + " ch)\n"
           + "OUTPUT:  " + orNone (outputName) + " (" + juce::String (outputChannels) + " ch)\n"
           + "RATE:    " + juce::String ((juce::int64) sampleRate) + " Hz\n" + "BUFFER:  "
           + juce::String (bufferSize) + " Samples (" + juce::String (milliseconds, 1) + "ms)";
}

// Moving the master from 0/1 to 2/3 turns mask 7 (channels 0, 1 and 2) into 12: the old bits 3 are
// cleared, leaving 4, and the new bits 12 are added. Mask 1 held only half of the old pair, so it
// becomes 0 and gains nothing.
int AudioTab::remapOutputMask (int mask, int oldL, int oldR, int newL, int newR) noexcept
{
    const auto oldBits = bit (oldL) | bit (oldR);
    auto map = (juce::uint32) mask;
    // Has to be known before the old bits are cleared. The test against 0 matters when both old
    // channels lie outside the map: without it, every mask would count as having had the pair.
    const auto hadBoth = oldBits != 0 && (map & oldBits) == oldBits;

    // Clearing comes before adding, so a channel that belongs to both the old and the new pair
    // stays set.
    map &= ~oldBits;

    if (hadBoth)
        map |= bit (newL) | bit (newR);

    return (int) map;
}

void AudioTab::updateDeviceStatus()
{
    juce::String text ("No Audio Device Open.");
    auto* manager = engine.getAudioDeviceManager();

    // Without a manager or an open device only the status text changes; the output choice keeps
    // its last items.
    if (auto* device = manager != nullptr ? manager->getCurrentAudioDevice() : nullptr)
    {
        const auto setup = manager->getAudioDeviceSetup();
        const auto activeOutputs = device->getActiveOutputChannels();

        // The list is rebuilt on each call, since the device and its active channels may have
        // changed. Nothing here may notify, or a mere refresh would run masterOutputChanged.
        outputChoice.clear (juce::dontSendNotification);

        for (const auto& pair : activeOutputPairs (device->getOutputChannelNames(), activeOutputs))
            outputChoice.addItem (pair.text, pair.id);

        if (outputChoice.getNumItems() == 0)
        {
            outputChoice.addItem ("No Stereo Outputs Available", noPairId);
            outputChoice.setSelectedId (noPairId, juce::dontSendNotification);
        }
        else
        {
            // masterL counts from 0 and ids from 1. If the master's pair is not on offer, the
            // first item is shown, but the engine's master pair stays as it is.
            const auto masterId = engine.getConsole().masterL.load() + 1;
            const auto hasMaster = outputChoice.indexOfItemId (masterId) >= 0;
            outputChoice.setSelectedId (hasMaster ? masterId : outputChoice.getItemId (0),
                                        juce::dontSendNotification);
        }

        text = describeDevice (setup.inputDeviceName,
                               device->getActiveInputChannels().countNumberOfSetBits(),
                               setup.outputDeviceName, activeOutputs.countNumberOfSetBits(),
                               setup.sampleRate, setup.bufferSize);
    }

    if (statusLabel.getText() != text)
        statusLabel.setText (text, juce::dontSendNotification);
}

void AudioTab::masterOutputChanged()
{
    const auto id = outputChoice.getSelectedId();

    // Id 0 means that nothing is selected, and noPairId (999) is the placeholder; neither names a
    // pair.
    if (id < 1 || id > 998)
        return;

    auto& console = engine.getConsole();
    // Id 3 stands for channels 2 and 3: the left one is id - 1 and the right one is the id itself.
    const auto newL = id - 1, newR = id;
    // The old pair is read before anything is stored, because each track's map is judged against
    // it.
    const auto oldL = console.masterL.load(), oldR = console.masterR.load();
    // Bounds the loop by both the tracks in use and the size of the map array.
    const auto tracks = juce::jmin (engine.getNumTapeTracks(), (int) console.outputMap.size());

    for (size_t t = 0; t < (size_t) tracks; ++t)
        console.outputMap[t].exchange (
            remapOutputMask (console.outputMap[t].load(), oldL, oldR, newL, newR));

    console.masterL.exchange (newL);
    console.masterR.exchange (newR);
    engine.markReelChanged();

    context.refreshConsole();
}

void AudioTab::resized()
{
    // Rows are taken from the top in reading order, so changing one height moves everything below
    // it. On a page that is too low, the last rows shrink, down to nothing.
    auto area = getLocalBounds().reduced (20);
    const auto take = [&area] (int height)
    { return area.removeFromTop (juce::jmin (height, area.getHeight())); };

    titleLabel.setBounds (take (30));
    statusLabel.setBounds (take (90));
    take (5);
    outputCaption.setBounds (take (20));
    outputChoice.setBounds (take (30).reduced (20, 0));
    take (10);
    configureButton.setBounds (take (40).reduced (40, 0));
    // The remote-pairing row stays empty: nothing can be paired here.
    take (10);
    take (40);
    take (10);
    warningLabel.setBounds (take (50));
}
