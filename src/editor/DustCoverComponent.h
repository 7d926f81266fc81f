#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** A transparent dust cover over the deck window of the vintage machine. A
    click on the deck lifts it: it fades out while sliding 40 units up over 48
    steps of 16 ms, then hides and reports it once. A show during a lift turns
    it back from where it is. Message thread. */
class DustCoverComponent : public juce::Component, private juce::Timer
{
public:
    static constexpr int steps = 48;
    static constexpr int tickMs = 16;
    static constexpr float liftDistance = 40.0f;

    DustCoverComponent();
    ~DustCoverComponent() override;

    /** Called once a lift has faded the cover out completely; may be empty. */
    std::function<void()> onCoverLifted;

    void liftCover();
    void showCover();

    /** Puts the cover on (opaque, in place) or takes it away at once, without
        the fade and without a report: the look switch does it. */
    void setOnAtOnce (bool on);

    /** On the deck or being put on; a cover being lifted is already off. The
        menu's tick and its toggle follow this. */
    bool isOn() const noexcept;

    /** Only the deck window (in the machine panel's units) takes clicks. */
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** One step of the fade, as the timer runs it. */
    void step() { timerCallback(); }

    float getShownAlpha() const noexcept { return shownAlpha; }
    float getShownLift() const noexcept { return shownLift; }
    bool isLifting() const noexcept { return lifting; }
    bool isMoving() const noexcept { return isTimerRunning(); }

    /** The deck window the cover lies over, in the panel's units. */
    static juce::Rectangle<float> deckWindow() noexcept
    {
        return { 900.5f, 72.0f, 559.0f, 290.5f };
    }

private:
    void timerCallback() override;

    juce::LinearSmoothedValue<float> alpha, lift;
    juce::Image scaledGlass;
    float shownAlpha = 1.0f, shownLift = 0.0f;
    bool lifting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DustCoverComponent)
};
