/*
 * Asks before the mix is written to or read from a state slot, then does the chosen work and
 * reports how it went. Saving and loading take the same path: the slot number becomes a label, the
 * helper raises the question, and the work sits in a callback that runs only on the confirming
 * answer. The editor may be gone by then, so the callbacks hold a SafePointer and test it before
 * they touch a member.
 */
#include "BrevoxaAudioProcessorEditor.h"

#include "engine/BrevoxaAudioProcessor.h"
#include "look/Question.h"

namespace
{
/** An auto-deleted question with a confirming button (1, Return) and "Cancel"
    (0, Escape) in `look`; `onConfirm` runs only for the confirming answer. */
void ask (const juce::String& title, const juce::String& text, const juce::String& confirm,
          juce::LookAndFeel& look, std::function<void()> onConfirm)
{
    Question::ask (title, text, juce::MessageBoxIconType::QuestionIcon, &look,
                   { { confirm, 1, Question::returnKey }, { "Cancel", 0, Question::escapeKey } },
                   [onConfirm = std::move (onConfirm)] (int result, SafeAlertWindow&)
                   {
                       if (result == 1)
                           onConfirm();
                   });
}
} // namespace

juce::String BrevoxaAudioProcessorEditor::stateSlotLabel (int slot)
{
    // Slots 0 and 1 have fixed names, so the first numbered label is "Slot 2".
    if (slot == 0)
        return "Main Mix";
    if (slot == 1)
        return "Auto-Save";
    return "Slot " + juce::String (slot);
}

void BrevoxaAudioProcessorEditor::askToSaveState (int slot)
{
    // A read-only reel is turned away before the question, so nobody confirms a save that is not
    // going to run.
    if (engine.isReadOnlyReel())
    {
        Question::tell (
            "Read Only Mode",
            "Snapshots are disabled because this tape's sample rate does not match your "
            "hardware.\n\nUse 'Save As...' to convert the project first.");
        return;
    }

    const auto label = stateSlotLabel (slot);
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);

    ask ("Save to " + label + "?",
         "This will overwrite any existing state in " + label + ".\nAre you sure?", "Save State",
         getCurrentLook(),
         [self, slot, label]
         {
             if (self == nullptr)
                 return;

             // The engine writes nothing for a reel without a name and says ok.
             if (self->engine.getCurrentReelName().isEmpty())
             {
                 self->showNotice ("Save Failed", "There is no reel on the machine.");
                 return;
             }

             // The success notice is passed along as a callback. It tests the pointer again,
             // because the editor may close between the answer and the end of the save.
             self->saveReelWithProgress ({}, slot,
                                         [self, label]
                                         {
                                             if (self != nullptr)
                                                 self->showNotice ("State Saved",
                                                                   "Mix successfully saved to "
                                                                       + label + "!");
                                         });
         });
}

void BrevoxaAudioProcessorEditor::askToLoadState (int slot)
{
    const auto label = stateSlotLabel (slot);
    juce::Component::SafePointer<BrevoxaAudioProcessorEditor> self (this);

    ask ("Load " + label + "?",
         "This will replace your current unsaved mix in memory with the saved state.\n\nTo "
         "make this state permanent, simply hit 'SAVE REEL' after it loads.",
         "Load State", getCurrentLook(),
         [self, slot, label]
         {
             if (self == nullptr)
                 return;

             auto& e = *self;
             // A recovered reel is loaded under its plain name: "Song (Recovered)" asks the engine
             // for "Song".
             const auto name = e.engine.getCurrentReelName().replace (" (Recovered)", {});
             const auto result = e.engine.loadReel (name, slot);

             // The cached background is dropped and the console refreshed before the result is
             // looked at, so after a failed load too the screen shows what the engine holds now.
             e.backgroundCache = {};
             e.refreshConsole();
             e.repaint();

             if (result.failed())
                 e.showNotice ("Load Failed",
                               label + " could not be loaded:\n" + result.getErrorMessage());
             else
                 e.showNotice ("State Loaded", label + " successfully loaded!");
         });
}
