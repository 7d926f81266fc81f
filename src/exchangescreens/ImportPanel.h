#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "look/KestromButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The panel that dropped or chosen audio files open: where on which tracks
    they go, how a stereo file is laid onto tape, the input drive and the four
    print switches. PRINT TO TAPE runs an ImportJob on the import thread behind
    a modal progress window; when it ends the window and the panel close.
    Message thread throughout. */
class ImportPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 360, panelHeight = 522, panelHeightWithMode = 582;
    /** The note's row: two lines of the least text height, as it does not fit on one. */
    static constexpr int noteHeight = 34;
    /** The switches' height: the flat look writes a key's caption at 0.4 of
        it, which reaches the looks' smallest label from 30 px on. */
    static constexpr int switchHeight = 30;

    /** The children's bounds for a panel `width` wide, with or without the
        mode box. */
    struct Layout
    {
        juce::Rectangle<int> header, trackLabel, trackBox, modeLabel, modeBox, timeLabel,
            timeSlider, note, driveLabel, driveSlider, switches[4], cancel, print;
    };
    static Layout layoutFor (int width, int height, bool withMode);

    /** Minutes and seconds ("1:30"), or minutes alone ("2"), to seconds. */
    static double parseTimeText (const juce::String& text);
    /** The text colour itself, or a step darker or lighter until it reads
        at 5.5:1 on the background: 4.5:1 with a margin for the smoothed
        edges of the panel's small letters. */
    static juce::Colour readableOn (juce::Colour text, juce::Colour background);
    static constexpr double minimumContrast = 5.5;

    /** Whole seconds as "%02d:%02d". */
    static juce::String timeText (double seconds);

    /** The track box's items for these track names (empty for "Track n"
        alone), paired when a single file of 2+ channels splits. */
    static juce::StringArray trackChoices (const juce::StringArray& names, bool pairing);

    ImportPanel (BrevoxaAudioProcessor& engine, juce::Array<juce::File> files,
                 std::function<void()> onClose);
    ~ImportPanel() override;

    /** Refills the track box, keeping the selection (N - 1 for N when paired). */
    void updateTrackChoices();

    /** PRINT TO TAPE. */
    void startImport();

    void paint (juce::Graphics&) override;
    void resized() override;

    bool showsModeBox() const noexcept { return channelCount >= 2; }

    std::function<void()> onClose;

    juce::Label header, trackLabel, timeLabel, modeLabel, driveLabel, note;
    juce::ComboBox trackBox, modeBox;
    juce::Slider timeSlider, driveSlider;
    juce::TextButton physicsButton{ "PRINT TAPE PHYSICS" }, gainEqButton{ "PRINT TRACK GAIN & EQ" },
        nameButton{ "AUTO-NAME SCRIBBLE STRIP" }, groupButton{ "AUTO-GROUP STEREO TRACKS" },
        printButton{ "PRINT TO TAPE" }, cancelButton{ "CANCEL" };

private:
    class ProgressWindow;

    /** The hardware keys with black captions also when switched on. */
    struct SwitchLook : KestromButtonLook
    {
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted,
                             bool down) override;
    };

    BrevoxaAudioProcessor& engine;
    juce::Array<juce::File> files;
    SwitchLook buttonLook;
    int channelCount = 1;
    bool batch = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportPanel)
};
