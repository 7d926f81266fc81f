/*
 * Shows a fixed thank-you text in the shared info-panel style and leaves closing to its creator's
 * callback.
 */
#include "SpecialThanksPanel.h"

#include "InfoPanelStyle.h"

SpecialThanksPanel::SpecialThanksPanel (std::function<void()> close) : onClose (std::move (close))
{
    InfoPanelStyle::setUpButton (closeButton, buttonLook, *this);
    // The creator deletes the panel here: nothing may touch `this` afterwards.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // Triggers resized(), which places the button, so it follows the button's setup.
    setSize (defaultWidth, defaultHeight);
}

SpecialThanksPanel::~SpecialThanksPanel()
{
    // Detaches the look before the members are destroyed, whatever their order.
    closeButton.setLookAndFeel (nullptr);
}

juce::String SpecialThanksPanel::bodyText()
{
    return "Thanks to everyone who tested this release and reported what they found.\n\n"
           "Thanks also to everyone who contributed code, sounds, pictures and "
           "documentation to Tamberlo.";
}

void SpecialThanksPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    // The text keeps 30 pixels free on both sides: a width of 400 leaves it 340.
    InfoPanelStyle::paint (g, getLocalBounds(), "SPECIAL THANKS", bodyText(),
                           { 30, 65, w - 60, 200 }, 12);
}

void SpecialThanksPanel::resized()
{
    closeButton.setBounds (InfoPanelStyle::buttonBounds (getWidth(), getHeight() - 55));
}
