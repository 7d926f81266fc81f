/*
 * Runs the on-screen piano window: it plays typed keys, steps octave and velocity, and picks the
 * instrument that receives the notes. The window holds its own octave and velocity and hands them
 * on through updateOctaveAndVelocity; the timer copies the engine's values back when they differ.
 * Key presses go to the focused content and bubble up to keyPressed, so the other controls must
 * not take focus. Size and focus lock live in file-level variables and outlast the window.
 */
#include "MusicalTypingWindow.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/WindowHelpers.h"

namespace
{
constexpr juce::uint32 labelColour = 0xff808080, choiceColour = 0xff222222;

// Shared by every window of the run: the next one opens as the last was left.
int lastWidth = MusicalTypingWindow::defaultWidth, lastHeight = MusicalTypingWindow::defaultHeight;
bool focusLock = false;
// Counts 100 ms timer ticks towards the next refresh of the output list.
int outputTicks = 0;
} // namespace

// The piano and the typed notes work on the engine's own typing state, so the engine must outlive
// this window. The order below matters: controls are filled and added first, then focus is
// restricted, and only then is the window sized, shown and given the keyboard.
MusicalTypingWindow::MusicalTypingWindow (BrevoxaAudioProcessor& e)
    : ToolWindow ("Musical Keyboard", juce::Colours::black),
      keyboard (e.getMusicalTyping().keyboardState,
                juce::MidiKeyboardComponent::horizontalKeyboard),
      engine (e), typedNotes (e.getMusicalTyping(), juce::KeyPress::isKeyCurrentlyDown)
{
    auto& typing = engine.getMusicalTyping();
    octave =
        juce::jlimit (MusicalTyping::minOctave, MusicalTyping::maxOctave, typing.octave.load());
    velocity = juce::jlimit (MusicalTyping::minVelocity, MusicalTyping::maxVelocity,
                             typing.velocity.load());

    content.setSize (defaultWidth, defaultHeight);
    // The content is a member, so the window may only borrow it; the destructor detaches it again.
    setContentNonOwned (&content, true);

    outputLabel.setText ("Output:", juce::dontSendNotification);
    outputLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    content.addAndMakeVisible (outputLabel);
    outputChoice.setColour (juce::ComboBox::backgroundColourId, juce::Colour (choiceColour));
    outputChoice.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    // Combo ids start at 1 because JUCE keeps 0 for no selection. Id 1, all instruments, becomes
    // slot -1, and id 2 becomes slot 0.
    outputChoice.onChange = [this]
    { engine.getSlots().keyboardTargetSlot.exchange (outputChoice.getSelectedId() - 2); };
    content.addAndMakeVisible (outputChoice);

    // The cast gives every entry in the braced list the same pointer type, without which the loop
    // would not compile.
    for (auto* button :
         { &keySizeButton, static_cast<juce::TextButton*> (&focusLockButton), &qwertyButton,
           &octaveDownButton, &octaveUpButton, &velocityDownButton, &velocityUpButton })
        setUpButton (*button);

    keySizeButton.setButtonText (
        KeyboardStrip::keySizeCaption (KeyboardStrip::rememberedKeyWidth()));
    keySizeButton.onClick = [this] { cycleKeySize(); };

    qwertyButton.setClickingTogglesState (true);
    qwertyButton.setTooltip ("Allows playing notes even when the main DAW interface is focused.");
    // Restored without notification, so that opening the window does not count as a click.
    qwertyButton.setToggleState (typing.globalQwerty.load(), juce::dontSendNotification);
    qwertyButton.onClick = [this]
    { engine.getMusicalTyping().globalQwerty.exchange (qwertyButton.getToggleState()); };

    focusLockButton.setClickingTogglesState (true);
    focusLockButton.setTooltip ("Lock Keyboard Focus");
    // Shows only the remembered state; the lock itself is applied further down, once the window is
    // up.
    focusLockButton.setToggleState (focusLock, juce::dontSendNotification);
    focusLockButton.onClick = [this] { setFocusLock (focusLockButton.getToggleState()); };

    octaveDownButton.onClick = [this]
    {
        octave = juce::jmax (MusicalTyping::minOctave, octave - 1);
        updateOctaveAndVelocity();
    };
    octaveUpButton.onClick = [this]
    {
        octave = juce::jmin (MusicalTyping::maxOctave, octave + 1);
        updateOctaveAndVelocity();
    };
    velocityDownButton.onClick = [this]
    {
        velocity = juce::jmax (MusicalTyping::minVelocity, velocity - 0.1f);
        updateOctaveAndVelocity();
    };
    velocityUpButton.onClick = [this]
    {
        velocity = juce::jmin (MusicalTyping::maxVelocity, velocity + 0.1f);
        updateOctaveAndVelocity();
    };

    setUpLabel (octaveCaption, "OCTAVE:");
    setUpLabel (octaveValue, "4");
    setUpLabel (velocityCaption, "VELOCITY:");
    setUpLabel (velocityValue, "102");

    keyboard.setAvailableRange (0, 127);
    keyboard.setKeyWidth (KeyboardStrip::rememberedKeyWidth());
    keyboard.setBlackNoteLengthProportion (0.6f);
    // Typed octave n starts at note 12 n + 12: its C is named "Cn".
    keyboard.setOctaveForMiddleC (4);
    // The window plays typed notes itself; the piano's own key map would
    // start each of them a second time.
    keyboard.clearKeyMappings();
    content.addAndMakeVisible (keyboard);
    updateOctaveAndVelocity();
    // Stays true until the destructor clears it.
    typing.windowOpen.exchange (true);

    getToolConstrainer().setSizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    refreshOutputChoices();

    // Runs after the last child is added, because a child added later would keep its own focus
    // setting. A focused button would otherwise catch keys meant for playing.
    for (auto* child : content.getChildren())
        child->setWantsKeyboardFocus (false);
    content.setWantsKeyboardFocus (true);

    // A remembered size below the minimum is replaced, not raised to the minimum.
    auto width = lastWidth < minWidth ? defaultWidth : lastWidth;
    auto height = lastHeight < minHeight ? 280 : lastHeight;

    // Leaves 40 units of the work area free each way: on an area 1000 wide the window opens at
    // most 960 wide. If no area is found the size stands.
    if (const auto area = findMainWorkArea())
    {
        width = juce::jmin (width, area->getWidth() - 40);
        height = juce::jmin (height, area->getHeight() - 40);
    }

    setSize (width, height);
    showOnTop (Sizing::resizable);
    startTimer (100);

    // A lock left on by the previous window takes hold again here.
    if (focusLock)
        FocusLockButton::holdKeyboardFocus (*this, true);

    // JUCE gives focus only to a component that is showing, so this has to follow showOnTop.
    content.grabKeyboardFocus();
}

