#include "ImportJob.h"

#include "StereoGroupMessage.h"

ImportJob::ImportJob (BrevoxaAudioProcessor& e, Settings s) : engine (&e), settings (std::move (s))
{
}

juce::String ImportJob::run()
{
    const auto& files = settings.files;
    const auto batch = files.size() > 1;
    juce::StringArray notes;
    auto track = settings.firstTrack;

    progress.store (batch ? 0.0 : -1.0);

    for (int i = 0; i < files.size(); ++i)
    {
        auto* e = engine.get();

        if (e == nullptr)
            return {};

        const auto& file = files.getReference (i);

        if (track >= e->getNumTapeTracks())
        {
            notes.add (file.getFileName() + ": no track left");
            continue;
        }

        const auto result = e->printFileToTrack (file, track, settings.insertTime, settings.mode,
                                                 settings.drive, 1.0f, false, settings.tapePhysics,
                                                 settings.gainAndEq, settings.autoName);

        if (result.problem.isNotEmpty())
            notes.add (file.getFileName() + ": " + result.problem);

        if (result.repairs.isNotEmpty())
            notes.add (file.getFileName() + ": " + result.repairs);

        if (result.secondsCut > 0.0)
            notes.add (file.getFileName() + ": cut at the tape's end, "
                       + juce::String (result.secondsCut, 1) + " s not printed");

        if (result.split && settings.autoGroup)
            StereoGroupMessage::send (engine, track, file.getFileNameWithoutExtension());

        // A file no reader takes uses no track.
        if (result.channels > 0)
            track += result.split ? 2 : 1;

        if (batch)
            progress.store ((double) (i + 1) / (double) files.size());
    }

    progress.store (1.0);

    if (notes.isEmpty())
        return {};

    const auto summary = "Not everything was printed as it is:\n\n" + notes.joinIntoString ("\n");

    if (auto* e = engine.get())
        e->postNotice (summaryTitle, summary);

    return summary;
}
