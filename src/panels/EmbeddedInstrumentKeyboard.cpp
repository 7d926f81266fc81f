/*
 * Runs a piano strip whose keys are played by mouse or from the computer keyboard, for one
 * instrument slot. A typed key first steps the octave or velocity; otherwise, if it names a note,
 * the slot becomes the keyboard's target and TypedNotes starts the note. Octave and velocity are
 * kept here as copies of the engine's shared typing values, and a timer takes over changes made
 * elsewhere. The same timer ends notes left held when the application goes to the background and
 * brings back a locked focus. The child controls never hold the keyboard focus themselves, so that
 * typed keys arrive at this component.
 */
#include "EmbeddedInstrumentKeyboard.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"
#include "look/TextSizes.h"

EmbeddedInstrumentKeyboard::EmbeddedInstrumentKeyboard (
    BrevoxaAudioProcessor& e, std::shared_ptr<SlotRack::InstrumentPlugin> s,
    TypedNotes::KeyStateQuery isKeyDown)
    : piano (e.getMusicalTyping().keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard),
      engine (e), slot (std::move (s)), typedNotes (e.getMusicalTyping(), std::move (isKeyDown))
{
    const auto keyWidth = KeyboardStrip::rememberedKeyWidth();
    piano.setAvailableRange (0, 127);
    piano.setKeyWidth (keyWidth);
    piano.setBlackNoteLengthProportion (0.6f);
    piano.setOctaveForMiddleC (4);
    // Typed notes are played here; the piano's own key map would start each twice.
    piano.clearKeyMappings();
    addAndMakeVisible (piano);

    keySizeButton.setButtonText (KeyboardStrip::keySizeCaption (keyWidth));
    focusLockButton.setClickingTogglesState (true);
    focusLockButton.setTooltip ("Lock Keyboard Focus");

    for (auto* button :
         { &keySizeButton, static_cast<juce::TextButton*> (&focusLockButton), &octaveDownButton,
           &octaveUpButton, &velocityDownButton, &velocityUpButton })
    {
        // The buttons only point to this look, which is a member, so the destructor has to take it
        // off them again.
        button->setLookAndFeel (&buttonLook);
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff444444));
        button->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        addAndMakeVisible (button);
    }

    keySizeButton.onClick = [this]
    {
        // A reference, unlike the copy in the constructor: the new width is written back to the
        // remembered one, which the next keyboard starts with.
        auto& width = KeyboardStrip::rememberedKeyWidth();
        width = KeyboardStrip::nextKeyWidth (width);
        keySizeButton.setButtonText (KeyboardStrip::keySizeCaption (width));
        piano.setKeyWidth (width);
        updateDisplay();
    };
    focusLockButton.onClick = [this] { setFocusLock (focusLockButton.getToggleState()); };
    octaveDownButton.onClick = [this] { stepOctave (-1); };
    octaveUpButton.onClick = [this] { stepOctave (1); };
    velocityDownButton.onClick = [this] { stepVelocity (-0.1f); };
    velocityUpButton.onClick = [this] { stepVelocity (0.1f); };

    const std::pair<juce::Label*, const char*> labelTexts[] = {
        { &octaveCaption, "OCTAVE:" },
        { &octaveValue, "4" },
        { &velocityCaption, "VELOCITY:" },
        { &velocityValue, "102" },
    };

    for (const auto& [label, text] : labelTexts)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (MachineFonts::caption (TextSizes::leastHeight));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    auto& typing = engine.getMusicalTyping();
    // The shared values may have been set elsewhere, so the local copies are brought into range
    // before they are first shown.
    octave =
        juce::jlimit (MusicalTyping::minOctave, MusicalTyping::maxOctave, typing.octave.load());
    velocity = juce::jlimit (MusicalTyping::minVelocity, MusicalTyping::maxVelocity,
                             typing.velocity.load());

    // This must follow the last addAndMakeVisible, as the loop reaches only children already
    // added. A child that took the focus would receive the typed keys in place of this component.
    for (auto* child : getChildren())
        child->setWantsKeyboardFocus (false);

    // The second argument includes nested children, so that a press on a piano key or a button
    // also reaches mouseDown and targets this slot.
    addMouseListener (this, true);
    setWantsKeyboardFocus (true);
    // Called by hand to give the labels their first grey, without waiting for a change of look.
    lookAndFeelChanged();
    updateDisplay();
    startTimer (100);
}

