#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dark look of the tape room, set on every child and dialog the room
    makes: dark lists, menus, boxes and fields; text buttons drawn as two
    solid accent colours or as dark flat buttons; alert boxes that draw their
    "bodyText" property in a fixed area, without a task-bar entry or shadow.
    Message thread. */
class ConsoleBrowserLook : public juce::LookAndFeel_V4
{
public:
    /** The two button colours drawn as solid accent buttons. */
    static constexpr juce::uint32 lightAccent = 0xffe2e5e7, redAccent = 0xff8a3333;

    /** The property of an alert window that holds the text this look draws. */
    static constexpr const char* bodyTextProperty = "bodyText";

    ConsoleBrowserLook();

    /** The fill of an accent button: darker by 1/1.2 while pressed, lighter
        towards white by 1/1.1 under the mouse; pressed wins. Any thread. */
    static juce::Colour accentFill (juce::Colour background, bool mouseOver, bool pressed);

    /** True for the two accent colours. Any thread. */
    static bool isAccent (juce::Colour background) noexcept;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool mouseOver, bool pressed) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool mouseOver, bool pressed) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override { return 0; }
    /** A dark track that the room's sand colour fills as the work is done. */
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height,
                          double progress, const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleBrowserLook)
};