MusicalTypingWindow::~MusicalTypingWindow()
{
    stopTimer();
    engine.getMusicalTyping().windowOpen.exchange (false);

    // Ends this window's hold on the keyboard but leaves focusLock as it is, so the next window
    // opens locked if this one was.
    FocusLockButton::holdKeyboardFocus (*this, false);

    // The buttons were dressed with the member buttonLook; JUCE requires that no component still
    // uses a look when it is destroyed.
    for (auto* child : content.getChildren())
        child->setLookAndFeel (nullptr);

    clearContentComponent();
}

void MusicalTypingWindow::setUpButton (juce::TextButton& button)
{
    KestromButtonLook::dressAsKey (button, buttonLook);
    content.addAndMakeVisible (button);
}

void MusicalTypingWindow::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, juce::Colour (labelColour));
    label.setFont (juce::Font (12.0f, juce::Font::bold));
    label.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (label);
}

void MusicalTypingWindow::updateOctaveAndVelocity()
{
    // One path for every octave, velocity and key size change, so labels and piano are handed the
    // same values. Call it after changing either member.
    KeyboardStrip::showTypingOctaveAndVelocity (engine.getMusicalTyping(), octave, velocity,
                                                octaveValue, velocityValue, keyboard);
}

void MusicalTypingWindow::cycleKeySize()
{
    // A reference to the remembered width: assigning through it is what makes the next window open
    // with this key size.
    auto& keyWidth = KeyboardStrip::rememberedKeyWidth();
    keyWidth = KeyboardStrip::nextKeyWidth (keyWidth);
    keySizeButton.setButtonText (KeyboardStrip::keySizeCaption (keyWidth));
    keyboard.setKeyWidth (keyWidth);
    updateOctaveAndVelocity();
}

void MusicalTypingWindow::refreshOutputChoices()
{
    auto previous = outputChoice.getSelectedId();

    // Nothing is selected yet on the first call, so the choice comes from the engine: slot -1
    // gives id 1 and slot 0 gives id 2.
    if (previous == 0)
        previous = engine.getSlots().keyboardTargetSlot.load() + 2;

    juce::StringArray names{ "All Instruments (Omni)" };
    const auto& slots = engine.getSlots().instrumentSlots;

    // Unnamed instruments are numbered from 1. Entry k + 1 of the list belongs to slot k, which
    // the id arithmetic relies on.
    for (size_t k = 0; k < slots.size(); ++k)
        names.add (slots[k]->name.isNotEmpty() ? slots[k]->name
                                               : "Instrument " + juce::String (k + 1));

    // The same list stays as it is, so an open list is not pulled away.
    auto same = outputChoice.getNumItems() == names.size();

    for (int i = 0; same && i < names.size(); ++i)
        same = outputChoice.getItemText (i) == names[i];

    if (! same)
    {
        // Clearing drops the selection, which is why it was read beforehand. Without notification,
        // onChange does not write a target slot in the middle of the rebuild.
        outputChoice.clear (juce::dontSendNotification);

        for (int i = 0; i < names.size(); ++i)
            outputChoice.addItem (names[i], i + 1);
    }

    // A selection beyond a shortened list falls back to the first instrument, or to all
    // instruments when there are none: id 4 with three entries becomes 2.
    if (previous < 1 || previous > outputChoice.getNumItems())
        previous = slots.empty() ? 1 : 2;

    outputChoice.setSelectedId (previous, juce::dontSendNotification);
}

