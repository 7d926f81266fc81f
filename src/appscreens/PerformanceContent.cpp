/*
 * Shows four lines of figures about the running engine and keeps them fresh with a timer. Each
 * tick of timerCallback reads the engine, has the static text functions turn the numbers into
 * strings, and sets text and colour on the labels together. Colours come from the framework's
 * default look at that moment, so a change of look is picked up without any stored state. The
 * constructor lays the labels out and fills them before it starts the timer.
 */
#include "PerformanceContent.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"

namespace
{
// Null when the default look is of another class; callers then use their own fixed colours.
ModernLookAndFeel* flatLook()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}

juce::Colour groundColour()
{
    if (auto* flat = flatLook())
        return flat->getThemeColour (ModernLookAndFeel::chassis1);

    return juce::Colour (0xff222222);
}
} // namespace

PerformanceContent::PerformanceContent (BrevoxaAudioProcessor& e) : engine (e)
{
    for (auto* label : { &loadLabel, &memoryLabel, &pluginLabel, &formatLabel })
    {
        label->setFont (MachineFonts::caption (14.0f));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
        addAndMakeVisible (label);
    }

    // Setting the size runs resized(), so the labels have their bounds before the first texts
    // arrive.
    setSize (defaultWidth, defaultHeight);
    // Without this first call the labels would stay empty until the timer's first tick.
    timerCallback();
    startTimer (250);
}

PerformanceContent::~PerformanceContent()
{
    // The Timer base is destroyed after the labels, so the ticks have to end here, while the
    // labels still exist.
    stopTimer();
}

juce::String PerformanceContent::loadText (float loadPercent)
{
    return "Audio DSP Load: " + juce::String (loadPercent, 1) + "%";
}

juce::Colour PerformanceContent::loadColour (float loadPercent, juce::Colour normal)
{
    // The higher limit is tested first, and both tests are strict: 85 gives red, exactly 80
    // orange, and exactly 50 still `normal`.
    if (loadPercent > 80.0f)
        return juce::Colour (0xffff0000);

    if (loadPercent > 50.0f)
        return juce::Colour (0xffffa500);

    return normal;
}

juce::String PerformanceContent::memoryText (int numTracks, int firstTrackSamples,
                                             double sampleRate)
{
    // The rate matters only for the assumed 600 s, because with a real length it cancels out.
    // Eight tracks without tape at 44100 Hz give 8 x 600 x 44100 x 4 / 1048576, shown as 807.5 MB.
    // With no tracks the product is zero whatever the length.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto seconds =
        numTracks > 0 && firstTrackSamples > 0 ? (double) firstTrackSamples / rate : 600.0;
    // Four bytes a sample: every track holds its whole tape as floats.
    const auto megabytes = (double) numTracks * seconds * rate * 4.0 / 1048576.0;
    return "DAW Memory Footprint: ~" + juce::String (megabytes, 1) + " MB";
}

juce::String PerformanceContent::pluginText (int count)
{
    return "Active Plugins/Synths: " + juce::String (count);
}

juce::String PerformanceContent::formatText (int numTracks, double sampleRate, int blockSize)
{
    // 44100 reads as "44.1kHz" and 48000 as "48.0kHz"; a rate of zero is shown as it is, without
    // the fallback that memoryText uses.
    return "Session: " + juce::String (numTracks) + " Tracks  |  "
           + juce::String (sampleRate / 1000.0, 1) + "kHz / " + juce::String (blockSize) + " smp";
}

int PerformanceContent::countPlugins() const
{
    // Read on the message thread, where alone the lists change.
    const auto& slots = engine.getSlots();
    // The four lists count by their size, whatever their entries hold; the two aux places are
    // single pointers and add one each when filled.
    return (int) slots.instrumentSlots.size() + (int) slots.inputInserts.size()
           + (int) slots.trackInserts.size() + (int) slots.masterInserts.size()
           + (slots.aux1Plugin != nullptr ? 1 : 0) + (slots.aux2Plugin != nullptr ? 1 : 0);
}

void PerformanceContent::timerCallback()
{
    auto normal = juce::Colours::white;
    auto secondary = juce::Colour (0xffd3d3d3);
    auto faint = juce::Colour (0xff808080);

    if (auto* flat = flatLook())
    {
        normal = flat->getThemeColour (ModernLookAndFeel::dark);
        // The cast selects the byte overload of withAlpha, where 204 of 255 is 80 % and 153 is 60
        // %; the float overload expects 0 to 1.
        secondary = normal.withAlpha ((juce::uint8) 204);
        faint = normal.withAlpha ((juce::uint8) 153);
    }

    // The faint line stays the quietest, but no fainter than still reads.
    const auto ground = groundColour();
    // The translucent colour is first blended onto the ground, so that contrast is judged on the
    // colour the eye gets.
    faint = ColourContrast::nearestReadable (ground.overlaidWith (faint), { ground },
                                             ColourContrast::readableSmallText);

    const auto load = engine.getDspLoadPercent();
    const auto tracks = engine.getNumTapeTracks();
    // Null without a first track; the length then counts as zero and memoryText falls back to its
    // assumed one.
    auto* first = engine.getTapeTrack (0);
    const auto firstSamples = first != nullptr ? first->getTapeBuffer().getNumSamples() : 0;
    const auto rate = engine.getSampleRate();

    loadLabel.setText (loadText (load), juce::dontSendNotification);
    loadLabel.setColour (juce::Label::textColourId, loadColour (load, normal));
    memoryLabel.setText (memoryText (tracks, firstSamples, rate), juce::dontSendNotification);
    memoryLabel.setColour (juce::Label::textColourId, secondary);
    pluginLabel.setText (pluginText (countPlugins()), juce::dontSendNotification);
    pluginLabel.setColour (juce::Label::textColourId, secondary);
    formatLabel.setText (formatText (tracks, rate, engine.getBlockSize()),
                         juce::dontSendNotification);
    formatLabel.setColour (juce::Label::textColourId, faint);
    // The ground is looked up afresh in paint(), so a new look's background needs this repaint as
    // well as the label colours.
    repaint();
}

void PerformanceContent::paint (juce::Graphics& g)
{
    g.fillAll (groundColour());
}

void PerformanceContent::resized()
{
    // At the default height 120 pixels remain inside the margins, just what four rows of 25 and
    // two gaps of 10 take up.
    auto area = getLocalBounds().reduced (20, 15);
    loadLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    memoryLabel.setBounds (area.removeFromTop (25));
    pluginLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (10);
    formatLabel.setBounds (area.removeFromTop (25));
}
