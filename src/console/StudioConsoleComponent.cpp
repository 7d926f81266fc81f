#include "StudioConsoleComponent.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/MachineFonts.h"

StudioConsoleComponent::StudioConsoleComponent (BrevoxaAudioProcessor& e) : engine (e)
{
    setOpaque (false);
    refreshStrips();
}

void StudioConsoleComponent::setTrackPage (int firstTrack)
{
    trackPage = juce::jmax (0, firstTrack);
    repaint();
}

void StudioConsoleComponent::refreshStrips()
{
    numTracks = engine.getNumTapeTracks();
    trackNames.clear();

    for (int t = 1; t <= juce::jmax (numTracks, 8); ++t)
        trackNames.add (engine.getTrackName (t));

    repaint();
}

void StudioConsoleComponent::setMaskingTapeVisible (bool visible)
{
    maskingTape = visible;
    repaint();
}

void StudioConsoleComponent::setFlatLook (bool flat)
{
    flatLook = flat;
    repaint();
}

void StudioConsoleComponent::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (flatLook ? juce::Colour (0xff23262c) : juce::Colour (0xff3b3631));
    g.fillRoundedRectangle (area, flatLook ? 8.0f : 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRoundedRectangle (area.reduced (1.0f), flatLook ? 8.0f : 4.0f, 2.0f);

    // The master section fills the top; the strips share the rest.
    const auto strips = getLocalBounds().reduced (12).withTrimmedTop (getHeight() / 4);
    const auto stripWidth = strips.getWidth() / 8;

    for (int i = 0; i < 8; ++i)
    {
        const auto track = trackPage + i;
        auto strip = juce::Rectangle<int> (strips.getX() + i * stripWidth, strips.getY(),
                                           stripWidth, strips.getHeight())
                         .reduced (3, 0)
                         .toFloat();
        const auto used = track < numTracks;
        g.setColour ((flatLook ? juce::Colour (0xff30343c) : juce::Colour (0xff57504a))
                         .withAlpha (used ? 1.0f : 0.35f));
        g.fillRoundedRectangle (strip, 3.0f);

        // Fader slot and cap.
        const auto slot = strip.withTrimmedTop (strip.getHeight() * 0.55f).reduced (0.0f, 30.0f);
        g.setColour (juce::Colours::black);
        g.fillRect (juce::Rectangle<float> (4.0f, slot.getHeight()).withCentre (slot.getCentre()));
        g.setColour (juce::Colour (0xffd8d8d8).withAlpha (used ? 1.0f : 0.4f));
        g.fillRoundedRectangle (juce::Rectangle<float> (strip.getWidth() * 0.6f, 16.0f)
                                    .withCentre ({ slot.getCentreX(), slot.getY() + 20.0f }),
                                2.0f);

        // Scribble strip with the track's name.
        auto label = strip.removeFromBottom (28.0f).reduced (3.0f);
        g.setColour (maskingTape ? juce::Colour (0xfff1e4bd) : juce::Colour (0xff141414));
        g.fillRect (label);
        g.setColour (maskingTape ? juce::Colours::black : juce::Colours::white);
        g.setFont (MachineFonts::caption (12.0f, false));
        g.drawFittedText (trackNames[track], label.toNearestInt(), juce::Justification::centred, 1);
    }
}