void MusicalTypingWindow::setFocusLock (bool on)
{
    focusLock = on;
    focusLockButton.repaint();

    // Called for both states, to take the hold and to let it go; focus is grabbed only when the
    // lock goes on.
    FocusLockButton::holdKeyboardFocus (*this, on);

    if (on)
        content.grabKeyboardFocus();
}

void MusicalTypingWindow::resized()
{
    ToolWindow::resized();

    // Sizes passed through while hidden, minimised or below the minimum are not remembered, or the
    // next window would open with them.
    if (getWidth() >= minWidth && getHeight() >= minHeight && ! isMinimised() && isVisible())
    {
        lastWidth = getWidth();
        lastHeight = getHeight();
        getToolConstrainer().preferredWidth = lastWidth;
        getToolConstrainer().preferredHeight = lastHeight;
    }

    auto area = content.getLocalBounds().reduced (10);

    // Each removal cuts from what is left, so the order of the calls is the layout. Fixed widths
    // and gaps in this row take 525 units, and any spare width falls between the output list and
    // the QWERTY button.
    auto row = area.removeFromTop (25);
    keySizeButton.setBounds (row.removeFromRight (100));
    focusLockButton.setBounds (row.removeFromRight (40));
    row.removeFromRight (5);
    qwertyButton.setBounds (row.removeFromRight (110));
    row.removeFromRight (10);
    outputLabel.setBounds (row.removeFromLeft (60));
    outputChoice.setBounds (row.removeFromLeft (200));
    area.removeFromTop (10);

    row = area.removeFromTop (25);
    // Left to right with widths; the entry without a component is a gap of 30 between the octave
    // and velocity groups.
    const std::pair<juce::Component*, int> controls[] = {
        { &octaveCaption, 60 },      { &octaveDownButton, 25 }, { &octaveValue, 30 },
        { &octaveUpButton, 25 },     { nullptr, 30 },           { &velocityCaption, 70 },
        { &velocityDownButton, 25 }, { &velocityValue, 40 },    { &velocityUpButton, 25 }
    };

    for (const auto& [component, width] : controls)
    {
        const auto cell = row.removeFromLeft (width);

        if (component != nullptr)
            component->setBounds (cell);
    }

    area.removeFromTop (10);
    // The piano gets all remaining height: in content 280 high, 20 goes to the margins and 70 to
    // the rows and gaps, leaving 190.
    keyboard.setBounds (area);
}

bool MusicalTypingWindow::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Keys with Ctrl or Alt are the window's own or the shortcuts'.
    if (mods.isCtrlDown() || mods.isAltDown())
        return ToolWindow::keyPressed (key);

    // A step of zero means the key is not an octave key. At the limit the key is still consumed,
    // so it never falls through to a note.
    if (const auto step = MusicalTyping::octaveStepForKey (key.getKeyCode()))
    {
        octave = juce::jlimit (MusicalTyping::minOctave, MusicalTyping::maxOctave, octave + step);
        updateOctaveAndVelocity();
        return true;
    }

    if (const auto step = MusicalTyping::velocityStepForKey (key.getKeyCode()); step != 0.0f)
    {
        velocity =
            juce::jlimit (MusicalTyping::minVelocity, MusicalTyping::maxVelocity, velocity + step);
        updateOctaveAndVelocity();
        return true;
    }

    // Notes come after the octave and velocity keys, and only a key that typedNotes refuses
    // reaches the window's own handling.
    return typedNotes.keyPressed (key.getKeyCode()) || ToolWindow::keyPressed (key);
}

bool MusicalTypingWindow::keyStateChanged (bool isKeyDown)
{
    // JUCE does not say here which key changed, so released notes have to be found by sweeping the
    // held ones.
    typedNotes.sweep();

    // The editor ends a momentary wind that a forwarded key started.
    ToolWindow::keyStateChanged (isKeyDown);
    // The base class result is dropped on purpose: the change is reported as unhandled, so others
    // can still react to it.
    return false;
}

void MusicalTypingWindow::activeWindowStatusChanged()
{
    // X11 reports keys of our own windows only: a key let go elsewhere would
    // leave its note sounding.
    if (! isActiveWindow())
        typedNotes.releaseAll();

    ToolWindow::activeWindowStatusChanged();
}

void MusicalTypingWindow::timerCallback()
{
    // Ten ticks of 100 ms, so renamed, added or removed instruments show up within about a second.
    if (++outputTicks >= 10)
    {
        outputTicks = 0;
        refreshOutputChoices();
    }

    // Octave and velocity changed by the editor's keys show up here.
    auto& typing = engine.getMusicalTyping();

    if (typing.octave.load() != octave || typing.velocity.load() != velocity)
    {
        octave = typing.octave.load();
        velocity = typing.velocity.load();
        updateOctaveAndVelocity();
    }

    // Focus on a child of the content counts as held. Otherwise the lock takes focus back at the
    // next tick, unless mayTakeFocusBack refuses.
    if (focusLock && ! content.hasKeyboardFocus (true) && FocusLockButton::mayTakeFocusBack())
        content.grabKeyboardFocus();
}
