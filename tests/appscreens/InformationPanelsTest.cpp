/*
 * Tests the performance monitor, the about panel and the credits panel. The functions that make
 * texts and colours are checked alone, against numbers worked out by hand. The monitor and the two
 * panels are then painted into images in the hardware and the flat look, and single pixels are
 * compared with the expected ground colour. The editor tests open them by menu command, twice in a
 * row, to show that a second command adds no second copy, and then close them and wait for their
 * deletion.
 */
#include "appscreens/AboutPanel.h"
#include "appscreens/CreditsPanel.h"
#include "appscreens/PerformanceContent.h"
#include "appscreens/PerformanceWindow.h"
#include "editor/EditorFixture.h"
#include "look/FlatDefaultLook.h"
#include "look/ModernLookAndFeel.h"
#include "support/Screenshots.h"
#include "support/TextContrast.h"

namespace
{
// Walks the desktop's own list, so a window counts for as long as it is on the desktop, whoever
// owns it.
int countPerformanceWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    int count = 0;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<PerformanceWindow*> (desktop.getComponent (i)) != nullptr)
            ++count;

    return count;
}
} // namespace

// Both limits belong to the calmer side: 50.0 keeps the normal colour and 80.0 is still orange. A
// load beyond 100 stays red.
TEST (PerformanceContent, TheLoadTurnsOrangeAbove50AndRedAbove80)
{
    const auto normal = juce::Colour (0xff123456);
    const std::pair<float, juce::uint32> cases[] = {
        { 0.0f, 0xff123456 },  { 50.0f, 0xff123456 }, { 50.1f, 0xffffa500 },
        { 80.0f, 0xffffa500 }, { 80.1f, 0xffff0000 }, { 140.0f, 0xffff0000 },
    };

    for (const auto& [load, colour] : cases)
        EXPECT_EQ (PerformanceContent::loadColour (load, normal), juce::Colour (colour)) << load;

    EXPECT_EQ (PerformanceContent::loadText (50.0f), "Audio DSP Load: 50.0%");
}

// The footprint is tracks x samples x 4 bytes, in units of 1048576 bytes. For 8 tracks of 26460000
// samples that is 846720000 bytes, or 807.5 MB; one track of the same length gives 100.9 MB.
TEST (PerformanceContent, TheLinesFollowTheirFormulas)
{
    // Eight tracks of ten minutes at 44.1 kHz.
    EXPECT_EQ (PerformanceContent::memoryText (8, 26460000, 44100.0),
               "DAW Memory Footprint: ~807.5 MB");
    // No tape yet: ten minutes stand in; no rate: 44.1 kHz.
    EXPECT_EQ (PerformanceContent::memoryText (1, 0, 0.0), "DAW Memory Footprint: ~100.9 MB");
    // The ten minutes that stand in for a missing length are multiplied by the number of tracks,
    // so no tracks still give zero.
    EXPECT_EQ (PerformanceContent::memoryText (0, 0, 48000.0), "DAW Memory Footprint: ~0.0 MB");
    EXPECT_EQ (PerformanceContent::formatText (16, 48000.0, 512),
               "Session: 16 Tracks  |  48.0kHz / 512 smp");
    EXPECT_EQ (PerformanceContent::pluginText (0), "Active Plugins/Synths: 0");
}

// Adds nothing to the editor fixture but a suite name of its own.
class InformationPanels : public EditorTest
{
};

