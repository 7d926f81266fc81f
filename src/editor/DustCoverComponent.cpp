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

void DustCoverComponent::setOnAtOnce (bool on)
{
    stopTimer();
    lifting = ! on;
    alpha.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    lift.setCurrentAndTargetValue (on ? 0.0f : liftDistance);
    shownAlpha = alpha.getCurrentValue();
    shownLift = lift.getCurrentValue();
    setVisible (on);
    repaint();
}

bool DustCoverComponent::isOn() const noexcept
{
    return isVisible() && ! lifting;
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

    if (look == nullptr || ! look->getGlassCoverImage().isValid())
        return;

    // The large glass picture is scaled once per size on screen; each paint of
    // the fade then only blends it.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
    const auto height = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));

    if (scaledGlass.getWidth() != width || scaledGlass.getHeight() != height)
        scaledGlass = look->getGlassCoverImage().rescaled (width, height,
                                                           juce::Graphics::highResamplingQuality);

    // Already at the screen's pixel size: with low resampling the framework
    // blits it even where the machine's transform leaves a fraction of a
    // pixel, instead of resampling the whole screen on every paint.
    g.setOpacity (shownAlpha);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImage (scaledGlass, getLocalBounds().toFloat().translated (0.0f, -shownLift),
                 juce::RectanglePlacement::stretchToFit);
}
