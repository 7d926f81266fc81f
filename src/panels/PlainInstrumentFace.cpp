/*
 * Paints a background and the instrument's title and, for types with a keyboard, adds a switch and
 * an on-screen keyboard below. Whether the keyboard shows is a static flag in
 * InternalInstrumentWindow, read on construction and written by setKeyboardShown. The keyboard
 * object exists only while shown, so a null pointer means hidden, and resized and the key handlers
 * test for it.
 */
#include "PlainInstrumentFace.h"
#include "InstrumentWindowSizing.h"
#include "InternalInstrumentWindow.h"

#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"

PlainInstrumentFace::PlainInstrumentFace (BrevoxaAudioProcessor& e,
                                          std::shared_ptr<SlotRack::InstrumentPlugin> s)
    : engine (e), slot (std::move (s))
{
    // Without a slot, type 0 supplies the size and title.
    const auto& panel = InstrumentWindowSizing::panelType (slot != nullptr ? slot->type : 0);
    const auto shown = panel.hasKeyboard && InternalInstrumentWindow::instrumentKeyboardShown;
    setSize (panel.width, panel.height + (shown ? InstrumentWindowSizing::keyboardHeight : 0));
    setWantsKeyboardFocus (true);

    if (panel.hasKeyboard)
    {
        keyboardButton.setClickingTogglesState (true);
        keyboardButton.setLookAndFeel (&buttonLook);
        keyboardButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
        keyboardButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff444444));
        keyboardButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        keyboardButton.setToggleState (shown, juce::dontSendNotification);
        // A click on the switch takes no keyboard focus, so the focus can stay with the face,
        // whose key handlers feed the keyboard.
        keyboardButton.setWantsKeyboardFocus (false);
        keyboardButton.onClick = [this] { setKeyboardShown (keyboardButton.getToggleState()); };
        addAndMakeVisible (keyboardButton);

        if (shown)
        {
            keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, slot);
            addAndMakeVisible (*keyboard);
        }
    }
}

PlainInstrumentFace::~PlainInstrumentFace()
{
    keyboard.reset();
    // buttonLook is declared after the button and so is destroyed before it; the button must let
    // go of it first.
    keyboardButton.setLookAndFeel (nullptr);
}

void PlainInstrumentFace::setKeyboardShown (bool shown)
{
    InternalInstrumentWindow::instrumentKeyboardShown = shown;
    keyboardButton.setToggleState (shown, juce::dontSendNotification);

    if (shown && keyboard == nullptr)
    {
        keyboard = std::make_unique<EmbeddedInstrumentKeyboard> (engine, slot);
        addAndMakeVisible (*keyboard);
    }
    else if (! shown)
    {
        keyboard.reset();
    }

    // The face keeps its own size here, so the layout is run by hand to place a new keyboard
    // before the callback.
    resized();

    if (onKeyboardToggled != nullptr)
        onKeyboardToggled();
}

void PlainInstrumentFace::resized()
{
    const auto& panel = InstrumentWindowSizing::panelType (slot != nullptr ? slot->type : 0);
    // On a panel 800 wide the switch spans x 690 to 760, 40 short of the right edge.
    keyboardButton.setBounds (panel.width - 110, 20, 70, 30);

    if (keyboard != nullptr)
        keyboard->setBounds (0, panel.height, panel.width, InstrumentWindowSizing::keyboardHeight);
}

void PlainInstrumentFace::paint (juce::Graphics& g)
{
    const auto& panel = InstrumentWindowSizing::panelType (slot != nullptr ? slot->type : 0);
    const juce::Rectangle<int> area (0, 0, panel.width, panel.height);
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    if (flat != nullptr)
        g.fillAll (flat->cBg);
    else
        face.draw (g, area);

    g.setColour (flat != nullptr ? flat->cDark : juce::Colour (0xffd0c0b0));
    g.setFont (MachineFonts::caption (28.0f));
    g.drawText (panel.title, area.reduced (40), juce::Justification::centred, true);
}

bool PlainInstrumentFace::keyPressed (const juce::KeyPress& key)
{
    // Without a keyboard the key counts as unused and can go on to the parent component.
    return keyboard != nullptr && keyboard->keyPressed (key);
}

bool PlainInstrumentFace::keyStateChanged (bool isKeyDown)
{
    return keyboard != nullptr && keyboard->keyStateChanged (isKeyDown);
}
