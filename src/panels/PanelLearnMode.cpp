/*
 * Lets a click on a panel pick the control that MIDI learn binds next. The button shows the glass
 * pane, the pane's click reaches learnControlAt, and that arms the engine and remembers the
 * target, which paintOverChildren highlights. The engine holds whether learning is armed, so poll
 * must run regularly to notice that it ended and drop the target.
 */
#include "PanelLearnMode.h"

#include "engine/BrevoxaAudioProcessor.h"

PanelLearnMode::PanelLearnMode (juce::Component& p, BrevoxaAudioProcessor& e,
                                std::shared_ptr<SlotRack::InstrumentPlugin> s)
    : panel (p), engine (e), slot (std::move (s))
{
    panel.addChildComponent (glassPane);
    glassPane.setAlwaysOnTop (true);
    glassPane.onMouseDown = [this] (const juce::MouseEvent& event) { learnControlAt (event); };

    // After the pane, so that the button stays above it and can always be clicked.
    midiLearnButton.setClickingTogglesState (true);
    midiLearnButton.setAlwaysOnTop (true);
    midiLearnButton.setWantsKeyboardFocus (false);
    midiLearnButton.onClick = [this] { buttonClicked(); };
    panel.addAndMakeVisible (midiLearnButton);
}

// The panel is used here, so it must still be alive.
PanelLearnMode::~PanelLearnMode()
{
    panel.removeChildComponent (&midiLearnButton);
    panel.removeChildComponent (&glassPane);
}

juce::String PanelLearnMode::targetId (int instrumentType, const juce::String& controlId)
{
    return "INST_" + juce::String (instrumentType) + "_" + controlId;
}

void PanelLearnMode::layOut()
{
    glassPane.setBounds (panel.getLocalBounds());
}

void PanelLearnMode::clearTarget()
{
    if (auto* target = learnTarget.getComponent())
        target->repaint();

    learnTarget = nullptr;
    panel.repaint();
}

void PanelLearnMode::buttonClicked()
{
    if (midiLearnButton.getToggleState())
    {
        glassPane.setVisible (true);
        midiLearnButton.toFront (false);
        return;
    }

    // The engine is cancelled too, or the next poll would find learning still armed and switch the
    // button on again.
    engine.cancelMidiLearn();
    glassPane.setVisible (false);
    clearTarget();
}

void PanelLearnMode::learnControlAt (const juce::MouseEvent& event)
{
    // getComponentAt passes over invisible components; with the pane showing it would find the
    // pane. The ID must be on the component found, as its parents are not tried.
    glassPane.setVisible (false);
    auto* found = panel.getComponentAt (event.getEventRelativeTo (&panel).position.toInt());
    glassPane.setVisible (true);

    if (found == nullptr || found == &panel || found->getComponentID().isEmpty() || slot == nullptr
        || found == &midiLearnButton)
        return;

    if (auto* previous = learnTarget.getComponent())
        previous->repaint();

    learnTarget = found;
    found->repaint();
    panel.repaint();
    engine.startMidiLearn (targetId (slot->type, found->getComponentID()));
}

void PanelLearnMode::paintOverChildren (juce::Graphics& g)
{
    auto* target = learnTarget.getComponent();

    if (! engine.isMidiLearnActive() || target == nullptr)
        return;

    auto area = panel.getLocalArea (target, target->getLocalBounds()).toFloat().reduced (2.0f);
    area.setSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (area, 6.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (area, 6.0f);
}

void PanelLearnMode::poll()
{
    if (engine.isMidiLearnActive())
    {
        learnShown = true;

        // No notification, since that would run buttonClicked and show the pane.
        if (! midiLearnButton.getToggleState())
            midiLearnButton.setToggleState (true, juce::dontSendNotification);

        return;
    }

    // learnShown records that learning was seen armed, so the target is cleared once, on the first
    // poll after it ends. Button and pane stay as they are.
    if (learnShown)
    {
        learnShown = false;
        clearTarget();
    }
}
