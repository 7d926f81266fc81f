#include "PluginListRow.h"

#include "look/ColourContrast.h"
#include "look/TextSizes.h"

namespace
{
// The maker is lighter than the tick box outline so that it reads on a selected row (4.5:1).
const juce::Colour selectedFace (0xff444444), plainFace (0xff222222), outline (0xff808080),
    makerText (0xffb4b4b4), knownTick (0xff90ee90), foundTick (0xffffa500), auBadge (0xff2980b9),
    vst3Badge (0xffd35400);

juce::Font badgeFont (float heightPx)
{
    return juce::Font ("sans-serif", heightPx, juce::Font::bold);
}
} // namespace

PluginListRow::PluginListRow (std::function<void (int, const juce::MouseEvent&)> click)
    : onClick (std::move (click))
{
}

PluginListRow::~PluginListRow() = default;

void PluginListRow::show (const PluginManagerEntry& e, int index)
{
    // The list repaints itself after a rebuild, and a scroll moves the rows.
    entry = &e;
    entryIndex = index;
}

void PluginListRow::mouseDown (const juce::MouseEvent& event)
{
    if (onClick != nullptr)
        onClick (entryIndex, event);
}

void PluginListRow::paint (juce::Graphics& g)
{
    if (entry == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    g.fillAll (entry->isSelected ? selectedFace : plainFace);

    const auto box = juce::Rectangle<int> (0, 0, juce::jmin (w, 30), h).reduced (8);
    g.setColour (juce::Colours::black);
    g.fillRect (box);
    g.setColour (outline);
    g.drawRect (box, 1);
    if (entry->isSelected)
    {
        g.setColour (entry->isKnown ? knownTick : foundTick);
        g.fillRect (box.reduced (2));
    }

    int x = 30;
    const juce::Font nameFont (14.0f);
    const auto nameWidth =
        juce::jmin (nameFont.getStringWidth (entry->name) + 10, 180, juce::jmax (0, w - x));
    g.setColour (juce::Colours::white);
    g.setFont (nameFont);
    g.drawText (entry->name, x, 0, nameWidth, h, juce::Justification::centredLeft, true);
    x += nameWidth;

    // The badge holds "VST3" at the least text height.
    const auto slot = juce::Rectangle<int> (x, 0, juce::jmin (46, juce::jmax (0, w - x)), h);
    const auto badge =
        juce::Rectangle<float> (42.0f, 18.0f).withCentre (slot.toFloat().getCentre());
    const auto badgeColour = entry->format == "AU" ? auBadge : vst3Badge;
    g.setColour (badgeColour);
    g.fillRoundedRectangle (badge, 4.0f);
    // Neither badge's colour lets white read: its letters take the nearest shade that does.
    g.setColour (ColourContrast::nearestReadable (juce::Colours::white, { badgeColour },
                                                  ColourContrast::readableSmallText));
    g.setFont (badgeFont (TextSizes::leastHeight));
    g.drawText (entry->format, badge, juce::Justification::centred, false);
    x = slot.getRight() + 10;

    g.setColour (makerText);
    g.setFont (badgeFont (TextSizes::leastHeight));
    g.drawText (entry->manufacturer, x, 0, juce::jmax (0, w - x), h,
                juce::Justification::centredLeft, true);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 26));
    g.fillRect (0, h - 1, w, 1);
}
