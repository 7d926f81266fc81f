/*
 * Decides whether another reel may open at once or has to wait for an answer. askThenOpen() reads
 * the engine's state first and then chains up to two questions, and each path that opens a reel
 * ends in the caller's `openNow`. The answers arrive through callbacks, so what a later step needs
 * is copied into its lambda, and the alive token is tested again when control comes back from a
 * dialog or a save.
 */
#include "ReelOpenQuestion.h"

#include "SaveReelThread.h"
#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

namespace
{
using Question::escapeKey;
using Question::returnKey;

/** Shows an auto-deleted modal question whose answer reaches `onAnswer` only
    while its owner lives. */
void ask (const juce::String& title, const juce::String& text, juce::MessageBoxIconType icon,
          juce::LookAndFeel* look, std::initializer_list<Question::Button> buttons,
          AliveGuard::Token alive, std::function<void (int)> onAnswer)
{
    Question::ask (
        title, text, icon, look, buttons,
        [alive = std::move (alive), onAnswer = std::move (onAnswer)] (int result, SafeAlertWindow&)
        {
            if (alive.isAlive())
                onAnswer (result);
        });
}
} // namespace

juce::String ReelOpenQuestion::questionText (const juce::String& currentReelName)
{
    return "Do you want to save changes to '" + currentReelName + "' before opening a new reel?";
}

void ReelOpenQuestion::askThenOpen (BrevoxaAudioProcessor& engine, juce::LookAndFeel* look,
                                    AliveGuard::Token alive, std::function<void()> openNow)
{
    // Read once and copied into the callbacks, so that the recovery folder deleted after a
    // confirmed discard is that of the reel the question named.
    const auto current = engine.getCurrentReelName();

    if (current.isEmpty() || current == "Untitled" || ! engine.hasUnsavedChanges())
    {
        openNow();
        return;
    }

    ask ("Open Reel", questionText (current), juce::MessageBoxIconType::QuestionIcon, look,
         { { "Save", 1, returnKey }, { "Don't Save", 2, 0 }, { "Cancel", 0, escapeKey } }, alive,
         [&engine, look, alive, current, openNow] (int result)
         {
             if (result == 1)
             {
                 // Opening after a failed save would throw the work away.
                 SaveReelThread::Job job;
                 job.look = look;
                 job.whatStops = "The other reel was not opened.";
                 // The save ends later than the answer that started it, so the test made in ask()
                 // is too old here and the token is tested once more.
                 job.then = [alive, openNow]
                 {
                     if (alive.isAlive())
                         openNow();
                 };
                 SaveReelThread::start (engine, std::move (job));
                 return;
             }

             // Cancel gives 0 and ends here with nothing saved or deleted; only 2, "Don't Save",
             // goes on to the second question.
             if (result != 2)
                 return;

             ask ("Discard Changes?",
                  "Are you sure you want to discard your unsaved changes?\nThis cannot be undone.",
                  juce::MessageBoxIconType::WarningIcon, look,
                  { { "Yes, Discard", 1, returnKey }, { "Cancel", 0, escapeKey } }, alive,
                  [&engine, current, openNow] (int confirmed)
                  {
                      if (confirmed != 1)
                          return;

                      // Reached only after "Yes, Discard"; the first "Don't Save" deletes nothing
                      // by itself.
                      ReelFiles::deleteReelRecoveryFolder (engine.getLibraryFolder(), current);
                      openNow();
                  });
         });
}
