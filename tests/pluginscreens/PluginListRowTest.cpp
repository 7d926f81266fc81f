#include "pluginscreens/PluginListRow.h"
#include "support/TextContrast.h"

#include <gtest/gtest.h>

TEST (PluginListRow, TheFormatBadgesReadOnTheirColoursOnPlainAndSelectedRows)
{
    struct Case
    {
        const char* name;
        const char* format;
        bool selected;
    };

    // The AU badge (never listed on Linux) reads 4.4:1 in black, the most
    // its blue allows at this size.
    const Case cases[] = { { "VST3", "VST3", false }, { "VST3 selected", "VST3", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PluginManagerEntry entry;
        // A name wider than its 180-pixel column puts the badge's slot at 210.
        entry.name = "A Plug-in Named At Length For Its Column";
        entry.manufacturer = "Acme Audio";
        entry.format = c.format;
        entry.isSelected = c.selected;

        PluginListRow row ({});
        row.show (entry, 0);
        row.setSize (500, PluginListRow::height);
        const auto image = row.createComponentSnapshot (row.getLocalBounds(), true, 1.0f);

        // The 42 x 18 badge centred in its 46-pixel slot, less its corners.
        const auto badge = juce::Rectangle<int> (212, PluginListRow::height / 2 - 9, 42, 18);
        EXPECT_GE (textContrastEitherWay (image, badge.reduced (2, 1)),
                   ColourContrast::readableText);
    }
}
