#include "TapeStripComponent.h"

#include "engine/BrevoxaAudioProcessor.h"

TapeStripComponent::TapeStripComponent (BrevoxaAudioProcessor& e) : engine (e)
{
    setOpaque (true);
}

void TapeStripComponent::setViewRange (double startSeconds, double spanSeconds)
{
    viewSpan = juce::jlimit (minSpanSeconds, cycleSeconds, spanSeconds);
    viewStart = juce::jlimit (0.0, cycleSeconds, startSeconds);
    repaint();
}

void TapeStripComponent::paint (juce::Graphics& g)
{
    // Brown oxide with a second grid line per shown second.
    g.fillAll (juce::Colour (0xff3d2616));
    g.setColour (juce::Colour (0xff5c3b22));

    for (int s = 0; s <= (int) viewSpan; ++s)
    {
        const auto x = (float) ((double) s / viewSpan * getWidth());
        g.drawVerticalLine ((int) x, 0.0f, (float) getHeight());
    }

    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 2);
    juce::ignoreUnused (engine);
}
