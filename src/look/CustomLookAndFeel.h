#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The vintage hardware look of the machine: black knobs with a pointer, the
    transport keys drawn from their component IDs, a fader cap. The drawn
    chassis artwork of the full look comes later. Message thread. */
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    /** The symbol of a transport key by its component ID ("play_button", ...);
        an empty path for other IDs. Any thread. */
    static juce::Path transportSymbol (const juce::String& componentId,
                                       juce::Rectangle<float> area);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float minPosition, float maxPosition, juce::Slider::SliderStyle,
                           juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomLookAndFeel)
};
