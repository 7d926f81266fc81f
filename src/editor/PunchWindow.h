#pragma once

#include "look/KestromButtonLook.h"
#include "look/RightClickSlider.h"
#include "look/ToolWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrevoxaAudioProcessor;

/** "Auto-Punch Settings": the tool window where the user sets how punch-in
    recording works (automatic between the loop points or manual, monitor
    muting and level, pre- and post-roll, loop punching, the crossfade) and
    the punch points themselves, as minutes and seconds from the counter's zero
    point as it stood when the window opened. Every switch and amount is an
    engine parameter; the punch points are the engine's loop points, followed
    while the window is open.

    Keys the window does not use go to the opener's forwarders, so the
    transport shortcuts keep working while it has the focus. Message thread. */
class PunchWindow : public ToolWindow, private juce::Timer
{
public:
    static constexpr int contentWidth = 420;
    static constexpr int contentHeight = 360;

    /** Opens the window on the desktop in `look` (the editor's). */
    PunchWindow (BrevoxaAudioProcessor& engine, juce::LookAndFeel& look);
    ~PunchWindow() override;

    void resized() override;
    /** Takes the colours and keys of the new look, as the window opened in it would. */
    void lookAndFeelChanged() override;

    /** The zero point the times are shown from (taken at opening). */
    double getZeroOffset() const noexcept { return zeroOffset; }

    /** One tick of the 100 ms follow. */
    void runFollowTick() { timerCallback(); }

    juce::TextButton autoPunchButton{ "ENABLE AUTO-PUNCH" }, manualButton{ "MANUAL" },
        muteMonitorButton{ "MUTE MONITOR" }, preRollButton{ "PRE-ROLL" },
        postRollButton{ "POST-ROLL" }, loopPunchButton{ "LOOP PUNCH" },
        crossfadeButton{ "AUTO X-FADE" };
    juce::Label crossfadeLabel, tipLabel, punchInLabel, punchOutLabel, monitorVolumeLabel,
        rollTimeLabel;
    RightClickSlider crossfadeSlider, punchInSlider, punchOutSlider, monitorVolumeSlider,
        rollTimeSlider;

private:
    void timerCallback() override;
    void setUpToggle (juce::TextButton& button, const juce::String& tooltip);
    void setUpSlider (RightClickSlider& slider, juce::Label& label, const juce::String& caption);
    void setUpTimeSlider (RightClickSlider& slider, bool isPunchIn);
    void setParameter (const juce::String& id, float value);
    std::array<juce::TextButton*, 7> toggles() noexcept;
    std::array<std::pair<RightClickSlider*, juce::Label*>, 5> amounts() noexcept;

    BrevoxaAudioProcessor& engine;
    const double zeroOffset;
    KestromButtonLook buttonLook;
    juce::Component content;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PunchWindow)
};
