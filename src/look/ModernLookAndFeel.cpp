#include "ModernLookAndFeel.h"

#include "CustomLookAndFeel.h"
#include "MachineFonts.h"

namespace
{
// Stored in modern_theme.xml: never rename.
const char* const colourAttributes[] = { "cBg",   "cChassis1", "cChassis2", "cStrip",
                                         "cDark", "cAccent",   "cRed" };

const juce::uint32 darkDefaults[] = { 0xff181818, 0xff222222, 0xff1e1e1e, 0xff2a2a2a,
                                      0xffe0e0e0, 0xff1abc9c, 0xffe74c3c };
const juce::uint32 lightDefaults[] = { 0xffe2e5e7, 0xffffffff, 0xffe4e8eb, 0xffebf0f3,
                                       0xff34495e, 0xff1abc9c, 0xffe74c3c };
} // namespace

const char* ModernLookAndFeel::attributeName (ThemeColour colour) noexcept
{
    return colourAttributes[colour];
}

ModernLookAndFeel::ModernLookAndFeel()
{
    setDarkMode (true);
}

void ModernLookAndFeel::setDarkMode (bool shouldBeDark)
{
    darkMode = shouldBeDark;

    for (int i = 0; i < numThemeColours; ++i)
        colours[(size_t) i] = juce::Colour (shouldBeDark ? darkDefaults[i] : lightDefaults[i]);

    if (themeFile == juce::File())
        return;

    auto xml = juce::parseXML (themeFile);

    if (xml == nullptr || ! xml->hasTagName ("THEME"))
        xml = std::make_unique<juce::XmlElement> ("THEME");

    for (int i = 0; i < numThemeColours; ++i)
        xml->setAttribute (colourAttributes[i], colours[(size_t) i].toString());

    xml->writeTo (themeFile);
}

void ModernLookAndFeel::applyThemeColours()
{
    const auto text = darkMode ? juce::Colours::white : juce::Colours::black;
    setColour (juce::ResizableWindow::backgroundColourId, colours[bg]);
    setColour (juce::TextButton::buttonColourId, colours[chassis2]);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, text);
    setColour (juce::Slider::rotarySliderFillColourId, colours[accent]);
    setColour (juce::Slider::thumbColourId, colours[accent]);
    setColour (juce::Label::textColourId, text);
    setColour (juce::AlertWindow::backgroundColourId, colours[chassis1]);
    setColour (juce::AlertWindow::textColourId, text);
}

juce::Result ModernLookAndFeel::saveTheme (bool useModernUI)
{
    auto xml = juce::parseXML (themeFile);

    if (xml == nullptr || ! xml->hasTagName ("THEME"))
        xml = std::make_unique<juce::XmlElement> ("THEME");

    xml->setAttribute ("useModernUI", useModernUI);
    xml->setAttribute ("isDark", darkMode);
    const juce::String prefix = darkMode ? "dark_" : "light_";

    for (int i = 0; i < numThemeColours; ++i)
    {
        xml->setAttribute (colourAttributes[i], colours[(size_t) i].toString());
        xml->setAttribute (prefix + colourAttributes[i], colours[(size_t) i].toString());
    }

    if (! themeFile.getParentDirectory().createDirectory())
        return juce::Result::fail ("Cannot create "
                                   + themeFile.getParentDirectory().getFullPathName());

    if (! xml->writeTo (themeFile))
        return juce::Result::fail ("Cannot write " + themeFile.getFullPathName());

    return juce::Result::ok();
}

void ModernLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted,
                                              bool down)
{
    auto area = button.getLocalBounds().toFloat().reduced (1.0f);
    auto fill = button.getToggleState() ? colours[accent] : background;

    if (background.isTransparent())
        fill = button.getToggleState() ? colours[accent] : colours[strip];

    if (down)
        fill = fill.darker (0.2f);
    else if (highlighted)
        fill = fill.brighter (0.08f);

    g.setColour (fill);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colours[dark].withAlpha (0.6f));
    g.drawRoundedRectangle (area, 4.0f, 1.0f);

    // The transport keys carry their symbol, not a caption.
    const auto symbol = CustomLookAndFeel::transportSymbol (button.getComponentID(), area);

    if (! symbol.isEmpty())
    {
        const auto lit = button.getToggleState();
        g.setColour (lit && button.getComponentID() == "rec_button" ? colours[red]
                     : lit                                          ? juce::Colours::white
                           : (darkMode ? juce::Colour (0xffc8ccd2) : colours[dark]));
        g.fillPath (symbol);
    }
}

void ModernLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    g.setFont (MachineFonts::caption (juce::jmin (14.0f, (float) button.getHeight() * 0.5f)));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (3, 1),
                      juce::Justification::centred, 2);
}

void ModernLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float startAngle, float endAngle,
                                          juce::Slider&)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto centre = area.getCentre();
    const auto angle = startAngle + position * (endAngle - startAngle);

    g.setColour (colours[chassis2]);
    g.fillEllipse (juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre));

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius - 2.0f, radius - 2.0f, 0.0f, startAngle, angle,
                       true);
    g.setColour (colours[accent]);
    g.strokePath (arc, juce::PathStrokeType (3.0f));

    const auto tip = centre.getPointOnCircumference (radius * 0.7f, angle);
    g.setColour (isDarkMode() ? juce::Colours::white : colours[dark]);
    g.drawLine ({ centre, tip }, 2.5f);
}

juce::Typeface::Ptr ModernLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto face = MachineFonts::standInFor (font))
        return face;

    return LookAndFeel_V4::getTypefaceForFont (font);
}
