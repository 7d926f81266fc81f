#include "DustCoverComponent.h"

#include "look/CustomLookAndFeel.h"

DustCoverComponent::DustCoverComponent()
{
    setInterceptsMouseClicks (true, false);

    // One step per tick: the smoothed values reach their targets after 48 calls.
    alpha.reset (steps);
    lift.reset (steps);
    alpha.setCurrentAndTargetValue (1.0f);
    lift.setCurrentAndTargetValue (0.0f);
}

DustCoverComponent::~DustCoverComponent()
{
    stopTimer();
}

void DustCoverComponent::liftCover()
{
    lifting = true;
    alpha.setTargetValue (0.0f);
    lift.setTargetValue (liftDistance);
    startTimer (tickMs);
}

void DustCoverComponent::showCover()
{
    lifting = false;
    alpha.setTargetValue (1.0f);
    lift.setTargetValue (0.0f);
    setVisible (true);
    startTimer (tickMs);
}

bool DustCoverComponent::hitTest (int x, int y)
{
    return deckWindow().contains ((float) x, (float) y);
}

void DustCoverComponent::mouseDown (const juce::MouseEvent& event)
{
    // Only the first press of a click sequence lifts it.
    if (event.mods.isPopupMenu() || event.getNumberOfClicks() > 1 || lifting)
        return;

    liftCover();
}

void DustCoverComponent::timerCallback()
{
    shownAlpha = alpha.getNextValue();
    shownLift = lift.getNextValue();
    repaint();

    if (std::abs (shownAlpha - alpha.getTargetValue()) > 0.001f
        || std::abs (shownLift - lift.getTargetValue()) > 0.001f)
        return;

    stopTimer();

    if (shownAlpha <= 0.0f)
    {
        setVisible (false);

        if (onCoverLifted != nullptr)
            onCoverLifted();
    }
}

void DustCoverComponent::paint (juce::Graphics& g)
{
    // The flat machine has no cover: it still takes presses, but draws nothing.
    auto* look = dynamic_cast<CustomLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());

    if (look == nullptr)
        return;

    g.setOpacity (shownAlpha);
    g.drawImage (look->getGlassCoverImage(),
                 getLocalBounds().toFloat().translated (0.0f, -shownLift),
                 juce::RectanglePlacement::stretchToFit);
}
