#include "TapeRoomComponent.h"

#include "look/MachineFonts.h"
#include "reels/ReelLibrary.h"

TapeRoomComponent::TapeRoomComponent (const juce::File& libraryFolder, ReelFunction open,
                                      ReelFunction saveBefore, std::function<void()> unused)
    : library (libraryFolder), openReel (std::move (open)),
      saveBeforeOperation (std::move (saveBefore)), unusedFunction (std::move (unused))
{
    list.setRowHeight (30);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff17181b));
    addAndMakeVisible (list);

    loadButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff3fa7d6));
    loadButton.onClick = [this] { loadRow (list.getSelectedRow()); };
    addAndMakeVisible (loadButton);

    updateButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff27ae60));
    addChildComponent (updateButton);

    refreshTapeList();
}

TapeRoomComponent::~TapeRoomComponent()
{
    list.setModel (nullptr);
}

void TapeRoomComponent::refreshTapeList()
{
    reels.clear();

    for (const auto& entry : scanReelLibrary (library))
        reels.add (entry.name);

    list.updateContent();
    list.repaint();
}

void TapeRoomComponent::selectAndLoadTape (const juce::String& name)
{
    refreshTapeList();
    const auto row = reels.indexOf (name);

    if (row < 0)
        return;

    list.selectRow (row);
    loadRow (row);
}

void TapeRoomComponent::loadRow (int row)
{
    if (! juce::isPositiveAndBelow (row, reels.size()) || openReel == nullptr)
        return;

    openReel (reels[row]);
}

void TapeRoomComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101113));
    g.setColour (juce::Colour (0xffe6e1d6));
    g.setFont (MachineFonts::caption (26.0f));
    g.drawText ("TAPE ROOM", getLocalBounds().removeFromTop (70).reduced (30, 0),
                juce::Justification::centredLeft);
}

void TapeRoomComponent::resized()
{
    auto area = getLocalBounds().reduced (30);
    auto top = area.removeFromTop (40);
    updateButton.setBounds (top.removeFromRight (200));
    auto bottom = area.removeFromBottom (50);
    loadButton.setBounds (bottom.removeFromRight (200).withTrimmedTop (10));
    list.setBounds (area.withTrimmedTop (10));
}

void TapeRoomComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height,
                                          bool selected)
{
    if (selected)
        g.fillAll (juce::Colour (0xff2b3a44));

    g.setColour (juce::Colour (0xffe6e1d6));
    g.setFont (MachineFonts::caption (15.0f, false));
    g.drawText (reels[row], 12, 0, width - 24, height, juce::Justification::centredLeft);
}

void TapeRoomComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    loadRow (row);
}
