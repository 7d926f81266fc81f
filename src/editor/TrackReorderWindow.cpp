/*
 * Turns a drag between two rows into a track swap in the engine. A press on a row starts a drag
 * carrying a shared description, and the row it is dropped on passes both track indices to the
 * window. The window swaps at once but rebuilds its list from a later message, because the drop
 * handler still runs in a row that the rebuild deletes. Rows keep a copy of their name, so a
 * changed name shows only after a rebuild.
 */
#include "TrackReorderWindow.h"

#include "engine/BrevoxaAudioProcessor.h"

//==============================================================================
TrackReorderWindow::TrackRow::TrackRow (TrackReorderWindow& w, int index, const juce::String& name)
    : owner (w), trackIndex (index), trackName (name)
{
    setComponentID (juce::String (index));
}

juce::String TrackReorderWindow::TrackRow::getRowText() const
{
    return "Track " + juce::String (trackIndex + 1) + ": " + trackName;
}

void TrackReorderWindow::TrackRow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff2b2b2b));

    // The drop target glows orange over its dark face, so its text stays legible.
    if (dragOver)
        g.fillAll (juce::Colour (0xffffa500).withAlpha ((juce::uint8) 76));

    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    g.drawText (getRowText(), getLocalBounds().withTrimmedLeft (10).withTrimmedRight (10),
                juce::Justification::centredLeft, true);

    // The grip: two short rails near the right edge.
    g.setColour (juce::Colour (0xff808080));
    const auto top = 10.0f, bottom = (float) getHeight() - 10.0f;
    for (const auto x : { getWidth() - 20, getWidth() - 24 })
        g.drawLine ((float) x, top, (float) x, bottom, 2.0f);
}

void TrackReorderWindow::TrackRow::mouseDown (const juce::MouseEvent&)
{
    // The drag begins on the press itself, with a picture of the row taken before any drop
    // highlight. Without a container above the row, nothing starts.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (
            dragDescription, this,
            juce::ScaledImage (createComponentSnapshot (getLocalBounds(), true, 1.0f)), false);
}

bool TrackReorderWindow::TrackRow::isInterestedInDragSource (const SourceDetails& details)
{
    // Only the description is compared, so a row also accepts itself; swapRows turns that drop
    // into nothing.
    return details.description.toString() == dragDescription;
}

void TrackReorderWindow::TrackRow::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void TrackReorderWindow::TrackRow::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void TrackReorderWindow::TrackRow::itemDropped (const SourceDetails& details)
{
    // JUCE may not call itemDragExit after a drop, so the highlight is cleared here too.
    dragOver = false;
    repaint();

    // The source is held weakly and may be gone by now; the cast then gives null and nothing is
    // swapped.
    if (auto* source = dynamic_cast<TrackRow*> (details.sourceComponent.get()))
        owner.swapRows (source->getTrackIndex(), trackIndex);
}

//==============================================================================
TrackReorderWindow::TrackReorderWindow (BrevoxaAudioProcessor& e, std::function<void()> swapped)
    : ToolWindow ("Reorder Tracks", juce::Colours::black), onSwapped (std::move (swapped)),
      engine (e)
{
    rebuildRows();

    const auto border = getContentComponentBorder();
    // The height follows the track count up to the cap: 4 tracks give 120 pixels, while 27 would
    // need 810, so the list stays at 800 and scrolls.
    setSize (rowWidth + border.getLeftAndRight(),
             juce::jmin (rowHeight * engine.getNumTapeTracks(), maxListHeight)
                 + border.getTopAndBottom());

    showOnTop();
}

TrackReorderWindow::~TrackReorderWindow()
{
    // The viewport goes before the rows and their holder it shows.
    clearContentComponent();
    rows.clear();
    rowHolder.reset();
}

void TrackReorderWindow::rebuildRows()
{
    auto holder = std::make_unique<juce::Component>();

    // The viewport only shows the holder; the window owns the viewport, this
    // window the holder and the rows.
    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setViewedComponent (holder.get(), false);
    // This deletes the previous viewport while the holder it shows still exists. The old rows go
    // next, and their holder last, when rowHolder is replaced.
    setContentOwned (viewport.release(), false);
    rows.clear();
    rowHolder = std::move (holder);

    const auto count = engine.getNumTapeTracks();

    for (int n = 0; n < count; ++n)
    {
        // The name properties count from 1, so row 0 reads TrackName_1.
        auto name =
            engine.parameters.state.getProperty ("TrackName_" + juce::String (n + 1)).toString();

        if (name.isEmpty())
            name = "(Untitled)";

        auto* row = rows.add (new TrackRow (*this, n, name));
        row->setBounds (0, rowHeight * n, rowWidth, rowHeight);
        rowHolder->addAndMakeVisible (row);
    }

    rowHolder->setSize (rowWidth, rowHeight * count);
}

void TrackReorderWindow::swapRows (int source, int target)
{
    if (source == target)
        return;

    // The swap comes before the rebuild is posted, so the new rows read the engine's state after
    // it.
    engine.swapTracks (source, target);

    // Not inside the drop handler that a row of the old list is running; the
    // window may be closed before the message comes.
    juce::Component::SafePointer<TrackReorderWindow> self (this);
    juce::MessageManager::callAsync (
        [self]
        {
            if (auto* window = self.getComponent())
            {
                window->rebuildRows();
                window->repaint();
            }
        });

    if (onSwapped != nullptr)
        onSwapped();
}
