#pragma once

#include "look/KestromButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** "ABOUT TAMBERLO": the version and a line on what the program is, laid over
    the editor. VISIT opens the project's web service in the browser and is
    hidden when none is configured; CLOSE calls the creator's function, which
    removes the panel. Message thread. */
class AboutPanel : public juce::Component
{
public:
    static constexpr int defaultWidth = 400, defaultHeight = 380;

    /** `serviceUrl` is the configured web service (ProjectAddresses), empty
        for none. */
    AboutPanel (std::function<void()> onClose, const juce::String& serviceUrl);
    ~AboutPanel() override;

    /** The body as drawn. */
    static juce::String bodyText();

    /** "VISIT " and the service's host in capitals; empty without a service. */
    static juce::String visitCaption (const juce::String& serviceUrl);

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton webButton, closeButton{ "CLOSE" };

private:
    std::function<void()> onClose;
    const juce::String serviceUrl;
    KestromButtonLook buttonLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