TEST_F (InformationPanels, TheMonitorReadsTheEngineInBothLooks)
{
    engine->createTapeTracks (16);
    // Set before the content is built, because the labels are read below without running a message
    // loop, so the constructor has to fill them.
    engine->setRateAndBufferSizeDetails (48000.0, 512);

    for (const auto flat : { false, true })
    {
        SCOPED_TRACE (flat ? "flat" : "hardware");
        // Declared before the content so that it is destroyed after it and the content never
        // outlives the look it paints with. Left empty, it changes nothing and the hardware look
        // applies.
        std::optional<FlatDefaultLook> flatLook;
        if (flat)
            flatLook.emplace();

        PerformanceContent content (*engine);
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 340, 150));
        EXPECT_EQ (content.formatLabel.getText(), "Session: 16 Tracks  |  48.0kHz / 512 smp");
        EXPECT_EQ (content.pluginLabel.getText(), "Active Plugins/Synths: 0");
        // The reel has no tape yet, so ten minutes at the engine's rate stand in: 16 x 600 x 48000
        // x 4 = 1843200000 bytes, or 1757.8 MB.
        EXPECT_EQ (content.memoryLabel.getText(), "DAW Memory Footprint: ~1757.8 MB");
        EXPECT_EQ (content.loadLabel.getText(), "Audio DSP Load: 0.0%");

        const auto normal =
            flat ? flatLook->look.getThemeColour (ModernLookAndFeel::dark) : juce::Colours::white;
        EXPECT_EQ (content.loadLabel.findColour (juce::Label::textColourId), normal);
        // In the flat look the lesser lines use the same colour at an alpha of 204 out of 255,
        // which is 80 per cent.
        EXPECT_EQ (content.memoryLabel.findColour (juce::Label::textColourId),
                   flat ? normal.withAlpha ((juce::uint8) 204) : juce::Colour (0xffd3d3d3));

        EXPECT_EQ (content.loadLabel.getBounds(), juce::Rectangle<int> (20, 15, 300, 25));
        EXPECT_EQ (content.memoryLabel.getBounds(), juce::Rectangle<int> (20, 50, 300, 25));
        EXPECT_EQ (content.pluginLabel.getBounds(), juce::Rectangle<int> (20, 75, 300, 25));
        EXPECT_EQ (content.formatLabel.getBounds(), juce::Rectangle<int> (20, 110, 300, 25));

        const auto image = content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (5, 5),
                   flat ? flatLook->look.getThemeColour (ModernLookAndFeel::chassis1)
                        : juce::Colour (0xff222222));
        EXPECT_TRUE (
            Screenshots::save (image, flat ? "performance-monitor-flat" : "performance-monitor"));

        // The faint session line, quieter than the others, still reads.
        for (auto* label : { &content.memoryLabel, &content.formatLabel })
            EXPECT_GE (textContrast (image, label->getBounds(), ! flat),
                       ColourContrast::readableText)
                << label->getText();
    }
}

