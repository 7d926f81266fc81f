/*
 * Ties the shared insert rack window to the engine's master insert list, passing each add, remove
 * and bypass on with its list index unchanged.
 */
#include "MasterInsertWindow.h"

MasterInsertWindow::MasterInsertWindow (BrevoxaAudioProcessor& e)
    : InsertRackWindow (e, "Master Bus Inserts", BrevoxaAudioProcessor::masterInsertList,
                        PluginLibraryMenu::Variant::master, "MasterInsert")
{
    // Not left to the base constructor, where the pure virtuals have no override yet.
    start();
}

void MasterInsertWindow::addHosted (const juce::PluginDescription& description,
                                    BrevoxaAudioProcessor::HostedAddDone done)
{
    engine.addMasterInsertPlugin (description, std::move (done));
}

void MasterInsertWindow::remove (int listIndex)
{
    engine.removeMasterInsert (listIndex);
}

void MasterInsertWindow::setBypass (int listIndex, bool bypass)
{
    engine.setMasterInsertBypass (listIndex, bypass);
}
