#include "CustomLookAndFeel.h"

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xffe8e0d0));
    setColour (juce::AlertWindow::textColourId, juce::Colours::black);
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xfff5eccc));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::black);
}

juce::Path CustomLookAndFeel::transportSymbol (const juce::String& id, juce::Rectangle<float> area)
{
    juce::Path p;
    const auto s = juce::jmin (area.getWidth(), area.getHeight()) * 0.22f;
    const auto c = area.getCentre();

    auto triangle = [&p] (float x0, float y0, float x1, float y1, float x2, float y2)
    { p.addTriangle (x0, y0, x1, y1, x2, y2); };

    if (id == "play_button")
        triangle (c.x - s, c.y - s, c.x - s, c.y + s, c.x + s, c.y);
    else if (id == "stop_button")
        p.addRectangle (c.x - s, c.y - s, 2 * s, 2 * s);
    else if (id == "rec_button")
        p.addEllipse (c.x - s, c.y - s, 2 * s, 2 * s);
    else if (id == "ff_button")
    {
        triangle (c.x - s, c.y - s, c.x - s, c.y + s, c.x, c.y);
        triangle (c.x, c.y - s, c.x, c.y + s, c.x + s, c.y);
    }
    else if (id == "rew_button")
    {
        triangle (c.x + s, c.y - s, c.x + s, c.y + s, c.x, c.y);
        triangle (c.x, c.y - s, c.x, c.y + s, c.x - s, c.y);
    }
    else if (id == "rtz_button")
    {
        p.addRectangle (c.x - s, c.y - s, s * 0.35f, 2 * s);
        triangle (c.x + s, c.y - s, c.x + s, c.y + s, c.x - s * 0.5f, c.y);
    }
    else if (id == "zero_button")
    {
        p.addEllipse (c.x - s * 0.7f, c.y - s, s * 1.4f, 2 * s);
        p.addEllipse (c.x - s * 0.35f, c.y - s * 0.6f, s * 0.7f, s * 1.2f);
        p.setUsingNonZeroWinding (false);
    }

    return p;
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted,
                                              bool down)
{
    const auto area = button.getLocalBounds().toFloat().reduced (1.5f);
    const auto id = button.getComponentID();
    const auto symbol = transportSymbol (id, area);

    if (symbol.isEmpty())
    {
        LookAndFeel_V4::drawButtonBackground (g, button, background, highlighted, down);
        return;
    }

    // A chrome key with a lamp-coloured symbol when lit.
    const auto lit = button.getToggleState();
    juce::ColourGradient face (juce::Colour (down ? 0xff9a9a9a : 0xffdcdcdc), area.getX(),
                               area.getY(), juce::Colour (0xff7d7d7d), area.getX(),
                               area.getBottom(), false);
    g.setGradientFill (face);
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (0xff2a2a2a));
    g.drawRoundedRectangle (area, 3.0f, 1.2f);

    auto symbolColour = juce::Colour (0xff202020);

    if (lit)
        symbolColour = id == "rec_button" ? juce::Colour (0xffff2a1a) : juce::Colour (0xff38e060);

    g.setColour (symbolColour);
    g.fillPath (symbol);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float startAngle, float endAngle,
                                          juce::Slider&)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    const auto angle = startAngle + position * (endAngle - startAngle);

    // Scale ticks, then a black skirted knob.
    g.setColour (juce::Colour (0xff3a3329));
    for (int i = 0; i <= 10; ++i)
    {
        const auto a = startAngle + (float) i / 10.0f * (endAngle - startAngle);
        g.drawLine ({ centre.getPointOnCircumference (radius * 0.86f, a),
                      centre.getPointOnCircumference (radius, a) },
                    1.0f);
    }

    const auto knob = juce::Rectangle<float> (radius * 1.6f, radius * 1.6f).withCentre (centre);
    juce::ColourGradient body (juce::Colour (0xff4a4a4a), knob.getX(), knob.getY(),
                               juce::Colour (0xff0d0d0d), knob.getRight(), knob.getBottom(), false);
    g.setGradientFill (body);
    g.fillEllipse (knob);
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (knob, 1.0f);

    g.setColour (juce::Colour (0xfff2ead8));
    g.drawLine ({ centre.getPointOnCircumference (radius * 0.2f, angle),
                  centre.getPointOnCircumference (radius * 0.75f, angle) },
                2.5f);
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (style != juce::Slider::LinearVertical)
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, position, 0.0f, 0.0f, style,
                                          slider);
        return;
    }

    const auto cx = (float) x + (float) width / 2.0f;
    g.setColour (juce::Colour (0xff151515));
    g.fillRoundedRectangle (cx - 2.5f, (float) y, 5.0f, (float) height, 2.0f);

    const auto cap = juce::Rectangle<float> ((float) width * 0.8f, 18.0f)
                         .withCentre ({ cx, juce::jlimit ((float) y + 9.0f,
                                                          (float) (y + height) - 9.0f, position) });
    juce::ColourGradient body (juce::Colour (0xffe0e0e0), cap.getX(), cap.getY(),
                               juce::Colour (0xff6a6a6a), cap.getX(), cap.getBottom(), false);
    g.setGradientFill (body);
    g.fillRoundedRectangle (cap, 2.0f);
    g.setColour (juce::Colours::black);
    g.drawLine (cap.getX() + 2.0f, cap.getCentreY(), cap.getRight() - 2.0f, cap.getCentreY(), 1.5f);
}