EmbeddedInstrumentKeyboard::~EmbeddedInstrumentKeyboard()
{
    stopTimer();
    // Undone while the component can still find its top-level window; once it has left its parent,
    // setFocusLock would return without doing anything.
    setFocusLock (false);
    typedNotes.releaseAll();

    // Members are destroyed in reverse order of declaration, so buttonLook goes before the
    // buttons. They must let go of it here or they would be left with a look that no longer
    // exists.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void EmbeddedInstrumentKeyboard::updateDisplay()
{
    KeyboardStrip::showTypingOctaveAndVelocity (engine.getMusicalTyping(), octave, velocity,
                                                octaveValue, velocityValue, piano);
}

void EmbeddedInstrumentKeyboard::stepOctave (int delta)
{
    // At either end of the range the step leaves the octave as it is.
    octave = juce::jlimit (MusicalTyping::minOctave, MusicalTyping::maxOctave, octave + delta);
    updateDisplay();
}

void EmbeddedInstrumentKeyboard::stepVelocity (float delta)
{
    velocity =
        juce::jlimit (MusicalTyping::minVelocity, MusicalTyping::maxVelocity, velocity + delta);
    updateDisplay();
}

void EmbeddedInstrumentKeyboard::targetThisSlot()
{
    engine.getSlots().targetKeyboardAt (slot);
}

void EmbeddedInstrumentKeyboard::setFocusLock (bool on)
{
    auto* window = getTopLevelComponent();

    // Without a parent, getTopLevelComponent returns this component itself, which means there is
    // no window yet whose focus could be held.
    if (window == nullptr || window == this || ! window->isOnDesktop())
        return;

    // Only the keys are held: the window keeps its place, and its native
    // window (always-on-top would make the framework build a new one, placed
    // anew, and lower each time).
    FocusLockButton::holdKeyboardFocus (*window, on);

    // Only switching the lock on takes the focus; switching it off leaves the focus where it is.
    if (on)
        grabKeyboardFocus();
}

bool EmbeddedInstrumentKeyboard::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Keys with Ctrl or Alt belong to the window (Escape, Ctrl+Tab) and the shortcuts.
    if (mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    // Octave and velocity keys are tried before notes and are used up even when the value is
    // already at its limit. A step of 0 means the key is not one of them.
    if (const auto step = MusicalTyping::octaveStepForKey (code))
    {
        stepOctave (step);
        return true;
    }

    if (const auto step = MusicalTyping::velocityStepForKey (code); step != 0.0f)
    {
        stepVelocity (step);
        return true;
    }

    // A negative note means the key plays nothing at this octave, so it is passed on for others to
    // handle.
    if (MusicalTyping::noteForKey (code, octave) < 0)
        return false;

    // The slot is targeted before the note starts, so that the note does not go to whichever slot
    // was the target before.
    targetThisSlot();
    typedNotes.keyPressed (code);
    return true;
}

bool EmbeddedInstrumentKeyboard::keyStateChanged (bool)
{
    // The callback does not say which key changed, so the held notes are all checked. Returning
    // false lets other components see the change too.
    typedNotes.sweep();
    return false;
}

void EmbeddedInstrumentKeyboard::focusLost (FocusChangeType cause)
{
    if (cause != focusChangedByMouseClick)
        typedNotes.releaseAll();
}

void EmbeddedInstrumentKeyboard::mouseDown (const juce::MouseEvent& event)
{
    targetThisSlot();

    if (event.eventComponent == this)
        grabKeyboardFocus();
}

void EmbeddedInstrumentKeyboard::timerCallback()
{
    // Octave and velocity set by another keyboard or the editor's keys.
    auto& typing = engine.getMusicalTyping();

    // The exact comparison of floats is sound because the copy below takes the shared value
    // unchanged, so an equal pair stays equal until one side is set anew.
    if (typing.octave.load() != octave || typing.velocity.load() != velocity)
    {
        octave = typing.octave.load();
        velocity = typing.velocity.load();
        updateDisplay();
    }

    // X11 tells no key-up of another application's window.
    if (! typedNotes.getHeldNotes().isEmpty() && ! juce::Process::isForegroundProcess())
        typedNotes.releaseAll();

    // The argument true counts focus held by a child as well, so the lock does not grab it back
    // from within this component.
    if (focusLockButton.getToggleState() && ! hasKeyboardFocus (true)
        && FocusLockButton::mayTakeFocusBack())
        grabKeyboardFocus();
}

void EmbeddedInstrumentKeyboard::resized()
{
    // The table runs from right to left, since cells are cut from the right end; entries without a
    // component are gaps. The widths add up to 490, and with the 10 pixel margins a strip under
    // 510 wide squeezes the octave controls, the last in the list, first.
    auto bar = getLocalBounds().removeFromTop (barHeight).reduced (10, 2);
    const std::pair<juce::Component*, int> controls[] = {
        { &keySizeButton, 100 },   { &focusLockButton, 40 },  { nullptr, 20 },
        { &velocityUpButton, 25 }, { &velocityValue, 40 },    { &velocityDownButton, 25 },
        { &velocityCaption, 70 },  { nullptr, 30 },           { &octaveUpButton, 25 },
        { &octaveValue, 30 },      { &octaveDownButton, 25 }, { &octaveCaption, 60 },
    };

    for (const auto& [component, width] : controls)
    {
        const auto cell = bar.removeFromRight (width);

        if (component != nullptr)
            component->setBounds (cell);
    }

    piano.setBounds (getLocalBounds().withTrimmedTop (barHeight));
}

juce::Colour EmbeddedInstrumentKeyboard::barColour()
{
    // Asks for the application's default look, not this component's own, so that the function can
    // be static and serve callers without a keyboard.
    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        return flat->cChassis1;

    return juce::Colour (0xff151515);
}

void EmbeddedInstrumentKeyboard::lookAndFeelChanged()
{
    // The bar's grey captions, a shade paler or deeper where the plain grey
    // only just reaches a readable contrast on the bar, or does not.
    const auto grey = ColourContrast::nearestReadable (juce::Colour (0xff808080), { barColour() },
                                                       ColourContrast::readableSmallText);

    for (auto* label : { &octaveCaption, &octaveValue, &velocityCaption, &velocityValue })
        label->setColour (juce::Label::textColourId, grey);
}

void EmbeddedInstrumentKeyboard::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.fillAll (barColour());

    if (auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        // An alpha of 0x33 is 51 of 255, a fifth of full strength, for a thin outline in the flat
        // look.
        g.setColour (flat->cDark.withAlpha ((juce::uint8) 0x33));
        g.drawRect (area, 1.0f);
        return;
    }

    g.setColour (juce::Colours::black);
    g.drawRect (area, 2.0f);
}
