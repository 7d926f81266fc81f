/*
 * Paints the strip from back to front: track, thumb shadow, thumb body, dark band, pointer and
 * centre line, so the order of the calls decides what covers what. The track spans the given
 * width, while all parts of the thumb are placed from the slider position and the vertical centre.
 * Nothing is kept between calls.
 */
#include "TannerinSliderLook.h"

void TannerinSliderLook::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float, float, juce::Slider::SliderStyle,
                                           juce::Slider&)
{
    const auto p = sliderPos;
    const auto cy = (float) y + (float) height / 2.0f;
    // For y 0 and height 100 the thumb is 85 high from ty = 7.5, and the pointer's tip reaches
    // 1.5.
    const auto h = 0.85f * (float) height;
    const auto ty = cy - h / 2.0f;
    const juce::Rectangle<float> track ((float) x, cy - 5.0f, (float) width, 10.0f);

    // Equal x values make the gradient vertical; the added stops are fractions of the track's 10
    // pixels, so 0.3 lies 3 below its top.
    juce::ColourGradient chrome (juce::Colour (0xfff0f0f0), 0.0f, track.getY(),
                                 juce::Colour (0xff111111), 0.0f, track.getBottom(), false);
    chrome.addColour (0.3, juce::Colours::white);
    chrome.addColour (0.7, juce::Colour (0xff444444));
    chrome.addColour (0.9, juce::Colour (0xff777777));
    g.setGradientFill (chrome);
    g.fillRoundedRectangle (track, 5.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (p - 12.0f + 3.0f, ty + 5.0f, 24.0f, h, 4.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xffe8e8e8), p - 12.0f, 0.0f,
                                             juce::Colour (0xff888888), p + 12.0f, 0.0f, false));
    // Half of this width must stay equal to thumbRadius, or the drawn thumb no longer matches the
    // slider's travel.
    g.fillRoundedRectangle (p - 12.0f, ty, 24.0f, h, 4.0f);

    // The dark band where the track runs under the thumb.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
    g.fillRect (p - 12.0f, cy - 6.0f, 24.0f, 12.0f);

    juce::Path pointer;
    pointer.addTriangle (p - 5.0f, ty + 6.0f, p + 5.0f, ty + 6.0f, p, ty - 6.0f);
    g.setColour (juce::Colours::red);
    g.fillPath (pointer);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawLine (p, ty - 6.0f, p - 4.0f, ty + 6.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.drawLine (p, ty - 6.0f, p + 4.0f, ty + 6.0f, 1.0f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
    g.fillRect (p - 2.0f, ty + 8.0f, 4.0f, h - 12.0f);
    g.setColour (juce::Colours::red.withAlpha ((juce::uint8) 0xd9));
    // One pixel narrower on each side than the dark bar, which stays visible as an edge.
    g.fillRect (p - 1.0f, ty + 8.0f, 2.0f, h - 12.0f);
}
