#include "DustCoverComponent.h"

#include "look/CustomLookAndFeel.h"

DustCoverComponent::DustCoverComponent()
{
    setInterceptsMouseClicks (true, false);
    setBufferedToImage (true);
}

void DustCoverComponent::liftCover()
{
    lifting = true;
    setVisible (false);

    if (onCoverLifted != nullptr)
        onCoverLifted();
}

void DustCoverComponent::showCover()
{
    lifting = false;
    setVisible (true);
}

bool DustCoverComponent::hitTest (int x, int y)
{
    return deckWindow().contains ((float) x, (float) y);
}

void DustCoverComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() || event.getNumberOfClicks() > 1 || lifting)
        return;

    liftCover();
}

void DustCoverComponent::paint (juce::Graphics& g)
{
    // Drawn only under the vintage look: the flat machine has no cover.
    if (dynamic_cast<CustomLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) == nullptr)
        return;

    const auto pane = deckWindow();
    g.setColour (juce::Colour (0x30b8c4cc));
    g.fillRoundedRectangle (pane, 10.0f);
    g.setColour (juce::Colour (0x60ffffff));
    g.drawRoundedRectangle (pane.reduced (1.0f), 10.0f, 2.0f);

    // A soft reflection across the top corner.
    juce::Path glare;
    glare.addTriangle (pane.getX() + 20.0f, pane.getY() + 10.0f, pane.getX() + 220.0f,
                       pane.getY() + 10.0f, pane.getX() + 20.0f, pane.getY() + 150.0f);
    g.setColour (juce::Colour (0x18ffffff));
    g.fillPath (glare);
}
