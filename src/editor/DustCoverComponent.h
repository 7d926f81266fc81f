#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A transparent dust cover over the deck window of the vintage machine; a
    click on the deck takes it off. For now it draws a plain smoked pane and
    lifts at once; the fade comes later. Message thread. */
class DustCoverComponent : public juce::Component
{
public:
    DustCoverComponent();

    /** Called once the cover is off. */
    std::function<void()> onCoverLifted;

    void liftCover();
    void showCover();

    /** Only the deck window (in the machine panel's units) takes clicks. */
    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** The deck window the cover lies over, in the panel's units. */
    static juce::Rectangle<float> deckWindow() noexcept
    {
        return { 900.5f, 72.0f, 559.0f, 290.5f };
    }

private:
    bool lifting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DustCoverComponent)
};
