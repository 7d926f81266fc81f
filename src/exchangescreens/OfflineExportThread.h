#pragma once

#include "engine/EngineJob.h"
#include "engine/RenderHolds.h"
#include "engine/RenderTally.h"
#include "look/WaitingProgressWindow.h"

#include <functional>

class BrevoxaAudioProcessor;

/** Renders the mix offline (a mixdown, or a bounce's master bus) behind an
    "Exporting Tape..." (or "Bouncing to Tape...") progress window with a
    cancel button. The completion function gets the target and the render's
    result on the message thread; when the render was cancelled, the cancel
    function gets what the target holds (a cancelled file keeps what was
    written); a render that wrote every sample is finished, whatever was
    pressed after it. The end function comes last, however it ended. Then
    the thread deletes itself. Created on the heap and started with
    launchThread(); its creator keeps no pointer. It holds the engine for its
    render (the engine, going, or a quit stops the render and waits for it;
    such a render drops its file and calls neither the completion nor the
    cancel function: a quit's stop leaves its words to the quit), so it may
    outlive the engine but never use a gone one. */
class OfflineExportThread : public WaitingProgressWindow
{
public:
    using Completion = std::function<void (const juce::File& target, const juce::Result& result)>;

    static constexpr const char* mixdownTitle = "Exporting Tape...";
    static constexpr const char* bounceTitle = "Bouncing to Tape...";

    /** `tracks`: the tracks left out of the mix. Message thread. */
    OfflineExportThread (BrevoxaAudioProcessor& engine, const juce::File& outputFile, double start,
                         double end, juce::Array<int> excludedTracks, bool bounce);

    /** What a cancelled export tells: the target, the render's tally (a stem
        export's files by name) and the seconds of the range, from its start,
        that it holds, or targetUntouched when the export was to replace a
        file, which keeps what it held. */
    using Cancellation = std::function<void (const juce::File& target, const RenderTally& tally,
                                             double secondsKept)>;
    static constexpr double targetUntouched = -1.0;

    /** Message thread, before the launch. */
    void setCompletionCallback (Completion callback) { completion = std::move (callback); }
    /** Message thread, before the launch. */
    void setCancelCallback (Cancellation callback) { cancellation = std::move (callback); }
    /** Told last, however the export ended (also stopped by a quit). Message
        thread, before the launch. */
    void setEndCallback (std::function<void()> callback) { ended = std::move (callback); }
    /** The words a stop that a quit asked leaves to it, what was kept, from
        the export's result (ok when the work after the render landed whole
        as the stop came). By default the render's own (its file was not
        written). Message thread, before the launch. */
    using StopWords = std::function<juce::String (const juce::Result& outcome)>;
    void setStopWords (StopWords words) { stopWords = std::move (words); }

    /** Work that follows a whole render on the render's thread while the
        render's hold is still held (a bounce's print onto its tracks), asked
        between its blocks whether to stop as the render is: by the cancel, a
        quit's stop or the engine's end. Its result is the export's; a stop it
        heard ends the export as the same stop of the render would. */
    using AfterRender = std::function<juce::Result (const EngineJob::ShouldStop&)>;
    /** Message thread, before the launch. */
    void setAfterRender (AfterRender step) { afterRender = std::move (step); }

    /** The render's progress: shows the fraction, and says stop once the
        cancel button was pressed. The render's thread. */
    bool progressCallback (float fraction);

    /** The render's thread. */
    void run() override;
    /** Message thread: reports the result or the cancel, as the render
        tells them, and deletes this. */
    void threadComplete (bool userPressedCancel) override;

protected:
    /** A render of `target` under its own progress window title. */
    OfflineExportThread (const juce::String& title, BrevoxaAudioProcessor& engine,
                         const juce::File& target, double start, double end,
                         juce::Array<int> tracks, RenderHolds::Work work);

    /** The render this thread runs with its stored arguments, telling
        `tally` what it wrote. The render's thread. */
    virtual juce::Result render();

    /** Told as the render begins to wait for a reel save that has its turn
        (it renders once the save has ended). The render's thread. */
    virtual void waitsForASave() {}

    BrevoxaAudioProcessor& engine;
    juce::File target;
    double start, end;
    juce::Array<int> tracks;
    RenderTally tally; // the render's, read once its thread ended

private:
    /** Runs afterRender and notes how a stop ended it. The render's thread. */
    void runAfterRender();
    /** What the window says while `work` writes the target. */
    juce::String writingStatus (RenderHolds::Work work) const;

    RenderHolds::Hold hold; // taken before the thread starts
    juce::String writing;   // the window's words while it writes
    bool bounce = false;
    Completion completion;
    Cancellation cancellation;
    std::function<void()> ended;
    StopWords stopWords;
    AfterRender afterRender;
    bool afterRenderCancelled = false; // read once the thread ended
    juce::Result result = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineExportThread)
};
