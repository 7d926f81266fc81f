/*
 * Turns mouse work on the drawn machine into transport and parameter changes, and runs MIDI-learn
 * mode. A press is converted to deck coordinates and tested against the reels and the arm; what it
 * grabs is remembered in reelDragMode or armGrabbed, which mouseDrag follows and mouseUp releases.
 * Presses can also close floating panels, open menus or, when doubled, reverse the tape. In learn
 * mode a glass pane lies over the editor and catches clicks, and learnPaneClicked finds the
 * control beneath, hands its id to the engine and marks it with a frame. Menus and questions
 * answer later, so their callbacks hold safe pointers to the editor.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "MachineGeometry.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

namespace
{
namespace G = MachineGeometry;

/** Sets a parameter's normalised value and tells its listeners and the host. */
void setParameter (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (normalisedValue);
}

// Comparing in screen coordinates avoids converting between the editor, the scaled machine and
// separate windows. A null component contains nothing.
bool containsOnScreen (juce::Component* component, juce::Point<int> screen)
{
    return component != nullptr && component->getScreenBounds().contains (screen);
}
} // namespace

//==============================================================================
// Hands on the machine

juce::Point<float> BrevoxaAudioProcessorEditor::toDeck (const juce::MouseEvent& event) const
{
    // getEventRelativeTo wants a non-const component; the editor is not changed by the call.
    auto* self = const_cast<BrevoxaAudioProcessorEditor*> (this);
    return G::toDeck (event.getEventRelativeTo (self).position, getWidth(), getHeight());
}

void BrevoxaAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // The MIDI LEARN button's own presses reach the editor as its listener:
    // only its right press is the editor's business.
    if (event.eventComponent == &midiLearnButton)
    {
        if (event.mods.isPopupMenu())
            showMidiMapMenu();

        return;
    }

    // Taken in screen coordinates because the press may come from components with other origins
    // and scales.
    const auto screen = event.getScreenPosition();

    // The console's track-insert windows close on a press outside them with
    // the console's strips (mixer console).

    // Floating panels close on a press outside them; that press does nothing else.
    for (const auto* id : { "settings_panel", "export_overlay" })
    {
        // Settings is looked for before export, and one press closes one panel. The return
        // straight after the delete matters: going on would walk a child list that has just
        // changed.
        for (auto* child : machinePanel.getChildren())
        {
            if (child->getComponentID() != id || child->getScreenBounds().contains (screen))
                continue;

            machinePanel.removeChildComponent (child);
            delete child;
            return;
        }
    }

    // Unlike the panels above, closing this window does not use up the press, which goes on to the
    // machine. A press on the FX button is left out so that the button can deal with the open
    // window itself.
    if (auto* window = masterInsertWindow.getComponent();
        window != nullptr && ! containsOnScreen (window, screen)
        && ! containsOnScreen (&masterFxButton, screen))
        delete window;

    const auto v = G::centreLine (useModernUI);
    const auto deck = toDeck (event);
    const auto toLeft = deck.getDistanceFrom (G::leftReelCentre (v));
    const auto toRight = deck.getDistanceFrom (G::rightReelCentre (v));
    const auto onReel = toLeft < G::reelGrabRadius || toRight < G::reelGrabRadius;
    const auto inDeck = G::isInDeckArea (deck, v);
    // The format button's area grows by 40 on each side, so a button 100 wide guards 180. Fast
    // clicks there are not taken as a double click on the deck.
    const auto format = EditorLayout::boundsOf (EditorLayout::Control::format,
                                                useModernUI ? EditorLayout::Look::flat
                                                            : EditorLayout::Look::vintage)
                            .toFloat()
                            .expanded (40.0f);
    // Deck and layout coordinates have different origins, so the deck shift is added before
    // comparing.
    const auto nearFormat =
        format.contains (deck + juce::Point<float> (G::deckShiftX, G::deckShiftY));
    // The double click is timed here by hand. Every press that gets this far restarts the timing,
    // right presses included.
    const auto now = clickClock();
    const auto sinceLastPress = now - lastClickTime;
    lastClickTime = now;

    // A right press on a reel opens its menu, and one elsewhere on the deck brings back the dust
    // cover in the vintage look. The reel is tested first because it may lie inside the deck area.
    // A right press outside both goes on to the grab tests.
    if (event.mods.isPopupMenu())
    {
        if (onReel)
        {
            showReelMenu();
            return;
        }

        if (inDeck)
        {
            if (! useModernUI && dustCover != nullptr)
                dustCover->showCover();

            return;
        }
    }
    else if (sinceLastPress < 400 && inDeck && ! onReel && ! nearFormat)
    {
        // A third click does not count as another double click.
        lastClickTime = 0;
        toggleReverse();
        return;
    }

    auto& transport = engine.getTransport();

    // The left reel is braked by hand, harder towards the rim: a press at half the flange radius
    // gives 0.5, and one at or beyond the full radius gives 1.0.
    if (toLeft < G::reelGrabRadius)
    {
        reelDragMode = 0;
        transport.reelBrake.store (juce::jmin (toLeft / G::flangeRadius, 1.0f));
    }
    else if (toRight < G::reelGrabRadius)
    {
        // The starting angle is stored at the press so that the first drag measures only the
        // movement since then. Without it the tape would jump by the difference from an old angle.
        reelDragMode = 1;
        const auto centre = G::rightReelCentre (v);
        lastReelAngle = std::atan2 (deck.y - centre.y, deck.x - centre.x);
        transport.handOnReel.store (true);
        engine.setTransportState (BrevoxaAudioProcessor::hand);
    }
    else if (G::grabsLeftArm (deck, v, (float) engine.getReelMechanics().getArmAngle()))
    {
        // The arm is tested last, at the angle it has in the engine now, so a reel wins where the
        // two overlap. ARM_GRAB stays at 1 until mouseUp.
        armGrabbed = true;
        setParameter (parameter ("ARM_GRAB"), 1.0f);
    }
}

