#include "DustCoverComponent.h"

#include "MachinePictures.h"
#include "look/CustomLookAndFeel.h"

namespace
{
/** A smoked pane over the deck's well in the area given, at opacity `a`. */
void drawGlass (juce::Graphics& g, juce::Rectangle<float> area, float a)
{
    const auto scale = area.getWidth() / 1699.0f;
    const auto window = MachinePictures::deckWell();
    const auto pane = juce::Rectangle<float> (
        area.getX() + window.getX() * scale, area.getY() + window.getY() * scale,
        window.getWidth() * scale, window.getHeight() * scale);
    g.setColour (juce::Colour (0x30b8c4cc).withMultipliedAlpha (a));
    g.fillRoundedRectangle (pane, 10.0f);
    g.setColour (juce::Colour (0x60ffffff).withMultipliedAlpha (a));
    g.drawRoundedRectangle (pane.reduced (1.0f), 10.0f, 2.0f);

    juce::Path glare;
    glare.addTriangle (pane.getX() + 20.0f, pane.getY() + 10.0f, pane.getX() + 220.0f,
                       pane.getY() + 10.0f, pane.getX() + 20.0f, pane.getY() + 150.0f);
    g.setColour (juce::Colour (0x18ffffff).withMultipliedAlpha (a));
    g.fillPath (glare);
}
} // namespace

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

    drawGlass (g, getLocalBounds().toFloat().translated (0.0f, -shownLift), shownAlpha);
}
