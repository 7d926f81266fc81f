#include "ImportJob.h"

#include "StereoGroupMessage.h"

namespace
{
/** The summary's first line: whether nothing, some or every one of the files
    was printed (the notes below it say what changed on the way). */
juce::String summaryHeading (int printedFiles, int files)
{
    if (printedFiles == 0)
        return "Nothing was printed:";

    if (printedFiles < files)
        return "Not every file was printed:";

    return "Every file was printed, with these changes:";
}
} // namespace

juce::String ImportJob::tracksText (int firstTrack, bool pair)
{
    return pair ? "Tracks " + juce::String (firstTrack + 1) + " & " + juce::String (firstTrack + 2)
                : "Track " + juce::String (firstTrack + 1);
}

ImportJob::ImportJob (BrevoxaAudioProcessor& e, Settings s)
    : engine (e), messagesTo (&e), settings (std::move (s))
{
}

void ImportJob::start (std::shared_ptr<ImportJob> job, std::function<void()> then)
{
    auto& e = job->engine;
    // The print writes the tracks: held like a render, so no reel loads or
    // saves meanwhile.
    auto hold =
        std::make_shared<RenderHolds::Hold> (e.holdForRender (RenderHolds::Work::importPrint));
    e.launchJob (
        [job = std::move (job), then = std::move (then),
         hold = std::move (hold)] (const EngineJob::ShouldStop& engineGoes) mutable
        {
            auto& engine = job->engine;
            // A quit's stop ends the print as the engine's end does.
            const EngineJob::ShouldStop shouldStop = [&engine, &engineGoes]
            { return engineGoes() || engine.rendersAreStopping(); };

            // Stopped while it waited for a save, it prints nothing and says so.
            const auto summary = engine.waitForSavesBeforeRender (job->onWaitForSave)
                                     ? job->run (shouldStop)
                                     : job->run ([] { return true; });

            // The quit that asked the stop tells what was kept.
            if (job->heardAStop() && ! job->wasCancelled())
                hold->tellStopped (summary);

            hold->release();

            // However it ended, after a quit's stop or the engine's end too:
            // the user may stay, and the window goes. Handed over whole, so
            // that what it holds of the screens goes on the message thread.
            if (then != nullptr)
                juce::MessageManager::callAsync (std::move (then));
        });
}

juce::String ImportJob::run (const EngineJob::ShouldStop& shouldStop)
{
    const EngineJob::ShouldStop stopped = [this, &shouldStop]
    { return cancelled.load() || (shouldStop != nullptr && shouldStop()); };
    const auto& files = settings.files;
    const auto batch = files.size() > 1;
    juce::StringArray notes; // what went wrong or changed on the way
    juce::StringArray fates; // file by file, where it landed or that it did not
    auto track = settings.firstTrack;
    auto printedFiles = 0;
    auto reached = 0; // the files the import took up, whole or not
    auto metMidPrint = false;

    progress.store (batch ? 0.0 : -1.0);
    stopHeard.store (false);

    for (; reached < files.size(); ++reached)
    {
        if (stopped())
            break;

        const auto& file = files.getReference (reached);
        const auto name = file.getFileName();

        if (track >= engine.getNumTapeTracks())
        {
            notes.add (name + ": no track left");
            fates.add (name + ": not printed");
            continue;
        }

        const auto result = engine.printFileToTrack (
            file, track, settings.insertTime, settings.mode, settings.drive, 1.0f, false,
            settings.tapePhysics, settings.gainAndEq, settings.autoName, stopped);

        // Met by the stop before it landed: the tracks are as they were.
        if (! result.printed && stopped())
        {
            metMidPrint = true;
            break;
        }

        if (result.printed)
        {
            ++printedFiles;
            fates.add (name + ": printed on " + tracksText (track, result.split));
        }
        else
        {
            fates.add (name + ": not printed");
        }

        if (result.problem.isNotEmpty())
            notes.add (name + ": " + result.problem);

        if (result.repairs.isNotEmpty())
            notes.add (name + ": " + result.repairs);

        if (result.secondsCut > 0.0)
            notes.add (name + ": cut at the tape's end, " + juce::String (result.secondsCut, 1)
                       + " s not printed");

        if (result.split && settings.autoGroup)
            StereoGroupMessage::send (messagesTo, track, file.getFileNameWithoutExtension());

        // A file no reader takes uses no track.
        if (result.channels > 0)
            track += result.split ? 2 : 1;

        if (batch)
            progress.store ((double) (reached + 1) / (double) files.size());
    }

    const auto early = reached < files.size();
    const auto stopAnswered = early || stopped();

    if (early)
    {
        for (int i = reached; i < files.size(); ++i)
            fates.add (files.getReference (i).getFileName() + ": not printed"
                       + (i == reached && metMidPrint ? ", the stop came before it landed" : ""));
    }
    else
    {
        progress.store (1.0);
    }

    // A stop names every file: what landed stays, the rest is not on the tape.
    juce::String summary;

    if (stopAnswered)
    {
        summary = juce::String (early ? "The import was stopped: "
                                      : "The stop came as the last file landed: ")
                  + juce::String (printedFiles) + " of " + juce::String (files.size())
                  + (files.size() == 1 ? " file" : " files") + " printed.\n\n"
                  + fates.joinIntoString ("\n");

        if (! notes.isEmpty())
            summary << "\n\n" << notes.joinIntoString ("\n");
    }
    else if (! notes.isEmpty())
    {
        summary =
            summaryHeading (printedFiles, files.size()) + "\n\n" + notes.joinIntoString ("\n");
    }

    stopHeard.store (stopAnswered);

    // A stop that was not the job's own has its own teller, or none.
    if (summary.isNotEmpty() && (! stopAnswered || cancelled.load()))
        engine.postNotice (early ? stoppedTitle : summaryTitle, summary);

    return summary;
}
