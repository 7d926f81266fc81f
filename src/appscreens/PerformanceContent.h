#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The performance monitor's lines: the engine's DSP load, a memory estimate
    of the reel's tracks, the plug-ins and built-in devices in use, and the
    session's format; filled at once and then every 250 ms. Message thread. */
class PerformanceContent : public juce::Component, private juce::Timer
{
public:
    static constexpr int defaultWidth = 340, defaultHeight = 150;

    explicit PerformanceContent (BrevoxaAudioProcessor& engine);
    ~PerformanceContent() override;

    //==============================================================================
    // The lines' texts and the load's colour. Any thread.

    static juce::String loadText (float loadPercent);
    /** Red above 80 %, orange above 50 %, else `normal`. */
    static juce::Colour loadColour (float loadPercent, juce::Colour normal);
    /** The tracks' tape in memory: the first track's length stands for all;
        600 s when there is no track or no tape yet. */
    static juce::String memoryText (int numTracks, int firstTrackSamples, double sampleRate);
    static juce::String pluginText (int count);
    static juce::String formatText (int numTracks, double sampleRate, int blockSize);

    /** One refresh now, as the timer does. */
    void refresh() { timerCallback(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** The labels take the new look's colours at once, not at the next tick. */
    void lookAndFeelChanged() override { refresh(); }

    juce::Label loadLabel, memoryLabel, pluginLabel, formatLabel;

private:
    void timerCallback() override;
    int countPlugins() const;

    BrevoxaAudioProcessor& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceContent)
};
