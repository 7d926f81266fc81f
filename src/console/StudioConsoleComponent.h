#pragma once

#include "ChannelStripComponent.h"
#include "look/KestromButtonLook.h"
#include "look/RightClickSlider.h"
#include "pluginscreens/StudioRackComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;
class ScreenContext;

/** The mixing desk of the machine: a master column with the master meters,
    the studio rack's place and the two aux returns, and eight channel strips
    that show one page of eight tracks. The editor lays its master fader over
    the master column; the console draws that fader's track. Each tick of the
    editor's status timer follows the master meters and the aux lanes' modes. It is the drag
    container for strips dragged onto each other. Message thread throughout. */
class StudioConsoleComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    static constexpr int numStrips = 8;

    /** The console of the engine that `context` shows; it hands the context
        to its strips and must outlive the console. */
    explicit StudioConsoleComponent (ScreenContext& context);
    ~StudioConsoleComponent() override;

    /** Shows tracks first .. first + 7 (0-based); strips past the reel are
        disabled and drawn at opacity 0.3. */
    void setTrackPage (int firstTrack);
    int getTrackPage() const noexcept { return trackPage; }

    /** The rack's units, then every strip's name and routing again from the
        engine (reel loads, imports, routing and rack changes, reordering). */
    void refreshStrips();

    /** Shows or hides every strip's scribble strip. */
    void setMaskingTapeVisible (bool visible);
    bool isMaskingTapeVisible() const noexcept { return maskingTape; }

    /** Where the eight strips lie, in console coordinates. */
    juce::Rectangle<int> getStripsArea() const;

    /** The editor's look changed: the layout follows (the look itself is read
        from the default look-and-feel). */
    void setFlatLook (bool flat);

    /** An aux AUTO button's text, colours and toggle from a lane mode. */
    static void updateAuxAutomationButton (juce::TextButton& button, int mode);
    /** The AUTO menu of lane 24 or 25, shown at the mouse. */
    void showAutomationModeMenu (int lane, juce::TextButton& button);
    /** A choice of that menu (0: dismissed). */
    void applyAutomationModeChoice (int lane, juce::TextButton& button, int result);

    ChannelStripComponent* getStrip (int index) noexcept { return strips[index]; }
    /** The studio rack in the master column. */
    StudioRackComponent& getRack() noexcept { return rack; }
    /** Deletes every strip's track insert window. */
    void closeTrackInsertWindows();
    int indexOfStrip (const ChannelStripComponent* strip) const noexcept
    {
        return strips.indexOf (strip);
    }

    /** One tick of the editor's 41 ms status timer: every strip's, then the
        console's own. The console has no timer of its own, so that the
        editor's screens change, and are painted, together. Message thread. */
    void tick();

    /** The console's own work of one tick (without the strips'). */
    void runTimerTick() { consoleTick(); }

    /** How often the timer asked for a repaint: a silent console asks for none. */
    int getTimerRepaintCount() const noexcept { return timerRepaints.getCount(); }

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void consoleTick();
    bool isFlat() const;
    void setUpAuxFader (RightClickSlider& fader, const juce::String& paramId, int lane);
    void setUpAuxPan (RightClickSlider& knob, const juce::String& paramId);
    /** What the master meters show at a paint. */
    struct MasterMeters
    {
        float left = 0.0f, right = 0.0f;
        bool clip = false;
        double avgL = 0.0, avgR = 0.0, holdL = 0.0, holdR = 0.0;
    };
    void paintMasterColumn (juce::Graphics&, bool flat, bool lowCpu, const MasterMeters&);
    void paintFaderTrack (juce::Graphics&, juce::Rectangle<int> area, float trackWidth,
                          float trackInset, const juce::String& paramId, bool flat);
    double meterValue (const char* key) const;

    BrevoxaAudioProcessor& engine;
    juce::OwnedArray<ChannelStripComponent> strips;
    StudioRackComponent rack;

public:
    RightClickSlider aux1Return, aux2Return, aux1Pan, aux2Pan;
    juce::TextButton aux1Mute{ "MUTE" }, aux2Mute{ "MUTE" }, aux1Auto{ "AUTO" }, aux2Auto{ "AUTO" };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> aux1ReturnAttachment, aux2ReturnAttachment, aux1PanAttachment,
        aux2PanAttachment;
    std::unique_ptr<ButtonAttachment> aux1MuteAttachment, aux2MuteAttachment;
    KestromButtonLook buttonLook;

    int trackPage = 0;
    bool maskingTape = false;
    bool clipShown = false; // the clip lamp as last painted
    TimerRepaints timerRepaints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioConsoleComponent)
};
