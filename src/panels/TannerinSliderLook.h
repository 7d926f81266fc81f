#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The slide instrument's pitch strip: a rounded chrome track and a 24 wide
    thumb with a red pointer. The thumb radius of 12 insets the slider's
    travel, so its centre runs from the slider's x + 12 to its right edge - 12,
    where the keys drawn above it start and end. Each strip owns one.
    Message thread. */
class TannerinSliderLook : public juce::LookAndFeel_V4
{
public:
    static constexpr int thumbRadius = 12;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return thumbRadius; }
};
