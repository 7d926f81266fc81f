/*
 * Owns a panel laid out at a fixed design size and fits it to the window by a transform alone, so
 * the panel's own layout does not change as the window is resized.
 */
#include "InstrumentScalingWrapper.h"
#include "BuiltInEffectEditor.h"

InstrumentScalingWrapper::InstrumentScalingWrapper (std::unique_ptr<juce::Component> p, int dw,
                                                    int dh)
    : designWidth (dw), designHeight (dh), panel (std::move (p))
{
    addAndMakeVisible (*panel);
    panel->setBounds (0, 0, designWidth, designHeight);
    setSize (designWidth, designHeight);
}

InstrumentScalingWrapper::~InstrumentScalingWrapper() = default;

juce::AffineTransform InstrumentScalingWrapper::panelTransform (int w, int h, int dw,
                                                                int dh) noexcept
{
    // An empty design would divide by zero, so the panel is left unscaled.
    if (dw <= 0 || dh <= 0)
        return {};

    // The tighter side decides: 1350 x 480 in 675 x 480 scales by 0.5 and moves down (480 - 240) /
    // 2 = 120.
    const auto s = juce::jmin ((float) w / (float) dw, (float) h / (float) dh);
    return juce::AffineTransform::scale (s).translated (((float) w - s * (float) dw) / 2.0f,
                                                        ((float) h - s * (float) dh) / 2.0f);
}

void InstrumentScalingWrapper::setDesignSize (int width, int height)
{
    designWidth = width;
    designHeight = height;
    panel->setBounds (0, 0, designWidth, designHeight);
    // Called directly, because the wrapper's own size is unchanged and the framework would not
    // call it.
    resized();
}

void InstrumentScalingWrapper::resized()
{
    panel->setTransform (panelTransform (getWidth(), getHeight(), designWidth, designHeight));
}

void InstrumentScalingWrapper::paint (juce::Graphics& g)
{
    g.fillAll (BuiltInEffectEditor::barColour());
}
