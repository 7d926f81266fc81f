#include "KestromTabLook.h"

#include "ColourContrast.h"
#include "MachineFonts.h"

void KestromTabLook::drawTabButton (juce::TabBarButton& tab, juce::Graphics& g, bool, bool)
{
    const auto area = tab.getActiveArea().toFloat();
    const auto front = tab.getToggleState();

    // 10 px more than the tab hide its lower corners below the bar.
    g.setColour (juce::Colour (front ? 0xffd0c0b0 : 0xff2b2b2b));
    g.fillRoundedRectangle (area.withHeight (area.getHeight() + 10.0f), 6.0f);
    g.setColour (juce::Colour (0x1affffff));
    g.drawRoundedRectangle ({ area.getX() + 1.0f, area.getY() + 1.0f, area.getWidth() - 2.0f,
                              area.getHeight() + 10.0f },
                            6.0f, 1.0f);

    // A tab at the back is quieter than the front one, yet still reads on its dark face.
    g.setColour (front ? juce::Colours::black
                       : ColourContrast::nearestReadable (juce::Colour (0xff808080),
                                                          { juce::Colour (0xff2b2b2b) },
                                                          ColourContrast::readableSmallText));
    g.setFont (MachineFonts::font (MachineFonts::Role::uiBold, 14.0f));
    g.drawText (tab.getButtonText(), area, juce::Justification::centred, false);
}
