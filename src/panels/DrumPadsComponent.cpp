/*
 * Plays a slot's drum machine from ten pads, by mouse or by typed keys, through the engine's
 * typing keyboard state. A mouse press travels from the pad through its callback to hit(), while a
 * key goes from keyPressed() to the typed-notes object, which keeps track of held keys. Either way
 * this slot is made the keyboard target before the note starts. Both routes meet again in the
 * pad's light, which joins a mouse flag and a key flag. The velocity is shared engine state, so it
 * is read when needed and not kept here.
 */
#include "DrumPadsComponent.h"

#include "RhythmLooks.h"
#include "RhythmPanelGeometry.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/ColourContrast.h"
#include "look/MachineFonts.h"
#include "look/TextSizes.h"

namespace
{
/** Every pad key in both cases, for the key release. */
juce::String drumPadKeys()
{
    // The result is WwEeTtYyUuAaSsDdFfGg, built from the pad table so that a changed key needs no
    // second edit.
    juce::String keys;

    for (const auto& d : DrumPadsComponent::padDefinitions)
    {
        const auto key = (juce::juce_wchar) d.keyCode;
        keys << key << juce::CharacterFunctions::toLowerCase (key);
    }

    return keys;
}
} // namespace

int DrumPadsComponent::noteForKey (int keyCode) noexcept
{
    // Folding to upper case lets one table entry serve both cases: w becomes W and gives 37. A key
    // outside the table, such as Q, gives -1, which cannot be confused with a note.
    const auto upper = (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode);

    for (const auto& d : padDefinitions)
        if (d.keyCode == upper)
            return d.note;

    return -1;
}

DrumPadsComponent::DrumPadsComponent (BrevoxaAudioProcessor& e,
                                      std::shared_ptr<SlotRack::InstrumentPlugin> slot,
                                      TypedNotes::KeyStateQuery isKeyDown)
    : engine (e), instrumentSlot (std::move (slot)),
      typedNotes (e.getMusicalTyping(), std::move (isKeyDown), noteForKey, drumPadKeys())
{
    for (auto* b : { &velocityDownButton, &velocityUpButton })
    {
        b->setLookAndFeel (&padLook);
        b->setColour (juce::TextButton::buttonColourId, RhythmLooks::commandBlack);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff444444));
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        b->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        // A click on a velocity button must not give it the focus, or the pad keys would stop
        // reaching this component.
        b->setWantsKeyboardFocus (false);
        addAndMakeVisible (b);
    }

    velocityDownButton.onClick = [this] { stepVelocity (-0.1f); };
    velocityUpButton.onClick = [this] { stepVelocity (0.1f); };

    for (auto* label : { &velocityCaption, &velocityValue })
    {
        label->setFont (MachineFonts::caption (TextSizes::leastHeight));
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    for (size_t i = 0; i < pads.size(); ++i)
    {
        pads[i] = std::make_unique<Pad> (padDefinitions[i]);
        // Capturing this is sound because the pads are owned here. The destructor depends on the
        // callback to end notes the mouse still holds.
        pads[i]->onPadChange = [this] (int note, bool down) { hit (note, down); };
        addAndMakeVisible (*pads[i]);
    }

    updateVelocityDisplay();
    // Called by hand because JUCE calls it only when a look changes; the velocity labels need
    // their first colour now.
    lookAndFeelChanged();
    setWantsKeyboardFocus (true);
}

juce::Colour DrumPadsComponent::ground()
{
    // A null flat look means the classic appearance is in use, with its fixed grey.
    auto* flat = RhythmLooks::defaultFlat();
    return flat != nullptr ? flat->cBg : RhythmLooks::windowGrey;
}

void DrumPadsComponent::lookAndFeelChanged()
{
    // Grey as far as it reads on the ground of the look in use.
    for (auto* label : { &velocityCaption, &velocityValue })
        label->setColour (juce::Label::textColourId, ColourContrast::nearestReadable (
                                                         juce::Colour (0xff808080), { ground() }));
}

