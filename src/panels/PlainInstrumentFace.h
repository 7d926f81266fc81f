#pragma once

#include "EmbeddedInstrumentKeyboard.h"
#include "InstrumentPanel.h"
#include "look/RackButtonLook.h"
#include "look/ScaledPicture.h"

/** The face an instrument window shows for a type whose own panel is not
    built yet: the instrument's name on the panel picture and, for the
    keyboard instruments, the "KBD" switch and the on-screen keyboard, so the
    instrument can be played. Message thread. */
class PlainInstrumentFace : public InstrumentPanel
{
public:
    PlainInstrumentFace (BrevoxaAudioProcessor& engine,
                         std::shared_ptr<SlotRack::InstrumentPlugin> slot);
    ~PlainInstrumentFace() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;

    /** Shows or hides the on-screen keyboard for every keyboard panel, then
        tells the window. */
    void setKeyboardShown (bool shown);

    juce::TextButton keyboardButton{ "KBD" };
    std::unique_ptr<EmbeddedInstrumentKeyboard> keyboard;

private:
    BrevoxaAudioProcessor& engine;
    std::shared_ptr<SlotRack::InstrumentPlugin> slot;
    RackButtonLook buttonLook;
    ScaledPicture face{ "instrument_panel.png" };
};
