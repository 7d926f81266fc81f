/*
 * Runs one save on a background thread behind a progress window and passes its outcome to
 * callbacks. start() packs the job into `onComplete`, run() stores the save's result in a member,
 * and threadComplete() takes that result once the save has ended. The object deletes itself before
 * the callbacks run, so they may use only what they captured.
 */
#include "SaveReelThread.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

juce::String SaveReelThread::statusText (const juce::String& reelName, int slot,
                                         const juce::String& newName)
{
    // A new name wins over the slot, as in run(). Without one, slot 3 of "Demo" reads: Writing the
    // mix of "Demo" to Slot 3.
    const auto what =
        newName.isNotEmpty() ? "Writing the reel as \"" + newName + "\" into your reels library."
        : slot >= 2 ? "Writing the mix of \"" + reelName + "\" to Slot " + juce::String (slot) + "."
                    : "Writing \"" + reelName + "\" into your reels library.";

    return what + "\nThe machine waits until every track is safely on the disk.";
}

juce::String SaveReelThread::failureText (const juce::Result& result, const juce::String& whatStops)
{
    return result.getErrorMessage() + (whatStops.isNotEmpty() ? "\n\n" + whatStops : "");
}

void SaveReelThread::start (BrevoxaAudioProcessor& engine, Job job)
{
    auto* thread = new SaveReelThread (engine, job.slot, job.newName);

    if (job.look != nullptr)
        thread->getAlertWindow()->setLookAndFeel (job.look);

    // The look belongs to a screen that may go while the save runs.
    const juce::WeakReference<juce::LookAndFeel> look (job.look);
    thread->onComplete = [job = std::move (job), look] (const juce::Result& result)
    {
        if (job.ended != nullptr)
            job.ended (result);

        if (result.wasOk())
        {
            if (job.then != nullptr)
                job.then();

            return;
        }

        const auto text = failureText (result, job.whatStops);

        if (job.tell != nullptr)
            job.tell ("Save Failed", text);
        else
            Question::tell ("Save Failed", text, juce::MessageBoxIconType::WarningIcon, look.get());
    };

    thread->launchThread();
}

SaveReelThread::SaveReelThread (BrevoxaAudioProcessor& e, int saveSlot, const juce::String& name)
    : WaitingProgressWindow ("Saving Reel...", true, false), engine (e), slot (saveSlot),
      newName (name)
{
    // Set before the window shows, so that its first sight says what it waits for.
    setStatusMessage (statusText (engine.getCurrentReelName(), slot, newName));
}

void SaveReelThread::run()
{
    // A value outside 0 to 1 makes JUCE's bar run without an end, as no share of the work is
    // known.
    setProgress (-1.0);
    result = newName.isNotEmpty() ? engine.saveReelAs (newName) : engine.saveReel (slot);
}

void SaveReelThread::threadComplete (bool)
{
    // Both values move to locals first, because the members are gone after `delete this`. The
    // completion then runs with this window already closed.
    auto completion = std::move (onComplete);
    const auto outcome = result;
    delete this;

    if (completion != nullptr)
        completion (outcome);
}
