/*
 * Fills a panel from a close function and a service address. The constructor captions the web key
 * and hides it when the address is empty, paint passes title and body to InfoPanelStyle, and
 * resized hangs both keys from the bottom edge.
 */
#include "AboutPanel.h"

#include "InfoPanelStyle.h"
#include "engine/AppVersion.h"

AboutPanel::AboutPanel (std::function<void()> close, const juce::String& url)
    : onClose (std::move (close)), serviceUrl (url)
{
    webButton.setButtonText (visitCaption (serviceUrl));
    InfoPanelStyle::setUpButton (webButton, buttonLook, *this);
    InfoPanelStyle::setUpButton (closeButton, buttonLook, *this);
    webButton.setVisible (serviceUrl.isNotEmpty());

    webButton.onClick = [this]
    {
        if (serviceUrl.isNotEmpty())
            juce::URL (serviceUrl).launchInDefaultBrowser();
    };
    // The creator deletes the panel here: nothing may touch `this` afterwards.
    closeButton.onClick = [this]
    {
        if (onClose != nullptr)
            onClose();
    };

    // Comes last because setting the size runs resized, which places both keys.
    setSize (defaultWidth, defaultHeight);
}

AboutPanel::~AboutPanel()
{
    // buttonLook is declared after the keys and so destroyed before them; they must let go of it
    // here.
    webButton.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

juce::String AboutPanel::bodyText()
{
    return "Version " + juce::String (AppVersion::text) + "\n\n"
           + "Tamberlo is a multitrack analogue tape machine for the desktop.\n\n"
           + "Thanks to everyone who tested and contributed to this release.\n\n"
           + "Thank you for using Tamberlo.";
}

juce::String AboutPanel::visitCaption (const juce::String& url)
{
    // A port is cut off, so a host written as "studio:8080" is captioned "VISIT STUDIO".
    const auto host = juce::URL (url).getDomain().upToFirstOccurrenceOf (":", false, false);

    // An address in which no host is found gives an empty caption too.
    if (url.isEmpty() || host.isEmpty())
        return {};

    return "VISIT " + host.toUpperCase();
}

void AboutPanel::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    InfoPanelStyle::paint (g, getLocalBounds(), "ABOUT TAMBERLO", bodyText(),
                           { 20, 65, w - 40, 240 }, 15);
}

void AboutPanel::resized()
{
    webButton.setBounds (InfoPanelStyle::buttonBounds (getWidth(), getHeight() - 100));
    closeButton.setBounds (InfoPanelStyle::buttonBounds (getWidth(), getHeight() - 55));
}
