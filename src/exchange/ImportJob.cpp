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

            if (engine.waitForSavesBeforeRender())
                job->run (shouldStop);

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
    const auto stopped = [&] { return shouldStop != nullptr && shouldStop(); };
    const auto& files = settings.files;
    const auto batch = files.size() > 1;
    juce::StringArray notes;
    auto track = settings.firstTrack;
    auto printedFiles = 0;

    progress.store (batch ? 0.0 : -1.0);

    for (int i = 0; i < files.size(); ++i)
    {
        if (stopped())
            return {};

        const auto& file = files.getReference (i);

        if (track >= engine.getNumTapeTracks())
        {
            notes.add (file.getFileName() + ": no track left");
            continue;
        }

        const auto result = engine.printFileToTrack (
            file, track, settings.insertTime, settings.mode, settings.drive, 1.0f, false,
            settings.tapePhysics, settings.gainAndEq, settings.autoName, shouldStop);

        if (stopped())
            return {};

        if (result.printed)
            ++printedFiles;

        if (result.problem.isNotEmpty())
            notes.add (file.getFileName() + ": " + result.problem);

        if (result.repairs.isNotEmpty())
            notes.add (file.getFileName() + ": " + result.repairs);

        if (result.secondsCut > 0.0)
            notes.add (file.getFileName() + ": cut at the tape's end, "
                       + juce::String (result.secondsCut, 1) + " s not printed");

        if (result.split && settings.autoGroup)
            StereoGroupMessage::send (messagesTo, track, file.getFileNameWithoutExtension());

        // A file no reader takes uses no track.
        if (result.channels > 0)
            track += result.split ? 2 : 1;

        if (batch)
            progress.store ((double) (i + 1) / (double) files.size());
    }

    progress.store (1.0);

    if (notes.isEmpty())
        return {};

    const auto summary =
        summaryHeading (printedFiles, files.size()) + "\n\n" + notes.joinIntoString ("\n");
    engine.postNotice (summaryTitle, summary);
    return summary;
}
