/*
 * Works out where the application's windows open and how large they may be, and hands the focus on
 * between top-level windows. Placement starts from the main display's work area: a window too
 * large for it is shrunk, then centred over its owner or the main window, and last moved inside
 * the area. The main window is found by a property set on the component, not through a stored
 * pointer, so it is looked up afresh on each call.
 */
#include "WindowHelpers.h"

#include "OwnedWindows.h"
#include "SafeWindowConstrainer.h"

namespace
{
constexpr const char* mainWindowProperty = "mainWindow";
} // namespace

juce::Image makeNoiseTexture (int size, float maxAlpha)
{
    // Cleared to transparent here, because the loop writes only about half of the pixels and the
    // rest must show nothing.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random;
    random.setSeedRandomly();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (random.nextFloat() > 0.5f)
            {
                // The limit keeps the value within the eight bits it is cast to: a maxAlpha of 2
                // could reach 510 and is held at 255.
                const auto alpha = juce::jlimit (
                    0, 255, juce::roundToInt (random.nextFloat() * maxAlpha * 255.0f));
                data.setPixelColour (x, y, juce::Colours::black.withAlpha ((juce::uint8) alpha));
            }

    return image;
}

int nextWindowIndex (int numWindows, int activeIndex) noexcept
{
    if (numWindows < 2)
        return -1;

    if (activeIndex < 0 || activeIndex >= numWindows)
        return 0;

    // With three windows and the last one active, (2 + 1) % 3 gives 0, the first window again.
    return (activeIndex + 1) % numWindows;
}

void bringNextWindowToFront()
{
    const auto count = juce::TopLevelWindow::getNumTopLevelWindows();
    int active = -1;

    for (int i = 0; i < count; ++i)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
            window != nullptr && window->isActiveWindow())
            active = i;

    if (const auto next = nextWindowIndex (count, active); next >= 0)
        if (auto* window = juce::TopLevelWindow::getTopLevelWindow (next))
            window->toFront (true);
}

PluginWindowPlacement placePluginEditorWindow (std::optional<juce::Rectangle<int>> workArea,
                                               int editorWidth, int editorHeight,
                                               bool editorResizable)
{
    // The margins leave room around the editor: a work area of 1920 x 1040 allows 1880 x 960.
    const auto maxWidth = workArea ? workArea->getWidth() - 40 : 800;
    const auto maxHeight = workArea ? workArea->getHeight() - 80 : 600;

    PluginWindowPlacement placement;
    placement.width = juce::jmin (editorWidth < 1 ? 400 : editorWidth, maxWidth);
    placement.height = juce::jmin (editorHeight < 1 ? 300 : editorHeight, maxHeight);
    // The growth limits do not go below 100: an area 120 wide leaves 80, which is raised to 100.
    placement.maxWidth = juce::jmax (100, maxWidth);
    placement.maxHeight = juce::jmax (100, maxHeight);
    placement.resizable = editorResizable;
    return placement;
}

const juce::Displays::Display* findMainDisplay()
{
    // The result points into the desktop's own list of displays, so use it at once and do not keep
    // it.
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return &display;

    return nullptr;
}

std::optional<juce::Rectangle<int>> findMainWorkArea()
{
    if (const auto* display = findMainDisplay())
        return OwnedWindows::workAreaOf (*display);

    return std::nullopt;
}

void markAsMainWindow (juce::Component& window)
{
    window.getProperties().set (mainWindowProperty, true);
}

juce::Component* findMainWindow()
{
    auto& desktop = juce::Desktop::getInstance();

    // Having the property is what counts, not its value. A hidden main window is passed over, and
    // the caller then falls back to the work area.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i);
            window != nullptr && window->isVisible()
            && window->getProperties().contains (mainWindowProperty))
            return window;

    return nullptr;
}

juce::Rectangle<int> centreOver (juce::Rectangle<int> over, int width, int height,
                                 juce::Rectangle<int> workArea)
{
    // A 400 x 300 window over one centred at (500, 400) starts at (300, 250), before it is
    // clamped.
    return SafeWindowConstrainer::clampInto (
        juce::Rectangle<int> (width, height).withCentre (over.getCentre()), workArea);
}

juce::Rectangle<int> placeOverMainWindow (const juce::Component& window, int width, int height)
{
    const auto* display = findMainDisplay();

    if (display == nullptr)
        return window.getBounds().withSize (width, height);

    // The frame is the window manager's, and known once it has framed the
    // window: the title bar it draws must stay on screen too.
    const auto room =
        OwnedWindows::frameOf (window).subtractedFrom (OwnedWindows::workAreaOf (*display));

    // Too large for the screen, it shrinks as it would on a change of work area.
    if (width > room.getWidth() || height > room.getHeight())
    {
        const auto fitted = SafeWindowConstrainer::refit (room, width, height);
        width = fitted.getWidth();
        height = fitted.getHeight();
    }

    // Over the window it belongs to, once it has been shown; else over the
    // main window.
    const auto* owner = OwnedWindows::ownerOf (window);

    if (owner == nullptr || ! owner->isShowing())
        owner = findMainWindow();

    // The main window itself is centred in the room, not over its own present bounds.
    const auto over = owner != nullptr && owner != &window ? owner->getScreenBounds() : room;
    return centreOver (over, width, height, room);
}
