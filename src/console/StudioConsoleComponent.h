#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The mixer console of the machine: eight channel strips per page, the master
    section and the studio rack. For now it draws the console's frame and the
    page's strip outlines with their track names; the strips come later.
    Message thread. */
class StudioConsoleComponent : public juce::Component
{
public:
    explicit StudioConsoleComponent (BrevoxaAudioProcessor& engine);

    /** Shows tracks first .. first + 7 (0-based: 0, 8 or 16). */
    void setTrackPage (int firstTrack);
    int getTrackPage() const noexcept { return trackPage; }

    /** Rebuilds the strips from the engine (track count, names, routing). */
    void refreshStrips();

    /** Masking tape over the scribble strips. */
    void setMaskingTapeVisible (bool visible);
    bool isMaskingTapeVisible() const noexcept { return maskingTape; }

    /** The flat look's drawing instead of the vintage one. */
    void setFlatLook (bool flat);

    void paint (juce::Graphics& g) override;

private:
    BrevoxaAudioProcessor& engine;
    int trackPage = 0;
    int numTracks = 0;
    bool maskingTape = false;
    bool flatLook = false;
    juce::StringArray trackNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioConsoleComponent)
};
