#include "WindowHelpers.h"

juce::Image makeNoiseTexture (int size, float maxAlpha)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random random;
    random.setSeedRandomly();
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (random.nextFloat() > 0.5f)
            {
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
                                               bool editorResizable, int titleBarHeight)
{
    const auto area = workArea.value_or (juce::Rectangle<int>());
    const auto maxWidth = workArea ? area.getWidth() - 40 : 800;
    const auto maxHeight = workArea ? area.getHeight() - 80 : 600;
    const auto titleBar = titleBarHeight < 1 ? 30 : titleBarHeight;

    auto width = editorWidth < 1 ? 400 : editorWidth;
    auto height = editorHeight < 1 ? 300 : editorHeight;
    width = juce::jmin (width, maxWidth);
    height = juce::jmin (height, maxHeight);

    PluginWindowPlacement placement;
    placement.maxWidth = juce::jmax (100, maxWidth);
    placement.maxHeight = juce::jmax (100, maxHeight);
    placement.resizable = editorResizable;
    placement.content = { area.getX() + (maxWidth - width) / 2,
                          area.getY() + juce::jmax ((maxHeight - height) / 2, titleBar), width,
                          height };
    return placement;
}

const juce::Displays::Display* findMainDisplay()
{
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.isMain)
            return &display;

    return nullptr;
}
