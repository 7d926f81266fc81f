#pragma once

#include "look/KestromButtonLook.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The credits: thanks to the testers and contributors, laid over the
    editor; CLOSE calls the creator's function, which removes the panel.
    Message thread. */
class CreditsPanel : public juce::Component
{
public:
    static constexpr int defaultWidth = 480, defaultHeight = 420;

    explicit CreditsPanel (std::function<void()> onClose);
    ~CreditsPanel() override;

    /** The body as drawn. */
    static juce::String bodyText();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::TextButton closeButton{ "CLOSE" };

private:
    std::function<void()> onClose;
    KestromButtonLook buttonLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsPanel)
};
