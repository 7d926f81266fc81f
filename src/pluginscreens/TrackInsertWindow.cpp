/*
 * Ties the shared insert rack to one track: adding passes the track's index, while removal and
 * bypass go by position in the list of all tracks' inserts.
 */
#include "TrackInsertWindow.h"

TrackInsertWindow::TrackInsertWindow (BrevoxaAudioProcessor& e, int track)
    : InsertRackWindow (e, "Track " + juce::String (track + 1) + " Inserts",
                        BrevoxaAudioProcessor::trackInsertList, PluginLibraryMenu::Variant::track,
                        "TrackInsert"),
      trackIndex (track)
{
    // By now trackIndex is set and virtual calls reach this class's overrides, unlike in the base
    // constructor.
    start();
}

void TrackInsertWindow::addHosted (const juce::PluginDescription& description,
                                   BrevoxaAudioProcessor::HostedAddDone done)
{
    engine.addTrackInsertPlugin (description, trackIndex, std::move (done));
}

void TrackInsertWindow::remove (int listIndex)
{
    engine.removeTrackInsert (listIndex);
}

void TrackInsertWindow::setBypass (int listIndex, bool bypass)
{
    engine.setTrackInsertBypass (listIndex, bypass);
}
