/*
 * Draws the frame, title and body text of the information panels and sets up their keys. The style
 * follows the application's default look at the moment of each call: a ModernLookAndFeel gives the
 * theme's colours, any other look fixed dark ones. Nothing is stored here, so a panel follows a
 * change of look with its next paint.
 */
#include "InfoPanelStyle.h"

#include "look/MachineFonts.h"
#include "look/ModernLookAndFeel.h"

namespace InfoPanelStyle
{
namespace
{
ModernLookAndFeel* flatLook()
{
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
}
} // namespace

bool isFlat()
{
    return flatLook() != nullptr;
}

juce::Colour bodyColour()
{
    if (auto* flat = flatLook())
        return flat->getThemeColour (ModernLookAndFeel::dark);

    return juce::Colours::white;
}

// Paints from back to front, so the shadow has to come before the fill that covers most of it.
// Title and separator use fixed positions from the origin, not from the corner of `bounds`, which
// therefore has to start at (0, 0), as a component's local bounds do.
void paint (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
            const juce::String& body, juce::Rectangle<int> bodyArea, int maxLines)
{
    const auto area = bounds.toFloat();
    const auto w = bounds.getWidth();

    if (auto* flat = flatLook())
    {
        const auto dark = flat->getThemeColour (ModernLookAndFeel::dark);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (area.translated (0.0f, 4.0f), 6.0f);
        g.setColour (flat->getThemeColour (ModernLookAndFeel::chassis1));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (dark.withAlpha ((juce::uint8) 0x33));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
        g.setColour (dark);
        g.setFont (MachineFonts::caption (16.0f));
        g.drawText (title, 0, 15, w, 25, juce::Justification::centred, true);
        g.setColour (dark.withAlpha ((juce::uint8) 0x33));
        g.fillRect (20, 45, w - 40, 1);
    }
    else
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.fillRoundedRectangle (area.translated (4.0f, 4.0f), 6.0f);
        g.setColour (juce::Colour (0xff2b2b2b));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);
        g.setColour (juce::Colour (0xffe6e6e6));
        g.setFont (MachineFonts::caption (18.0f));
        g.drawText (title, 0, 15, w, 25, juce::Justification::centred, true);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRect (20, 45, w - 40, 2);
    }

    g.setColour (bodyColour().withAlpha ((juce::uint8) 0xd9));
    g.setFont (MachineFonts::caption (14.0f, false));
    // Wraps the text and squeezes it if needed to stay within maxLines.
    g.drawFittedText (body, bodyArea, juce::Justification::centred, maxLines);
}

// The caller owns the look and must detach it from the button before the look is destroyed, as
// both panels do in their destructors.
void setUpButton (juce::TextButton& button, KestromButtonLook& look, juce::Component& parent)
{
    KestromButtonLook::dressAsKey (button, look);
    parent.addAndMakeVisible (button);
}

juce::Rectangle<int> buttonBounds (int width, int y)
{
    // A panel 400 wide puts the key at x = 60, one 480 wide at x = 100; below 280 the x turns
    // negative and the key overhangs both sides.
    return { (width - 280) / 2, y, 280, 30 };
}
} // namespace InfoPanelStyle
