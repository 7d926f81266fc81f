#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "look/KestromButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The export overlay, 300 by 270: a start and an end time and the four ways
    the mix leaves the machine. OFFLINE EXPORT renders a mixdown file, EXPORT
    STEMS a file per track and aux return, BOUNCE TO TAPE prints the master bus
    of the other tracks back onto one track or a pair, LIVE MIX records the
    output while the tape plays. Every action ends in the close callback; the
    renders run on their own progress threads and report through their own
    notices. Message thread throughout. */
class ExportPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 300, panelHeight = 270;

    /** The children's bounds for a panel `width` wide. */
    struct Layout
    {
        juce::Rectangle<int> startLabel, startSlider, endLabel, endSlider, offline, stems, bounce,
            live, cancel;
    };
    static Layout layoutFor (int width);

    /** A typed time as tape time: minutes, a colon and seconds ("1:30"), or
        minutes alone ("2"), negated by a minus sign anywhere, relative to the
        zero point at `zeroOffset` seconds of tape. */
    static double parseTimeText (const juce::String& text, double zeroOffset);
    /** A tape time as shown: "-" before the zero point, then the whole minutes
        and seconds from it ("%02d:%02d"). */
    static juce::String displayText (double tapeSeconds, double zeroOffset);

    /** "My_Mix" for an empty or "Untitled" reel name, else the name. */
    static juce::String mixName (const juce::String& reelName);
    /** The mixdown's default file: "<name> - Mixdown.wav" in the reel folder's
        "Bounces", or the library's own "Bounces" for an untitled reel. */
    static juce::File defaultMixFile (const juce::File& library, const juce::String& reelName);
    /** The stems' default folder: "Stems_<name>" in the reel's folder. */
    static juce::File defaultStemsFolder (const juce::File& library, const juce::String& reelName);
    /** The bounce's destinations for these track names (empty for "Track n"
        alone): each track mono, then each track and the next as a pair. Item
        k goes onto track k / 2 (0-based), a pair when k is odd. */
    static juce::StringArray bounceDestinations (const juce::StringArray& names);

    /** What a finished live bounce tells its user. */
    struct Notice
    {
        juce::String title, text;
        bool failed = false;
    };
    /** How a live bounce ended, said to the user: its file, or why the file
        is not there, and the audio it lost to a busy computer. */
    static Notice liveBounceEndNotice (const ConsoleMix::LiveBounceEnd& end);

    /** The start and end last used, and the default end they were set
        against, for the whole run of the application. */
    struct RememberedTimes
    {
        bool set = false;
        double start = 0.0, end = 0.0, defaultEnd = 0.0;
    };
    static RememberedTimes& rememberedTimes();

    /** The file and folder dialogs: title, where to start, a folder or a
        file, and what to do with the choice (an empty file for none). Tests
        replace it. */
    using Chooser = std::function<void (const juce::String& title, const juce::File& initial,
                                        bool folder, std::function<void (juce::File)> done)>;
    static Chooser& chooser();

    /** `defaultEnd`: the longest recorded extent in seconds, at least 5. */
    ExportPanel (BrevoxaAudioProcessor& engine, double defaultEnd, std::function<void()> onClose);
    ~ExportPanel() override;

    /** The upload hand-off, set by the owner; the upload mode is not offered
        in this edition. */
    std::function<void (juce::File, juce::String)> uploadCallback;
    std::function<void()> onClose;

    /** The actions behind the buttons. */
    void chooseMixFile (bool live);
    void startMixExport (const juce::File& chosen, bool live);
    void chooseStemsFolder();
    void startStemExport (const juce::File& folder);
    void showBounceToTapeDialog();
    /** The dialog's answer: `item` the chosen destination (0-based), -1 none. */
    void startBounceToTape (int result, int item);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider startSlider, endSlider;
    juce::TextButton cancelButton{ "CANCEL" }, offlineButton{ "OFFLINE EXPORT" },
        stemsButton{ "EXPORT STEMS" }, liveButton{ "LIVE MIX" }, uploadButton,
        bounceButton{ "BOUNCE TO TAPE" };
    juce::Label startLabel, endLabel;

private:
    void storeTimes();
    void close();
    /** Start and end as the renders take them: seconds from the zero point. */
    double startFromZero() const;
    double endFromZero() const;

    BrevoxaAudioProcessor& engine;
    KestromButtonLook buttonLook;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ExportPanel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPanel)
};