// press (false) does nothing on a pad that is not held, so it can go to all of them. It must run
// in the body, while the engine reference, the slot and the callbacks can still carry the
// note-off.
DrumPadsComponent::~DrumPadsComponent()
{
    // Pads held by the mouse; the keys' notes end with typedNotes.
    for (auto& p : pads)
        p->press (false);

    for (auto* b : { &velocityDownButton, &velocityUpButton })
        b->setLookAndFeel (nullptr);
}

void DrumPadsComponent::hit (int note, bool down)
{
    // The target is set for the release as well as for the start, since another slot may have
    // become the target while the pad was held.
    engine.getSlots().targetKeyboardAt (instrumentSlot);
    auto& typing = engine.getMusicalTyping();

    // The velocity is read at the moment of the hit, so a step made while a pad is held affects
    // the next hit and not the sounding one.
    if (down)
        typing.keyboardState.noteOn (MusicalTyping::midiChannel, note, typing.velocity.load());
    else
        typing.keyboardState.noteOff (MusicalTyping::midiChannel, note, 0.0f);
}

void DrumPadsComponent::stepVelocity (float delta)
{
    engine.getMusicalTyping().stepVelocity (delta);
    updateVelocityDisplay();
}

void DrumPadsComponent::updateVelocityDisplay()
{
    // The stored velocity is a fraction: 0.8 x 127 = 101.6 is shown as 102, and a step of 0.1
    // moves the display by about 13.
    const auto velocity = engine.getMusicalTyping().velocity.load();
    velocityValue.setText (juce::String (juce::roundToInt (velocity * 127.0f)),
                           juce::dontSendNotification);
}

//==============================================================================
void DrumPadsComponent::resized()
{
    const auto layout = RhythmPanelGeometry::pads (getWidth(), getHeight());
    velocityUpButton.setBounds (layout.velocityUp);
    velocityValue.setBounds (layout.velocityValue);
    velocityDownButton.setBounds (layout.velocityDown);
    velocityCaption.setBounds (layout.velocityCaption);

    for (size_t i = 0; i < pads.size(); ++i)
        pads[i]->setBounds (layout.pad ((int) i));
}

void DrumPadsComponent::paint (juce::Graphics& g)
{
    g.fillAll (ground());
}

// Reached by clicks on the ground between the pads. It makes this slot the target and takes the
// focus, so the pad keys work without playing a note first.
void DrumPadsComponent::mouseDown (const juce::MouseEvent&)
{
    engine.getSlots().targetKeyboardAt (instrumentSlot);
    grabKeyboardFocus();
}

//==============================================================================
bool DrumPadsComponent::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Keys with Ctrl or Alt belong to the window (Ctrl+Tab) and the shortcuts.
    if (mods.isCtrlDown() || mods.isAltDown())
        return false;

    const auto code = key.getKeyCode();

    // A step of 0 means the key is not a velocity key, and the search goes on to the pads.
    if (const auto step = MusicalTyping::velocityStepForKey (code); step != 0.0f)
    {
        stepVelocity (step);
        return true;
    }

    // Returning false for a key that is no pad leaves it to the parent components.
    if (noteForKey (code) < 0)
        return false;

    // The target has to be set before the note starts, or the note would go to the slot targeted
    // earlier.
    engine.getSlots().targetKeyboardAt (instrumentSlot);
    typedNotes.keyPressed (code);
    showKeyNotes();
    return true;
}

// No key is named here, so the held notes are swept for keys that are up and the pads are then lit
// from what remains.
bool DrumPadsComponent::keyStateChanged (bool)
{
    typedNotes.sweep();
    showKeyNotes();
    return false;
}

void DrumPadsComponent::focusLost (FocusChangeType cause)
{
    if (cause == focusChangedByMouseClick)
        return;

    // Without the focus the key releases no longer arrive here, so the notes are ended now instead
    // of being left sounding.
    typedNotes.releaseAll();
    showKeyNotes();
}

void DrumPadsComponent::showKeyNotes()
{
    // The pad table has no note twice, so a held note lights exactly one pad.
    for (auto& p : pads)
        p->showKeyHeld (typedNotes.getHeldNotes().contains (p->note));
}

