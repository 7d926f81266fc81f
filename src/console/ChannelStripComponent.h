#pragma once

#include "look/KestromButtonLook.h"
#include "look/MarkerLabelLook.h"
#include "look/RightClickSlider.h"
#include "look/TimerRepaints.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;
class ModernLookAndFeel;
class ScreenContext;

/** One channel strip of the studio console, bound to one track at a time:
    meter with the track number, I/O routing, trim, three-band EQ with PRINT
    EQ, inserts, two sends, pan, AUTO, phase, mute, solo, monitor, arm, the
    fader and the scribble strip. Paging re-binds it with setTrackIndex.

    Its definition is split by concern: controls and reactions here, the
    routing and context menus, groups and drag to swap in _Menus.cpp, layout
    and drawing in _Paint.cpp. The editor's look, masking tape and learn
    state come from the context the console hands down. Message thread
    throughout. */
class ChannelStripComponent : public juce::Component, public juce::DragAndDropTarget
{
public:
    /** A strip of the engine that `context` shows; the context outlives it. */
    ChannelStripComponent (int trackIndex, ScreenContext& context);
    ~ChannelStripComponent() override;

    /** Re-binds the strip to another track: IDs, attachments, texts, lamps. */
    void setTrackIndex (int index);
    int getTrackIndex() const noexcept { return trackIndex; }

    /** The scribble strip's text from the reel's "TrackName_n". */
    void updateNameLabel();
    /** Deletes the strip's track insert window, when one is open. */
    void closeInsertWindow();
    /** The strip's track insert window, null while none is open. */
    juce::Component* getInsertWindow() const noexcept { return insertWindow.getComponent(); }
    /** The I/O button's text and colour from the track's routing. */
    void updateRoutingLabels();
    /** The monitor button from "MON_n". */
    void updateMonitorButton();
    /** The AUTO button from the mode of the track's lane. */
    void updateAutomationButton();

    /** Moves name editing to the previous or next strip of the console; no wrap. */
    void focusNeighbourName (bool backwards);

    /** One tick of the strip's 41 ms work; the console's timer calls it. */
    void runTimerTick() { timerCallback(); }

    /** The clock the arm lamp blinks by; the millisecond counter unless a test
        sets another. */
    void setClock (std::function<juce::uint32()> clock) { msClock = std::move (clock); }

    //==============================================================================
    // Menus (_Menus.cpp). Each shows a menu built by a function of its own,
    // so that tests walk the menus and call the result handlers.

    /** The I/O button's click: input and output submenus. */
    void showRoutingMenu();
    juce::PopupMenu makeRoutingMenu();
    /** The routing choice `result`, with the master pair read when the menu opened. */
    void applyRoutingChoice (int result, int masterL, int masterR);

    /** The AUTO button's menu, ticked at the lane's mode. */
    static juce::PopupMenu makeAutomationMenu (int mode);
    void applyAutomationChoice (int result);

    /** The strip's context menu of its meter area. */
    juce::PopupMenu makeContextMenu();
    void applyContextChoice (int result);

    /** The two questions of the context menu; each acts on the track `track`
        taken when the menu opened, whatever the strip shows by then. */
    void askEraseTrack (int track);
    void askClearAutomation (int track);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** The drag's description and the dragged strip's track property. */
    static constexpr const char* dragDescription = "TrackStrip";
    static constexpr const char* dragTrackProperty = "trackIdx";

    /** The group dot's colour of group 1-12 (white above). */
    static juce::Colour groupColour (int group) noexcept;

    float getMeterLevel() const noexcept { return meterLevel; }
    /** The meter level as of the timer's last repaint of the meter. */
    float getShownMeterLevel() const noexcept { return shownLevel; }

    /** How often the timer asked for a repaint, and the last area it asked for:
        an idle strip asks for none. */
    int getTimerRepaintCount() const noexcept { return timerRepaints.getCount(); }
    juce::Rectangle<int> getLastTimerRepaint() const noexcept
    {
        return timerRepaints.getLast().getBounds();
    }
    bool isDragHovering() const noexcept { return dragHover; }

private:
    struct StripTabListener : public juce::KeyListener
    {
        ChannelStripComponent* owner = nullptr;
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    };

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void timerCallback();

