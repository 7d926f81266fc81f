/*
 * Builds seven rows of theme colours and carries each edit into the look the editor wears. A click
 * on a swatch opens a selector in a call-out box; its listener writes the chosen colour into the
 * look, updates the swatch and calls saveTheme, which saves the theme before it refreshes the
 * editor. The editor owns the look, so the steps that run after construction ask liveLook first
 * and leave the look alone when it answers null.
 */
#include "ThemeEditorWindow.h"

#include "LookSwitch.h"

namespace
{
using Look = ModernLookAndFeel;

// The framework's default set: alpha slider, colour at the top, sliders,
// colour space.
constexpr int selectorFlags =
    juce::ColourSelector::showAlphaChannel | juce::ColourSelector::showColourAtTop
    | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;

/** The selector of one swatch; it owns its listener and lets go of it first,
    so no change message ever reaches a dead listener. */
class SwatchSelector : public juce::ColourSelector
{
public:
    SwatchSelector() : juce::ColourSelector (selectorFlags) {}

    ~SwatchSelector() override
    {
        // Members die before the base class, so the broadcaster in the base would otherwise still
        // hold this pointer after the listener was gone.
        if (listener != nullptr)
            removeChangeListener (listener.get());
    }

    void listenWith (std::unique_ptr<juce::ChangeListener> newListener)
    {
        listener = std::move (newListener);
        addChangeListener (listener.get());
    }

private:
    std::unique_ptr<juce::ChangeListener> listener;
};
} // namespace

ThemeEditorWindow::ThemeEditorWindow (juce::Component& editorToShow, ModernLookAndFeel& lookToEdit,
                                      std::function<void()> onSaved)
    : ToolWindow ("Edit Minimal Theme Colors", juce::Colours::black), editor (&editorToShow),
      look (lookToEdit), onThemeSaved (std::move (onSaved))
{
    content.setSize (contentSize, contentSize);

    addColourRow ("Background", Look::bg);
    addColourRow ("Chassis Top", Look::chassis1);
    addColourRow ("Chassis Bottom", Look::chassis2);
    addColourRow ("Channel Strip", Look::strip);
    addColourRow ("Accent (Mint)", Look::accent);
    addColourRow ("Dark Text/Knobs", Look::dark);
    addColourRow ("Warning (Red)", Look::red);

    // The 7 is the number of rows added above: the button starts at 10 + 34 * 7 + 10 = 258 and
    // ends at 282, inside the content's 320. Another row has to raise it.
    resetButton.setBounds (10, 10 + rowStep * 7 + 10, 300, 24);
    resetButton.onClick = [this] { resetToDefaults(); };
    content.addAndMakeVisible (resetButton);

    setContentNonOwned (&content, true);
    showOnTop();
}

ThemeEditorWindow::~ThemeEditorWindow()
{
    // The content is a member and dies before the window base, which has to drop its pointer to it
    // first.
    clearContentComponent();
}

void ThemeEditorWindow::showColour (juce::TextButton& swatch, juce::Colour colour)
{
    swatch.setButtonText (colour.toDisplayString (true));
    swatch.setColour (juce::TextButton::buttonColourId, colour);
    swatch.setColour (juce::TextButton::textColourOffId, colour.contrasting (1.0f));
}

void ThemeEditorWindow::addColourRow (const juce::String& name,
                                      ModernLookAndFeel::ThemeColour colour)
{
    // Taken before the two adds, so it is the new row's index in both labels and swatches; the
    // click handler keeps it, so rows must stay in place.
    const auto row = swatches.size();

    auto* label = labels.add (std::make_unique<juce::Label> (name, name));
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setBounds (labelBounds (row));
    content.addAndMakeVisible (label);

    auto* swatch = swatches.add (std::make_unique<juce::TextButton>());
    swatch->setLookAndFeel (&swatchLook);
    showColour (*swatch, look.getThemeColour (colour));
    swatch->setBounds (swatchBounds (row));
    swatch->onClick = [this, row, colour] { openSelector (row, colour); };
    content.addAndMakeVisible (swatch);
}

void ThemeEditorWindow::openSelector (int row, ModernLookAndFeel::ThemeColour colour)
{
    auto* flat = liveLook();

    if (flat == nullptr)
        return;

    auto& swatch = *swatches[row];
    auto selector = std::make_unique<SwatchSelector>();
    selector->setName (labels[row]->getText());
    // Set silently and before the listener is attached, so that merely opening a selector does not
    // save the theme.
    selector->setCurrentColour (flat->getThemeColour (colour), juce::dontSendNotification);
    selector->setSize (300, 400);
    selector->listenWith (std::make_unique<ColorChangeListener> (colour, swatch, *this));

    // The call-out box takes over the selector and this call returns at once; with no parent
    // given, the target area is in screen coordinates. The selector can outlive this window, hence
    // the listener's safe pointers.
    juce::CallOutBox::launchAsynchronously (std::move (selector), swatch.getScreenBounds(),
                                            nullptr);
}

ModernLookAndFeel* ThemeEditorWindow::liveLook() const noexcept
{
    // The reference cannot tell that the look is gone; the safe pointer to its owner can.
    return editor != nullptr ? &look : nullptr;
}

void ThemeEditorWindow::saveTheme()
{
    auto* flat = liveLook();

    if (flat == nullptr)
        return;

    flat->saveEditedTheme();

    if (editor != nullptr)
    {
        LookSwitch::showEverywhere (*editor);

        if (onThemeSaved != nullptr)
            onThemeSaved();

        editor->repaint();
    }
}

void ThemeEditorWindow::resetToDefaults()
{
    if (auto* flat = liveLook())
    {
        // Setting the mode the look is already in is deliberate: it puts that mode's default
        // colours back over the edited ones.
        flat->setDarkMode (flat->isDarkMode());
        saveTheme();
    }

    // Its swatches are never seen with stale colours.
    closeButtonPressed();
}

//==============================================================================
ThemeEditorWindow::ColorChangeListener::ColorChangeListener (ModernLookAndFeel::ThemeColour c,
                                                             juce::TextButton& button,
                                                             ThemeEditorWindow& owner)
    : colour (c), swatch (&button), window (&owner)
{
}

void ThemeEditorWindow::ColorChangeListener::changeListenerCallback (
    juce::ChangeBroadcaster* source)
{
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);

    if (selector == nullptr || window == nullptr)
        return;

    auto* flat = window->liveLook();

    if (flat == nullptr)
        return;

    auto chosen = selector->getCurrentColour();

    // With selectorFlags as they stand, the chosen alpha is kept; without the alpha slider the
    // colour is made opaque.
    if ((selectorFlags & juce::ColourSelector::showAlphaChannel) == 0)
        chosen = chosen.withAlpha (1.0f);

    flat->setThemeColour (colour, chosen);

    if (swatch != nullptr)
        showColour (*swatch, chosen);

    window->saveTheme();
}