void BrevoxaAudioProcessorEditor::mouseDrag (const juce::MouseEvent& event)
{
    if (event.eventComponent == &midiLearnButton)
        return;

    const auto v = G::centreLine (useModernUI);
    const auto deck = toDeck (event);
    auto& transport = engine.getTransport();

    if (reelDragMode == 0)
    {
        // The brake follows the pointer, so sliding towards the hub eases it without letting go.
        transport.reelBrake.store (
            juce::jmin (deck.getDistanceFrom (G::leftReelCentre (v)) / G::flangeRadius, 1.0f));
    }
    else if (reelDragMode == 1)
    {
        const auto centre = G::rightReelCentre (v);
        const auto angle = std::atan2 (deck.y - centre.y, deck.x - centre.x);
        // atan2 jumps between pi and -pi at the reel's left side. Moving from 3.1 to -3.1 gives a
        // raw difference of -6.2, though the hand turned only about 0.08 radians, hence the
        // shorter turn.
        const auto turn = (float) G::shorterTurn (angle - lastReelAngle);
        // Screen y grows downwards, so a positive turn is clockwise and gives a negative speed. A
        // turn of 0.1 radians since the last event stores -4.0.
        transport.shuttleSpeed.store (-turn * 40.0f);
        // Each event measures from the one before it, so the angle must be stored after use.
        lastReelAngle = angle;
    }
    else if (armGrabbed)
    {
        setParameter (parameter ("ARM_ANGLE"), G::armTargetFor (deck, v));
    }
}

void BrevoxaAudioProcessorEditor::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == &midiLearnButton)
        return;

    auto& transport = engine.getTransport();

    if (reelDragMode == 0)
    {
        transport.reelBrake.store (0.0f);
    }
    else if (reelDragMode == 1)
    {
        // Letting go of the take-up reel always stops, whatever ran before.
        transport.handOnReel.store (false);
        // The speed is cleared along with the hand flag so that the last drag's value is not left
        // behind for the next grab.
        transport.shuttleSpeed.store (0.0f);
        engine.setTransportState (BrevoxaAudioProcessor::stopped);
    }

    // -1 means no reel is held. It is reset on every release, so later drags cannot act on an old
    // grab.
    reelDragMode = -1;

    if (armGrabbed)
    {
        // Only a release that ends an arm grab writes ARM_GRAB, so ordinary clicks send the host
        // no change.
        armGrabbed = false;
        setParameter (parameter ("ARM_GRAB"), 0.0f);
    }
}

