/*
 * Puts notices and engine events into a post box, from which handlePostedWork carries out each
 * item by its kind. This lets the callback ask for work that belongs to the message thread, such
 * as a loop cut or the end of a MIDI learn.
 */
#include "BrevoxaAudioProcessor.h"

namespace
{
const char* const readOnlyTitle = "Read-Only Mode";
const char* const readOnlyText =
    "This tape's sample rate doesn't match your current hardware.\n\nRecording is disabled to "
    "prevent audio corruption. You can convert your sample rate and record by opening the menu "
    "and choosing 'Save As...'";
} // namespace

void BrevoxaAudioProcessor::postNotice (const juce::String& title, const juce::String& text)
{
    postBox.postNotice (title, text);
}

void BrevoxaAudioProcessor::postLoopCut() noexcept
{
    postBox.post (EnginePostBox::Kind::loopCut);
}

void BrevoxaAudioProcessor::handlePostedWork (const EnginePostBox::Work& work)
{
    switch (work.kind)
    {
    case EnginePostBox::Kind::readOnlyNotice:
        if (auto* notices = postBox.getNotices())
            notices->showNotice (readOnlyTitle, readOnlyText);
        break;

    case EnginePostBox::Kind::measuredLatency:
        applyMeasuredLatency (work.value);
        break;

    case EnginePostBox::Kind::loopCut:
        cutLoopRegion();
        break;

    case EnginePostBox::Kind::monitorToTape:
        transport.switchMonitorToTape ((int) work.value);
        break;

    case EnginePostBox::Kind::clickEnabled:
    {
        // The item itself holds only on or off; tempo and meter are read from the click when the
        // item is handled.
        const auto change = click.getPostedChange();
        setClickEnabled (work.value > 0.5f, change.bpm, change.beatsPerBar, change.beatUnit,
                         change.subdivision);
        break;
    }
    case EnginePostBox::Kind::midiLearned:
        finishMidiLearn();
        break;
    case EnginePostBox::Kind::clickToggle:
        toggleClickFromReel();
        break;
    case EnginePostBox::Kind::consoleRefresh:
        if (consoleRefreshTarget != nullptr)
            consoleRefreshTarget->refreshConsole();
        break;
    }
}

void BrevoxaAudioProcessor::applyMeasuredLatency (float measuredSamples)
{
    // A non-finite measurement is discarded. A finite one is scaled to the limits of REC_OFFSET,
    // -2000 to 5000, so 1500 samples are written as 0.5.
    if (auto* offset = parameters.getParameter ("REC_OFFSET");
        offset != nullptr && std::isfinite (measuredSamples))
        offset->setValueNotifyingHost (offset->convertTo0to1 (measuredSamples));

    // Cleared even when the value was discarded, so the measurement does not stay active.
    console.latencyMeasureActive.store (false);
}
