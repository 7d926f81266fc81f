#pragma once

#include "look/TestScreenContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Helpers of the look tests: pictures of components painted off screen. */
namespace LookTest
{
/** A text button's background and text as `look` draws them, up or held down. */
inline juce::Image drawButton (juce::LookAndFeel& look, juce::TextButton& button, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId),
                               false, down);
    look.drawButtonText (g, button, false, down);
    return image;
}

inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** The mean difference per colour component (premultiplied, alpha included)
    between two images of one size over `area`; 255 when the sizes differ. */
inline double meanDifference (const juce::Image& a, const juce::Image& b,
                              juce::Rectangle<int> area = {})
{
    if (a.getBounds() != b.getBounds())
        return 255.0;

    if (area.isEmpty())
        area = a.getBounds();

    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = a.getPixelAt (x, y).getPixelARGB(),
                       q = b.getPixelAt (x, y).getPixelARGB();
            sum += std::abs ((int) p.getAlpha() - (int) q.getAlpha())
                   + std::abs ((int) p.getRed() - (int) q.getRed())
                   + std::abs ((int) p.getGreen() - (int) q.getGreen())
                   + std::abs ((int) p.getBlue() - (int) q.getBlue());
        }

    return sum / (4.0 * area.getWidth() * area.getHeight());
}

/** What the looks see of an editor: a holder for controls and the learn
    state the editor would hand the looks, which frames the engine's learn
    target among the holder's controls only. */
struct EditorStandIn : juce::Component
{
    explicit EditorStandIn (BrevoxaAudioProcessor& engine) : context (engine)
    {
        context.learnArea = this;
        setSize (800, 600);
    }

    TestScreenContext context;
};
} // namespace LookTest
