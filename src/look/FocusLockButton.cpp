/*
 * Draws the padlock button and keeps the record of which windows are modal only for the lock. That
 * record is a property on the window itself: holdKeyboardFocus sets and clears it, and
 * mayTakeFocusBack reads it through holdsKeyboardFocusOnly to pass over such windows.
 */
#include "FocusLockButton.h"

void FocusLockButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    auto& look = getLookAndFeel();
    const auto background = findColour (getToggleState() ? buttonOnColourId : buttonColourId);
    look.drawButtonBackground (g, *this, background, highlighted, down);

    // A padlock of about 12 x 16 px: the body, and the shackle closed into it
    // or swung open to the right.
    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto body = juce::Rectangle<float> (12.0f, 9.0f).withCentre (centre.translated (0, 3.5f));
    const auto locked = getToggleState();

    juce::Path shackle;
    // Shut, the 7 px wide shackle sits 2.5 px in from each side of the body. Open, its right leg
    // stands 1.5 px beyond the body and ends 4 px above it.
    const auto left = locked ? body.getX() + 2.5f : body.getX() + 6.5f;
    const auto top = body.getY() - (locked ? 7.0f : 9.0f);
    shackle.startNewSubPath (left, body.getY());
    shackle.lineTo (left, top + 3.5f);
    shackle.addCentredArc (left + 3.5f, top + 3.5f, 3.5f, 3.5f, 0.0f,
                           -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
    shackle.lineTo (left + 7.0f, locked ? body.getY() : top + 5.0f);

    g.setColour (findColour (juce::TextButton::textColourOffId));
    g.strokePath (shackle, juce::PathStrokeType (1.8f));
    g.fillRoundedRectangle (body, 1.5f);
}

namespace
{
const juce::Identifier heldForFocusLock ("heldForFocusLock");
}

void FocusLockButton::holdKeyboardFocus (juce::Component& window, bool on)
{
    if (on)
    {
        // The mark goes on before the modal state and comes off after it, so the window is never
        // modal for the lock without it.
        window.getProperties().set (heldForFocusLock, true);
        window.enterModalState (false);
        return;
    }

    if (window.isCurrentlyModal (false))
        window.exitModalState (0);

    window.getProperties().remove (heldForFocusLock);
}

bool FocusLockButton::holdsKeyboardFocusOnly (const juce::Component& modal)
{
    // A window without the property yields a void var, which converts to false.
    return modal.getProperties()[heldForFocusLock];
}

bool FocusLockButton::mayTakeFocusBack()
{
    auto& modals = *juce::ModalComponentManager::getInstance();

    for (int i = 0; i < modals.getNumModalComponents(); ++i)
        if (auto* modal = modals.getModalComponent (i); modal != nullptr && modal->isOnDesktop()
                                                        && modal->isVisible()
                                                        && ! holdsKeyboardFocusOnly (*modal))
            return false;

    return true;
}