void BrevoxaAudioProcessorEditor::toggleReverse()
{
    // The new value is the opposite of the switch's present state, so the double click and the
    // reel menu share one path.
    setParameter (parameter ("REVERSE"), switchOn ("REVERSE") ? 0.0f : 1.0f);
    repaint();
}

void BrevoxaAudioProcessorEditor::showReelMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Tape Transport");
    menu.addItem (1, "Reverse Tape", true, switchOn ("REVERSE"));
    // The menu returns at once and answers later, when the editor may be gone. Dismissing it gives
    // 0, which does nothing.
    menu.showMenuAsync ({},
                        [safe = juce::Component::SafePointer (this)] (int result)
                        {
                            if (safe != nullptr && result == 1)
                                safe->toggleReverse();
                        });
}

void BrevoxaAudioProcessorEditor::showMidiMapMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("MIDI Learn");
    menu.addItem (1, "Clear All MIDI Mappings");
    menu.showMenuAsync ({},
                        [safe = juce::Component::SafePointer (this)] (int result)
                        {
                            if (safe == nullptr || result != 1)
                                return;

                            const juce::String text =
                                "Are you sure you want to clear all learned MIDI assignments?";
                            // The question is asynchronous as well, so the safe pointer is checked
                            // a second time before the mappings are cleared. Cancel answers 0, and
                            // only 1 clears.
                            Question::ask ("Clear MIDI Map", text,
                                           juce::MessageBoxIconType::WarningIcon, nullptr,
                                           { { "Clear", 1, Question::returnKey },
                                             { "Cancel", 0, Question::escapeKey } },
                                           [safe] (int choice, SafeAlertWindow&)
                                           {
                                               if (safe != nullptr && choice == 1)
                                                   safe->engine.clearMidiMappings();
                                           });
                        });
}

void BrevoxaAudioProcessorEditor::paintOverChildren (juce::Graphics& g)
{
    // The target pointer turns null if its control is deleted, so no frame is drawn for a control
    // that has gone.
    auto* target = midiLearnTarget.getComponent();

    if (target == nullptr || ! engine.isMidiLearnActive())
        return;

    // getLocalArea takes the machine's scaling into account, so the frame fits the control at any
    // window size. Drawing after the children keeps it on top of them.
    auto frame = getLocalArea (target, target->getLocalBounds()).toFloat().reduced (2.0f);
    frame.setSize (juce::jmax (0.0f, frame.getWidth()), juce::jmax (0.0f, frame.getHeight()));
    // White vanishes on the light flat machine: there the frame takes the
    // theme's text colour.
    const auto colour = useModernUI && ! flatLook.isDarkMode()
                            ? flatLook.getThemeColour (ModernLookAndFeel::dark)
                            : juce::Colours::white;
    g.setColour (colour.withAlpha (0.8f));
    g.drawRoundedRectangle (frame, 6.0f, 2.0f);
    g.setColour (colour.withAlpha (0.2f));
    g.fillRoundedRectangle (frame, 6.0f);
}

void BrevoxaAudioProcessorEditor::parentHierarchyChanged()
{
    // Inside a plug-in host the surrounding window is the host's, so only the standalone app
    // changes its title bar. This callback is used because the window can be found only once the
    // editor has been added to it.
    if (! juce::JUCEApplicationBase::isStandaloneApp())
        return;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setUsingNativeTitleBar (true);
}

//==============================================================================
// MIDI-learn mode