    void setupKnob (RightClickSlider& knob, const juce::String& prefix, juce::uint32 fillColour,
                    const juce::String& tooltip);
    void setUpStripButton (juce::TextButton& button, const juce::String& tooltip);
    void installValueFormatters();
    void setKnobReturnValue (RightClickSlider& knob);
    void rebindAttachments();

    // Reactions
    void selectWaveform();
    void knobValueChanged (RightClickSlider& knob);
    void faderDragStarted();
    void faderDragEnded();
    void preClicked();
    void insClicked();
    void armClicked();
    void monitorClicked();
    void muteOrSoloClicked (juce::TextButton& button, const juce::String& prefix);
    void autoClicked();
    void nameEdited();

    // Engine helpers
    juce::RangedAudioParameter* parameter (const juce::String& id) const;
    float rawValue (const juce::String& id, float fallback = 0.0f) const;
    bool switchOn (const juce::String& id) const { return rawValue (id) > 0.5f; }
    void setNormalised (const juce::String& id, float value) const;
    /** The track's group when it is 1-12 and enabled, else 0. */
    int enabledGroup() const noexcept;
    /** Other tracks of the reel in group g (lanes 0-25). */
    juce::Array<int> otherTracksInGroup (int group) const;
    bool trackHasInserts() const;
    juce::String id (const juce::String& prefix) const
    {
        return prefix + juce::String (trackNumber);
    }

    // Drawing (_Paint.cpp)
    bool isFlat() const;
    bool isDark() const;
    ModernLookAndFeel* flatLook() const;
    void paintMeter (juce::Graphics&);
    void paintCaptions (juce::Graphics&);
    void paintArmLamp (juce::Graphics&);
    void paintFaderMarks (juce::Graphics&);

    StripTabListener tabListener;
    int trackIndex = 0;
    int trackNumber = 1;

public:
    juce::Label nameLabel;

private:
    ScreenContext& context;
    BrevoxaAudioProcessor& engine;
    int lowCpuTick = 0;
    KestromButtonLook buttonLook;
    MarkerLabelLook labelLook;

public:
    // The controls: tests and the console click them as a user would.
    juce::TextButton ioButton{ "I/O" };
    RightClickSlider trimKnob;
    juce::TextButton preButton{ "PRE" }, insButton{ "INS" };
    juce::Component::SafePointer<juce::Component> insertWindow;
    RightClickSlider highKnob, midFreqKnob, midGainKnob, lowKnob, aux1Knob, aux2Knob, panKnob;
    RightClickSlider volumeFader;
    juce::ToggleButton armButton{ "R" };
    juce::TextButton monitorButton{ "T" }, muteButton{ "MUTE" }, soloButton{ "SOLO" },
        phaseButton{ juce::CharPointer_UTF8 ("\xc3\x98") }, autoButton{ "AUTO" };

private:
    std::unique_ptr<ButtonAttachment> muteAttachment, soloAttachment, phaseAttachment;
    std::unique_ptr<SliderAttachment> trimAttachment;
    std::unique_ptr<ButtonAttachment> preAttachment;
    std::unique_ptr<SliderAttachment> highAttachment, midFreqAttachment, midGainAttachment,
        lowAttachment, aux1Attachment, aux2Attachment, volumeAttachment, panAttachment;
    float meterLevel = 0.0f;
    bool dragHover = false;
    juce::uint32 lastPressTime = 0;

    // Which knob the mouse holds (the group link follows only the hand).
    juce::Slider* heldKnob = nullptr;
    float shownLevel = -1.0f; // the meter level last repainted
    static constexpr float meterRepaintStep = 0.002f;
    int lastLampState = -1;
    TimerRepaints timerRepaints;
    std::function<juce::uint32()> msClock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelStripComponent)
};
