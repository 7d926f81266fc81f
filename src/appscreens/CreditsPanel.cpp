/*
 * Shows a fixed text of thanks with a single key below it. InfoPanelStyle draws the frame and
 * dresses the key, whose click runs the function given to the constructor; an empty function makes
 * the click do nothing.
 */
#include "CreditsPanel.h"

#include "InfoPanelStyle.h"

CreditsPanel::CreditsPanel (std::function<void()> close) : onClose (std::move (close))
{
    InfoPanelStyle::setUpButton (closeButton, buttonLook, *this);
    // The creator deletes the panel here: nothing may touch `this` afterwards.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // Runs resized, so the key must already be set up.
    setSize (defaultWidth, defaultHeight);
}

CreditsPanel::~CreditsPanel()
{
    // The key outlives buttonLook, the later member, and must drop it first.
    closeButton.setLookAndFeel (nullptr);
}

juce::String CreditsPanel::bodyText()
{
    return "Thanks to everyone who tested this release and reported what they found.\n\n"
           "Thanks also to everyone who contributed code, sounds, pictures and "
           "documentation to Tamberlo.";
}

void CreditsPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    InfoPanelStyle::paint (g, getLocalBounds(), "SPECIAL THANKS", bodyText(),
                           { 30, 65, w - 60, 200 }, 12);
}

void CreditsPanel::resized()
{
    closeButton.setBounds (InfoPanelStyle::buttonBounds (getWidth(), getHeight() - 55));
}
