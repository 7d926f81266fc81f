/*
 * Keeps the track read's outcome, so a call with nothing to read repeats it.
 */
#include "PendingReelLoad.h"

bool PendingReelLoad::read (const ReelFiles::ReadProgress& progress)
{
    if (! readsBeside() || files.readDone)
        return ! stopped;

    stopped = ! ReelFiles::readReelTracks (files, progress);
    return ! stopped;
}