TEST_F (InformationPanels, OpeningTheMonitorTwiceShowsOneWindow)
{
    auto& e = makeEditor();
    ASSERT_EQ (countPerformanceWindows(), 0);

    e.performMenuAction (63, -1);
    e.performMenuAction (63, -1);
    EXPECT_EQ (countPerformanceWindows(), 1);

    // JUCE appends each new top-level window to its list, so the last entry is the monitor just
    // opened. Were another window to open after it, the cast would give null and the assert would
    // stop the test.
    auto* window = dynamic_cast<PerformanceWindow*> (juce::TopLevelWindow::getTopLevelWindow (
        juce::TopLevelWindow::getNumTopLevelWindows() - 1));
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Performance Monitor");
    EXPECT_EQ (window->getContentComponent()->getWidth(), 340);

    // Escape closes and deletes it; the next command opens a new one.
    EXPECT_TRUE (window->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The window is deleted by the message loop, not by the key press itself, so the count falls
    // only after this. The window pointer is dangling from here on.
    runMessageLoop (50);
    EXPECT_EQ (countPerformanceWindows(), 0);
    e.performMenuAction (63, -1);
    EXPECT_EQ (countPerformanceWindows(), 1);
    // Unlike Escape, this must take the window away before it returns: no message loop runs before
    // the count.
    e.closeAllSecondaryWindows();
    EXPECT_EQ (countPerformanceWindows(), 0);
}

TEST_F (InformationPanels, AboutAndThanksLieOverTheEditorOneOfEachKind)
{
    auto& e = makeEditor();

    for (const auto& [command, id] :
         { std::pair{ 58, "about_panel" }, std::pair{ 59, "special_thanks_panel" } })
    {
        SCOPED_TRACE (id);
        e.performMenuAction (command, -1);
        e.performMenuAction (command, -1);

        // Counted by hand because findChildWithID stops at the first match and would hide a second
        // panel.
        int found = 0;
        for (auto* child : e.getChildren())
            found += child->getComponentID() == id ? 1 : 0;
        ASSERT_EQ (found, 1);

        // Turns null when the panel is deleted, which lets the test tell two steps apart: the
        // click takes the panel out of the editor at once, and the message loop then deletes it.
        juce::Component::SafePointer<juce::Component> panel (e.findChildWithID (id));
        EXPECT_EQ (panel->getBounds(),
                   juce::Rectangle<int> (480, 420).withCentre (e.getLocalBounds().getCentre()));

        // Found by position, so the close key has to stay the panel's last child.
        auto* close = dynamic_cast<juce::TextButton*> (panel->getChildren().getLast());
        ASSERT_NE (close, nullptr);
        EXPECT_EQ (close->getButtonText(), "CLOSE");
        EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (100, 365, 280, 30));
        click (*close);
        EXPECT_EQ (e.findChildWithID (id), nullptr);
        runMessageLoop (20);
        EXPECT_EQ (panel.getComponent(), nullptr);
    }
}

// The caption takes only the host from the address, in capitals, and leaves out the scheme, the
// port and the path. With an empty address there is nothing to visit and the key is hidden.
TEST (AboutPanel, TheWebKeyNamesTheServiceOrIsHidden)
{
    AboutPanel withService ({}, "https://tamberlo.example.org/app");
    withService.setSize (480, 420);
    EXPECT_EQ (withService.webButton.getButtonText(), "VISIT TAMBERLO.EXAMPLE.ORG");
    EXPECT_TRUE (withService.webButton.isVisible());
    EXPECT_EQ (withService.webButton.getBounds(), juce::Rectangle<int> (100, 320, 280, 30));

    AboutPanel without ({}, "");
    EXPECT_FALSE (without.webButton.isVisible());
    EXPECT_EQ (AboutPanel::visitCaption ("http://127.0.0.1:8080"), "VISIT 127.0.0.1");

    EXPECT_TRUE (AboutPanel::bodyText().startsWith ("Version 3.0\n\n"));
    EXPECT_TRUE (AboutPanel::bodyText().contains (
        "Tamberlo is a multitrack analogue tape machine for the desktop."));
}

TEST (AboutPanel, PaintsInBothLooksForReview)
{
    for (const auto flat : { false, true })
    {
        SCOPED_TRACE (flat ? "flat" : "hardware");
        std::optional<FlatDefaultLook> flatLook;
        if (flat)
            flatLook.emplace();

        AboutPanel about ({}, "https://tamberlo.example.org");
        about.setSize (480, 420);
        const auto image = about.createComponentSnapshot (about.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (240, 30).isTransparent(), false);
        // This point lies near the left edge, clear of the keys, which start at x = 100, so it
        // shows the bare ground.
        EXPECT_EQ (image.getPixelAt (10, 200),
                   flat ? flatLook->look.getThemeColour (ModernLookAndFeel::chassis1)
                        : juce::Colour (0xff2b2b2b));
        EXPECT_TRUE (Screenshots::save (image, flat ? "about-panel-flat" : "about-panel"));

        // Gets no size here, unlike the about panel, so its constructor has to set one for the
        // snapshot to show anything.
        CreditsPanel thanks ({});
        const auto thanksImage =
            thanks.createComponentSnapshot (thanks.getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (Screenshots::save (thanksImage, flat ? "special-thanks-panel-flat"
                                                          : "special-thanks-panel"));
    }
}
