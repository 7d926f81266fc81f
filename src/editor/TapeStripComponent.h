#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The strip under the deck that shows a 30-second cycle of the tape's defect
    map and the waveform. For now it keeps the view range the editor's controls
    set and draws the strip's frame and time grid; brushes and scrubbing come
    later. Message thread. */
class TapeStripComponent : public juce::Component
{
public:
    static constexpr double cycleSeconds = 30.0;
    static constexpr double minSpanSeconds = 2.0;

    explicit TapeStripComponent (BrevoxaAudioProcessor& engine);

    /** The shown part of the cycle: start 0..30 s, span 2..30 s. */
    void setViewRange (double startSeconds, double spanSeconds);
    double getViewStartSeconds() const noexcept { return viewStart; }
    double getViewSpanSeconds() const noexcept { return viewSpan; }

    void paint (juce::Graphics& g) override;

private:
    BrevoxaAudioProcessor& engine;
    double viewStart = 0.0;
    double viewSpan = cycleSeconds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapeStripComponent)
};
