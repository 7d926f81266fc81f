/*
 * Paints text buttons as moulded keys, or passes them to the default look when that is flat. The
 * choice is made at each paint, so no look has to be told of a switch. The flat test and the learn
 * frame are static because FormatDisplayLook uses them too, passing its own LearnFrame.
 */
#include "KestromButtonLook.h"

#include "CustomLookAndFeel.h"
#include "KeySign.h"
#include "MachineFonts.h"
#include "ModernLookAndFeel.h"
#include "TextSizes.h"

bool KestromButtonLook::defaultLookIsFlat()
{
    // A look derived from ModernLookAndFeel counts as flat too.
    return dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel())
           != nullptr;
}

void KestromButtonLook::drawWhiteLearnFrame (juce::Graphics& g, const juce::Component& control,
                                             const LearnFrame& frame)
{
    if (! frame.isBeingLearned (control))
        return;

    // White vanishes under the light flat look: there the frame takes its text colour.
    auto* flat = dynamic_cast<ModernLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
    // Either colour has alpha 0xcc, 80 %, so the frame is equally strong in both. The null test
    // must come first, as no flat look may be in use.
    const auto colour =
        flat != nullptr && ! flat->isDarkMode()
            ? flat->getThemeColour (ModernLookAndFeel::dark).withAlpha ((juce::uint8) 0xcc)
            : juce::Colour (0xccffffff);
    CustomLookAndFeel::drawLearnFrame (g, control.getLocalBounds(), colour, 2.0f, 0x33);
}

void KestromButtonLook::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& background, bool highlighted,
                                              bool down)
{
    if (defaultLookIsFlat())
        juce::LookAndFeel::getDefaultLookAndFeel().drawButtonBackground (g, button, background,
                                                                         highlighted, down);
    else
        CustomLookAndFeel::drawKey (g, button.getLocalBounds(), background,
                                    down || button.getToggleState(), true);

    drawWhiteLearnFrame (g, button, learnFrame);
}

void KestromButtonLook::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool highlighted, bool down)
{
    if (defaultLookIsFlat())
    {
        juce::LookAndFeel::getDefaultLookAndFeel().drawButtonText (g, button, highlighted, down);
        return;
    }

    const auto on = button.getToggleState();
    const auto w = juce::jmax (button.getWidth() - 4, 0),
               h = juce::jmax (button.getHeight() - 4, 0);
    // The caption moves down with the pressed face.
    const juce::Rectangle<int> face (2, on ? 5 : 1, w, h);

    // Caption and face colours are picked for the same state, so that readability is judged
    // against the face the caption stands on.
    g.setColour (CustomLookAndFeel::readableOnKey (
        on ? juce::Colour (0xfffff5e0) : button.findColour (juce::TextButton::textColourOffId),
        button.findColour (on ? juce::TextButton::buttonOnColourId
                              : juce::TextButton::buttonColourId),
        on));
    const auto font = MachineFonts::font (MachineFonts::Role::uiBold, TextSizes::leastHeight);
    g.setFont (font);

    // A step key's "-" or "+" as bars on whole pixels, as the rack's keys draw them.
    if (const auto sign = KeySign::shape (button.getButtonText(), face, font.getHeight());
        ! sign.isEmpty())
        g.fillPath (sign);
    else
        g.drawFittedText (button.getButtonText(), face, juce::Justification::centred, 2);
}

void KestromButtonLook::dressAsKey (juce::TextButton& button, KestromButtonLook& look)
{
    // The button does not own the look: it must outlive the button, or the button must be given
    // another look first. Colours set on the button itself win over the look's in findColour.
    button.setLookAndFeel (&look);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (keyColour));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (keyOnColour));
    button.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    button.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}