bool BrevoxaAudioProcessorEditor::isLearnTarget (const juce::String& id) const
{
    // These ids are accepted even when no parameter carries them, as is any id that begins with
    // "ARM_". A new button without a parameter must be listed here to be learnable.
    static const juce::StringArray buttons{ "play_button",  "stop_button",  "rec_button",
                                            "rew_button",   "ff_button",    "rtz_button",
                                            "zero_button",  "loop_clear",   "loop_in",
                                            "loop_out",     "loop_toggle",  "loop_cut",
                                            "click_toggle", "clear_defects" };

    return id.isNotEmpty()
           && (engine.parameters.getParameter (id) != nullptr || buttons.contains (id)
               || id.startsWith ("ARM_"));
}

bool BrevoxaAudioProcessorEditor::isBeingLearned (const juce::Component& control) const
{
    // An empty id is ruled out first, so controls without one cannot match an empty learn target.
    const auto& id = control.getComponentID();

    // A hosted plug-in's editor has a processor of its own: its controls,
    // though inside this editor, are never ours.
    return id.isNotEmpty() && engine.isMidiLearnActive() && engine.getMidiLearnTarget() == id
           && control.findParentComponentOfClass<juce::AudioProcessorEditor>() == this;
}

void BrevoxaAudioProcessorEditor::midiLearnButtonClicked()
{
    // The button's toggle state has already changed when this runs. Switching on only raises the
    // pane; the engine starts learning when a control is picked.
    if (midiLearnButton.getToggleState())
    {
        glassPane.setVisible (true);
        return;
    }

    engine.cancelMidiLearn();
    glassPane.setVisible (false);

    // The old target is repainted while the pointer still holds it; the pointer is cleared after
    // that.
    if (auto* target = midiLearnTarget.getComponent())
        target->repaint();

    midiLearnTarget = nullptr;
    repaint();
}

void BrevoxaAudioProcessorEditor::learnPaneClicked (const juce::MouseEvent& event)
{
    // The pane is hidden for the lookup because findComponentAt would otherwise find the pane
    // itself. It is shown again at once, so learn mode goes on.
    glassPane.setVisible (false);
    auto* under = juce::Desktop::getInstance().findComponentAt (event.getScreenPosition());
    glassPane.setVisible (true);

    // The pane covers the learn button too, so its clicks are acted out here. Changing the toggle
    // with a notification lets the button's own listeners end the mode.
    if (under == &midiLearnButton)
    {
        if (event.mods.isPopupMenu())
            showMidiMapMenu();
        else
            midiLearnButton.setToggleState (false, juce::sendNotification);

        return;
    }

    // A knob's text box or a slider's parts stand for the control that holds them.
    while (under != nullptr && under != this && ! isLearnTarget (under->getComponentID()))
        under = under->getParentComponent();

    // The climb ended without a learnable control, so the click is swallowed and the present
    // target stays.
    if (under == nullptr || under == this)
        return;

    // A copy of the id, since the menu callback uses it later, when the control may no longer
    // exist.
    const auto id = under->getComponentID();

    if (event.mods.isPopupMenu())
    {
        const auto& map = engine.getMidiMap();
        // The map's values are control ids, so several bindings may point to one control. The menu
        // appears only when at least one does.
        const auto bound = std::any_of (
            map.begin(), map.end(), [&id] (const auto& binding) { return binding.second == id; });

        if (! bound)
            return;

        juce::PopupMenu menu;
        menu.addSectionHeader ("MIDI Mapping");
        menu.addItem (1, "Unlearn this control");
        menu.showMenuAsync ({},
                            [safe = juce::Component::SafePointer (this), id] (int result)
                            {
                                if (safe != nullptr)
                                    safe->unlearnMenuChosen (result, id);
                            });
        return;
    }

    // Both the previous and the new control are repainted so that each can show its changed state,
    // and the editor is repainted to move the frame.
    if (auto* previous = midiLearnTarget.getComponent())
        previous->repaint();

    midiLearnTarget = under;
    under->repaint();
    repaint();
    engine.startMidiLearn (id);
}

void BrevoxaAudioProcessorEditor::unlearnMenuChosen (int result, const juce::String& id)
{
    if (result != 1)
        return;

    // Every mapping of this control is removed, then learn mode is switched off through the
    // button. Dismissing the menu changes neither.
    engine.removeMidiMappingsForParameter (id);
    midiLearnButton.setToggleState (false, juce::sendNotification);
}
