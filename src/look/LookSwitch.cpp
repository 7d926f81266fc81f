#include "LookSwitch.h"

namespace
{
void showIn (juce::Component& window, const juce::LookAndFeel* previous)
{
    // A look given to the window itself hides the default look, which is the
    // one the switch just made; the look's own change message follows.
    if (previous != nullptr && &window.getLookAndFeel() == previous)
        window.setLookAndFeel (nullptr);
    else
        window.sendLookAndFeelChange();

    if (auto* document = dynamic_cast<juce::DocumentWindow*> (&window))
        if (auto* bar = dynamic_cast<juce::MenuBarComponent*> (document->getMenuBarComponent()))
            LookSwitch::refreshMenuBar (*bar);

    window.repaint();
}
} // namespace

void LookSwitch::showEverywhere (juce::Component& origin, const juce::LookAndFeel* previous)
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component::SafePointer<juce::Component>> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        windows.add (desktop.getComponent (i));

    if (auto* top = origin.getTopLevelComponent(); ! top->isOnDesktop())
        windows.add (top);

    // A window's change may close another (a menu, say): each is reached by a
    // safe pointer.
    for (auto& window : windows)
        if (auto* w = window.getComponent())
            showIn (*w, previous);
}

void LookSwitch::refreshMenuBar (juce::MenuBarComponent& bar)
{
    bar.resized();

    const auto pointer = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = bar.getMouseXYRelative().toFloat();
    const auto now = juce::Time::getCurrentTime();
    bar.mouseExit (juce::MouseEvent (
        pointer, at, juce::ModifierKeys::currentModifiers, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &bar, &bar, now,
        at, now, 0, false));
    bar.repaint();
}
