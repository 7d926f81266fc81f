#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Holds an instrument panel at its design size and scales it uniformly
    into whatever size the window has, centred, with bars on two sides when
    the shapes differ. Message thread. */
class InstrumentScalingWrapper : public juce::Component
{
public:
    InstrumentScalingWrapper (std::unique_ptr<juce::Component> panel, int designWidth,
                              int designHeight);
    ~InstrumentScalingWrapper() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** A new design size: the panel's bounds, then the layout. */
    void setDesignSize (int width, int height);

    int designWidth, designHeight;

    juce::Component& getPanel() noexcept { return *panel; }

    /** The scale and centring of a design of dw x dh in w x h. */
    static juce::AffineTransform panelTransform (int w, int h, int dw, int dh) noexcept;

private:
    std::unique_ptr<juce::Component> panel;
};