//==============================================================================
DrumPadsComponent::Pad::Pad (const PadDefinition& d)
    : name (d.name), keyLabel (d.keyLabel), note (d.note)
{
    setWantsKeyboardFocus (false);
}

void DrumPadsComponent::Pad::press (bool down)
{
    // Lets several mouse events end one note only once. A click sends note-on at mouseDown and
    // note-off at mouseUp; the mouseExit that follows finds the state unchanged and sends nothing.
    if (mouseHeld == down)
        return;

    mouseHeld = down;
    updateLit();

    if (onPadChange != nullptr)
        onPadChange (note, down);
}

void DrumPadsComponent::Pad::showKeyHeld (bool held)
{
    // Changes the light alone. The key's note is already played by the typed notes, and calling
    // onPadChange here would start it a second time.
    keyHeld = held;
    updateLit();
}

void DrumPadsComponent::Pad::updateLit()
{
    // With mouse and key both holding the pad, letting go of one leaves it lit and causes no
    // repaint; only the last release darkens it.
    if (isDown != (mouseHeld || keyHeld))
    {
        isDown = mouseHeld || keyHeld;
        repaint();
    }
}

void DrumPadsComponent::Pad::mouseDown (const juce::MouseEvent&)
{
    press (true);
}

void DrumPadsComponent::Pad::mouseUp (const juce::MouseEvent&)
{
    press (false);
}

void DrumPadsComponent::Pad::mouseEnter (const juce::MouseEvent& event)
{
    // Entering with a button already down plays the pad, while plain hovering does not.
    if (event.mods.isAnyMouseButtonDown())
        press (true);
}

void DrumPadsComponent::Pad::mouseExit (const juce::MouseEvent&)
{
    press (false);
}

void DrumPadsComponent::Pad::paint (juce::Graphics& g)
{
    auto* flat = RhythmLooks::defaultFlat();
    const auto area = getLocalBounds().toFloat();

    if (flat != nullptr)
        g.setColour (isDown ? flat->cAccent : flat->cChassis1);
    else
        g.setColour (isDown ? RhythmLooks::key : RhythmLooks::stepOff);

    // Must stay the same colour as the fill chosen above, as the key letter's contrast is worked
    // out against it.
    const auto face = flat != nullptr ? (isDown ? flat->cAccent : flat->cChassis1)
                                      : (isDown ? RhythmLooks::key : RhythmLooks::stepOff);
    g.fillRoundedRectangle (area, 8.0f);

    if (flat == nullptr)
    {
        // The edge is drawn in the classic look only: black at 0x33 of 0xff, 20 percent, on a lit
        // pad, and white at about 5 percent on a dark one.
        g.setColour (isDown ? juce::Colours::black.withAlpha ((juce::uint8) 0x33)
                            : juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.drawRoundedRectangle (area, 8.0f, 2.0f);
    }

    // White on the dark key; a light flat theme's key takes its dark text.
    const auto lightKey =
        flat != nullptr && ! isDown && ! ModernLookAndFeel::isDark (flat->cChassis1);
    // A lit pad has black text in either look, because lightKey is false while the pad is down.
    // Unlit, a light flat key takes cDark and the others white.
    g.setColour (isDown || lightKey
                     ? (flat != nullptr && lightKey ? flat->cDark : juce::Colours::black)
                     : juce::Colours::white);
    g.setFont (MachineFonts::caption (22.0f));
    g.drawText (name, getLocalBounds(), juce::Justification::centred, false);

    // The key letter a shade quieter than the name, as far as it still reads.
    g.setColour (ColourContrast::nearestReadable (
        isDown || lightKey ? face.overlaidWith (juce::Colours::black.withAlpha ((juce::uint8) 0x80))
                           : juce::Colour (0xff808080),
        { face }));
    g.setFont (MachineFonts::caption (14.0f));
    // Inset by 8 on each side, so a pad 100 wide leaves 84 for the letter. Below 16 the size is
    // held at 0 instead of going negative.
    g.drawText (keyLabel,
                juce::Rectangle<int> (8, 8, juce::jmax (getWidth() - 16, 0),
                                      juce::jmax (getHeight() - 16, 0)),
                juce::Justification::topLeft, false);
}
