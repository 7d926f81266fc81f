#include "exchangescreens/ExportPanel.h"
#include "editor/EditorFixture.h"
#include "exchange/ImportFiles.h"
#include "exchange/RenderGate.h"
#include "exchange/StageGate.h"
#include "exchangescreens/OfflineExportThread.h"
#include "look/ColourContrast.h"
#include "look/FlatDefaultLook.h"
#include "look/ModernLookAndFeel.h"
#include "support/AlertWindows.h"
#include "support/SaveGate.h"
#include "support/Screenshots.h"
#include "support/TextRuns.h"

#include <atomic>
#include <optional>
#include <vector>

namespace
{
class ExportPanelTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        ExportPanel::rememberedTimes() = {};
        savedChooser = ExportPanel::chooser();
        // The dialogs answer at once with the test's choice.
        ExportPanel::chooser() = [this] (const juce::String& title, const juce::File& initial, bool,
                                         std::function<void (juce::File)> done)
        {
            chooserTitle = title;
            chooserStart = initial;
            done (chosen);
        };
    }

    void TearDown() override
    {
        ExportPanel::chooser() = savedChooser;
        EditorTest::TearDown();
    }

    /** The editor's tracks, short, on a prepared stereo device. */
    void prepareShortTracks (double rate, double seconds)
    {
        for (int t = 0; t < engine->getNumTapeTracks(); ++t)
            engine->getTapeTrack (t)->prepare (rate, seconds);

        prepare (DeviceShape{ rate, 512, 2, 2 });
    }

    /** The editor's export panel, opened by its Export command. */
    static ExportPanel* openExportPanel (BrevoxaAudioProcessorEditor& e)
    {
        e.mixdownButtonClicked();
        return dynamic_cast<ExportPanel*> (
            e.getMachinePanel().findChildWithID (BrevoxaAudioProcessorEditor::exportPanelId));
    }

    /** Waits, letting messages run, until the alert titled `title` shows. */
    SafeAlertWindow* waitForAlert (const juce::String& title)
    {
        for (int i = 0; i < 500 && findAlert (title) == nullptr; ++i)
            runMessageLoop (20);

        return findAlert (title);
    }

    /** Starts the export `button` names over 0 to 120 s into `target`
        through the editor's panel and presses Cancel in its window, titled
        `title`, as its render waits at its 100th block; returns the text of
        the "Export Cancelled" notice, answered (empty when none came). */
    juce::String cancelPartWay (BrevoxaAudioProcessorEditor& e,
                                juce::TextButton ExportPanel::*button, const juce::File& target,
                                const juce::String& title)
    {
        auto* panel = openExportPanel (e);
        EXPECT_NE (panel, nullptr);

        if (panel == nullptr)
            return {};

        panel->startSlider.setValue (0.0);
        panel->endSlider.setValue (120.0);
        chosen = target;
        RenderGate gate (*engine, 100);
        click (panel->*button);
        EXPECT_TRUE (gate.reached.wait (60000));

        auto* progress = findProgressWindow (title);
        EXPECT_NE (progress, nullptr) << title;
        auto* cancel = progress != nullptr ? findButton (*progress, "Cancel") : nullptr;
        EXPECT_NE (cancel, nullptr);

        if (cancel == nullptr)
            return {};

        cancel->triggerClick();
        auto* notice = waitForAlert ("Export Cancelled");
        EXPECT_NE (notice, nullptr);

        if (notice == nullptr)
            return {};

        const auto text = notice->getProperties()["bodyText"].toString();
        answerAlert ("Export Cancelled", "OK");
        return text;
    }

    ExportPanel::Chooser savedChooser;
    juce::String chooserTitle;
    juce::File chooserStart, chosen;
};

/** An export of the whole mix that signals when it waits for a save and
    when its render begins. */
class SignallingExport : public OfflineExportThread
{
public:
    SignallingExport (BrevoxaAudioProcessor& e, const juce::File& file, double endSeconds,
                      juce::WaitableEvent& renderBegins)
        : OfflineExportThread (e, file, 0.0, endSeconds, {}, false), begins (renderBegins)
    {
    }

    juce::WaitableEvent waits{ true };

protected:
    void waitsForASave() override { waits.signal(); }

    juce::Result render() override
    {
        begins.signal();
        return OfflineExportThread::render();
    }

private:
    juce::WaitableEvent& begins;
};

/** An export whose render, once it has written every sample, waits for the
    window's cancel before its thread ends: the cancel that comes after the
    last block. */
class CancelledAfterItsEnd : public OfflineExportThread
{
public:
    CancelledAfterItsEnd (BrevoxaAudioProcessor& e, const juce::File& file, double endSeconds,
                          juce::WaitableEvent& renderEnded)
        : OfflineExportThread (e, file, 0.0, endSeconds, {}, false), ended (renderEnded)
    {
    }

protected:
    juce::Result render() override
    {
        const auto rendered = OfflineExportThread::render();
        ended.signal();

        for (int i = 0; i < 3000 && ! threadShouldExit(); ++i)
            wait (10);

        return rendered;
    }

private:
    juce::WaitableEvent& ended;
};

/** WAV under its own extension, whose writer stalls once, at its first write,
    as a disk that stops answering does: the render's writer waits on it and
    the render's copies fill its buffer. It tells when the stall begins and
    whether live processing had resumed by the stall's end. */
class StallingFormat : public juce::AudioFormat
{
public:
    StallingFormat (BrevoxaAudioProcessor& e, int stallMilliseconds)
        : juce::AudioFormat ("Stalling WAV", ".stall"), engine (e), stallMs (stallMilliseconds)
    {
    }

    juce::Array<int> getPossibleSampleRates() override { return wav.getPossibleSampleRates(); }
    juce::Array<int> getPossibleBitDepths() override { return wav.getPossibleBitDepths(); }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteOnFail) override
    {
        return wav.createReaderFor (in, deleteOnFail);
    }

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate,
                                              unsigned int channels, int bits,
                                              const juce::StringPairArray& metadata,
                                              int quality) override
    {
        std::unique_ptr<juce::AudioFormatWriter> inner (
            wav.createWriterFor (out, rate, channels, bits, metadata, quality));
        return inner != nullptr ? new Writer (*this, std::move (inner)) : nullptr;
    }

    juce::WaitableEvent stallBegins{ true };
    std::atomic<bool> processingAtStallEnd{ false };

private:
    class Writer : public juce::AudioFormatWriter
    {
    public:
        Writer (StallingFormat& f, std::unique_ptr<juce::AudioFormatWriter> w)
            : juce::AudioFormatWriter (nullptr, "Stalling WAV", w->getSampleRate(),
                                       (unsigned int) w->getNumChannels(),
                                       (unsigned int) w->getBitsPerSample()),
              format (f), inner (std::move (w))
        {
        }

        bool write (const int** samples, int numSamples) override
        {
            if (! stalled)
            {
                stalled = true;
                format.stallBegins.signal();
                juce::Thread::sleep (format.stallMs);
                format.processingAtStallEnd = ! format.engine.isSuspended();
            }

            return inner->write (samples, numSamples);
        }

    private:
        StallingFormat& format;
        std::unique_ptr<juce::AudioFormatWriter> inner;
        bool stalled = false;
    };

    juce::WavAudioFormat wav;
    BrevoxaAudioProcessor& engine;
    const int stallMs;
};

/** An export that tells whether its render came back (a killed thread never does). */
class WatchedExport : public OfflineExportThread
{
public:
    WatchedExport (BrevoxaAudioProcessor& e, const juce::File& file, double endSeconds,
                   std::atomic<bool>& renderReturned)
        : OfflineExportThread (e, file, 0.0, endSeconds, {}, false), returned (renderReturned)
    {
    }

protected:
    juce::Result render() override
    {
        const auto rendered = OfflineExportThread::render();
        returned = true;
        return rendered;
    }

private:
    std::atomic<bool>& returned;
};

double contrast (juce::Colour a, juce::Colour b)
{
    return ColourContrast::ratio (a, b);
}
} // namespace

TEST (ExportPanelText, TimesFilesDestinationsAndLayout)
{
    struct TimeCase
    {
        const char* text;
        double zero, tapeSeconds;
    };

    for (const auto& c : { TimeCase{ "2", 0.0, 120.0 }, TimeCase{ "-0:30", 0.0, -30.0 },
                           TimeCase{ "1:30", 0.0, 90.0 }, TimeCase{ "-0:10", 10.0, 0.0 },
                           TimeCase{ "1:30", 10.0, 100.0 } })
        EXPECT_EQ (ExportPanel::parseTimeText (c.text, c.zero), c.tapeSeconds)
            << c.text << " from " << c.zero;

    EXPECT_EQ (ExportPanel::displayText (0.0, 10.0), "-00:10");
    EXPECT_EQ (ExportPanel::displayText (75.6, 10.0), "01:05");
    EXPECT_EQ (ExportPanel::displayText (10.0, 10.0), "00:00");

    const juce::File library ("/library");
    EXPECT_EQ (ExportPanel::defaultMixFile (library, "Untitled"),
               library.getChildFile ("Bounces/My_Mix - Mixdown.wav"));
    EXPECT_EQ (ExportPanel::defaultStemsFolder (library, "Untitled"),
               library.getChildFile ("My_Mix/Stems_My_Mix"));
    EXPECT_EQ (ExportPanel::defaultMixFile (library, "Song"),
               library.getChildFile ("Song/Bounces/Song - Mixdown.wav"));
    EXPECT_EQ (ExportPanel::defaultStemsFolder (library, "Song"),
               library.getChildFile ("Song/Stems_Song"));

    const juce::StringArray names{ "", "Bass", "", "", "", "", "", "" };
    const auto items = ExportPanel::bounceDestinations (names);
    EXPECT_EQ (items.size(), 15);
    EXPECT_EQ (items[0], "Track 1 (Mono Mixdown)");
    EXPECT_EQ (items[3], "Track 2 (Bass) & Track 3 (Stereo)");
    EXPECT_EQ (items[14], "Track 8 (Mono Mixdown)");

    const auto l = ExportPanel::layoutFor (300);
    EXPECT_EQ (l.startLabel, juce::Rectangle<int> (30, 60, 240, 20));
    EXPECT_EQ (l.startSlider, juce::Rectangle<int> (30, 80, 240, 25));
    EXPECT_EQ (l.endLabel, juce::Rectangle<int> (30, 115, 240, 20));
    EXPECT_EQ (l.endSlider, juce::Rectangle<int> (30, 135, 240, 25));
    EXPECT_EQ (l.offline, juce::Rectangle<int> (30, 170, 115, 24));
    EXPECT_EQ (l.stems, juce::Rectangle<int> (155, 170, 115, 24));
    EXPECT_EQ (l.bounce, juce::Rectangle<int> (30, 200, 115, 24));
    EXPECT_EQ (l.live, juce::Rectangle<int> (155, 200, 115, 24));
    EXPECT_EQ (l.cancel, juce::Rectangle<int> (92, 230, 115, 24));
}

TEST_F (ExportPanelTest, RemembersTimesWithinTheRecording)
{
    engine->createTapeTracks (2);

    struct Case
    {
        const char* name;
        double defaultEnd, start, end; // as the panel opens
        double typedStart, typedEnd;   // then stored by OFFLINE EXPORT
    };

    const Case cases[] = {
        { "the first opening", 20.0, 0.0, 20.0, 5.0, 12.0 },
        { "the same recording", 20.0, 5.0, 12.0, 5.0, 12.0 },
        { "a longer recording", 30.0, 5.0, 30.0, 5.0, 25.0 },
        { "a shorter one", 8.0, 5.0, 8.0, 5.0, 8.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto closed = false;
        ExportPanel panel (*engine, c.defaultEnd, [&closed] { closed = true; });
        EXPECT_EQ (panel.startSlider.getValue(), c.start);
        EXPECT_EQ (panel.endSlider.getValue(), c.end);
        EXPECT_EQ (panel.endSlider.getMaximum(), c.defaultEnd);

        panel.startSlider.setValue (c.typedStart);
        panel.endSlider.setValue (c.typedEnd);
        chosen = juce::File(); // the dialog is cancelled: the panel only closes
        panel.offlineButton.triggerClick();
        runMessageLoop (20);
        EXPECT_TRUE (closed);
        EXPECT_EQ (chooserTitle, "Export Mix");
    }
}

TEST_F (ExportPanelTest, DrawsBothLooksReadably)
{
    engine->createTapeTracks (8);
    engine->setZeroOffset (10.0);

    for (const auto flat : { false, true })
    {
        SCOPED_TRACE (flat ? "flat" : "vintage");
        std::optional<FlatDefaultLook> flatLook;
        if (flat)
            flatLook.emplace();

        ExportPanel panel (*engine, 60.0, {});
        panel.setBounds (0, 0, ExportPanel::panelWidth, ExportPanel::panelHeight);
        const auto l = ExportPanel::layoutFor (ExportPanel::panelWidth);
        EXPECT_EQ (panel.startSlider.getBounds(), l.startSlider);
        EXPECT_EQ (panel.endSlider.getBounds(), l.endSlider);
        EXPECT_EQ (panel.offlineButton.getBounds(), l.offline);
        EXPECT_EQ (panel.stemsButton.getBounds(), l.stems);
        EXPECT_EQ (panel.bounceButton.getBounds(), l.bounce);
        EXPECT_EQ (panel.liveButton.getBounds(), l.live);
        EXPECT_EQ (panel.cancelButton.getBounds(), l.cancel);
        EXPECT_FALSE (panel.uploadButton.isVisible());
        EXPECT_EQ (panel.startSlider.getTextFromValue (0.0), "-00:10");

        const auto card = flat ? flatLook->look.cBg : juce::Colour (0xff2b2b2b);
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (image.getPixelAt (150, 52), card);
        EXPECT_GE (contrast (panel.startLabel.findColour (juce::Label::textColourId), card), 4.5);

        const auto sliderText = panel.startSlider.findColour (juce::Slider::textBoxTextColourId);
        const auto sliderBack = panel.startSlider.findColour (juce::Slider::backgroundColourId);
        EXPECT_GE (contrast (sliderText, sliderBack), 4.5);
        EXPECT_GE (contrast (sliderText, sliderBack.overlaidWith (panel.startSlider.findColour (
                                             juce::Slider::trackColourId))),
                   4.5);

        EXPECT_TRUE (
            Screenshots::save (image, flat ? "export-panel-flat" : "export-panel-vintage"));
    }
}

TEST_F (ExportPanelTest, MixdownOpensThePanelAndExportsAsWav)
{
    auto& e = makeEditor (2);
    prepareShortTracks (48000.0, 3.0);

    e.mixdownButtonClicked();
    auto* panel = dynamic_cast<ExportPanel*> (
        e.getMachinePanel().findChildWithID (BrevoxaAudioProcessorEditor::exportPanelId));
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (
        panel->getBounds().getCentre(),
        juce::Rectangle<int> (EditorLayout::designWidth, EditorLayout::designHeight).getCentre());
    EXPECT_EQ (panel->getWidth(), ExportPanel::panelWidth);

    panel->startSlider.setValue (0.0);
    panel->endSlider.setValue (1.0);
    chosen = root / "take1.mp3";
    click (panel->offlineButton);
    EXPECT_EQ (chooserStart, ExportPanel::defaultMixFile (engine->getLibraryFolder(),
                                                          engine->getCurrentReelName()));

    ASSERT_NE (waitForAlert ("Export Complete"), nullptr);
    answerAlert ("Export Complete", "OK");
    EXPECT_TRUE ((root / "take1.wav").existsAsFile());
    EXPECT_FALSE ((root / "take1.mp3").exists());
    EXPECT_EQ (e.getMachinePanel().findChildWithID (BrevoxaAudioProcessorEditor::exportPanelId),
               nullptr)
        << "the panel closed";

    // LIVE MIX into a folder that is not there says so at once.
    e.mixdownButtonClicked();
    panel = dynamic_cast<ExportPanel*> (
        e.getMachinePanel().findChildWithID (BrevoxaAudioProcessorEditor::exportPanelId));
    ASSERT_NE (panel, nullptr);
    chosen = root / "missing/live.wav";
    click (panel->liveButton);
    EXPECT_EQ (chooserTitle, "Live Bounce Output");
    ASSERT_NE (waitForAlert ("Live Bounce Failed"), nullptr);
    answerAlert ("Live Bounce Failed", "OK");
    EXPECT_FALSE (engine->isLiveBouncing());
}

// A cancelled export says so, and what its file holds. To a new name the
// partial stays and the notice's seconds are the file's; over a file the user
// chose to replace, that file stays byte for byte and no partial is left.
TEST_F (ExportPanelTest, ACancelledExportSaysWhatItsFileHolds)
{
    struct Case
    {
        const char* name;
        bool fileExists;
    };

    const Case cases[] = { { "to a new name", false }, { "over an existing file", true } };
    auto& e = makeEditor (2);
    prepareShortTracks (48000.0, 120.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = root / (juce::String ("cut-") + (c.fileExists ? "old" : "new") + ".wav");
        juce::MemoryBlock old;

        if (c.fileExists)
        {
            for (int i = 0; i < 5000; ++i)
                old.append ("the user's earlier mix ", 23);

            ASSERT_TRUE (file.replaceWithData (old.getData(), old.getSize()));
        }

        const auto text =
            cancelPartWay (e, &ExportPanel::offlineButton, file, OfflineExportThread::mixdownTitle);
        EXPECT_TRUE (text.contains (file.getFullPathName())) << text;
        runMessageLoop (100);
        EXPECT_EQ (findAlert ("Export Complete"), nullptr) << "no completion message";

        // Nothing of the render is left beside the file.
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles,
                                                                    ".tamberlo-render-*"),
                   0);

        if (c.fileExists)
        {
            juce::MemoryBlock now;
            ASSERT_TRUE (file.loadFileAsData (now));
            EXPECT_TRUE (now == old) << "the old file was replaced";
            EXPECT_TRUE (text.contains ("was not replaced")) << text;
            continue;
        }

        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr);
        const auto said = text.fromFirstOccurrenceOf ("the first ", false, false).getDoubleValue();
        EXPECT_LT (reader->lengthInSamples, 120 * 48000) << "cancelled before its end";
        EXPECT_NEAR ((double) reader->lengthInSamples / 48000.0, said, 0.05) << text;
    }
}

// A cancelled stem export keeps every stem the folder held, byte for byte,
// and its notice names those and the new stems that keep what was written.
TEST_F (ExportPanelTest, ACancelledStemExportSaysWhichStemsItKeptAndWhichAreNew)
{
    auto& e = makeEditor (2);
    prepareShortTracks (48000.0, 120.0);
    const auto folder = root / "stems";
    ASSERT_TRUE (folder.createDirectory());
    const auto held = folder.getChildFile (engine->stemFileName (0));
    ASSERT_TRUE (held.replaceWithText ("the user's earlier stem"));

    const auto text = cancelPartWay (e, &ExportPanel::stemsButton, folder, "Exporting Stems...");

    EXPECT_EQ (held.loadFileAsString(), "the user's earlier stem");
    EXPECT_TRUE (text.contains (
        "not replaced, they hold what they held before: " + engine->stemFileName (0) + "."))
        << text;
    EXPECT_TRUE (text.contains ("new stems hold the first")) << text;
    EXPECT_TRUE (text.contains (engine->stemFileName (1))) << text;
    EXPECT_TRUE (folder.getChildFile (engine->stemFileName (1)).existsAsFile());
}

// An export started while a reel save runs waits for the save: its render
// begins only once the save has ended, and then writes the file.
TEST_F (ExportPanelTest, AnExportStartedDuringASaveWaitsForItThenRenders)
{
    engine->createTapeTracks (2);
    prepareShortTracks (48000.0, 3.0);
    makeUnsavedReel ("Gated Save");
    SaveGate save (*engine);
    ASSERT_TRUE (save.startAndHold());

    juce::WaitableEvent begins;
    std::optional<juce::Result> completed;
    const auto file = root / "after-the-save.wav";
    auto* thread = new SignallingExport (*engine, file, 1.0, begins);
    thread->setCompletionCallback ([&completed] (const juce::File&, const juce::Result& r)
                                   { completed = r; });
    thread->launchThread();

    // Past the point where a render that did not wait would have begun.
    ASSERT_TRUE (thread->waits.wait (60000)) << "the export never waited for the save";
    EXPECT_FALSE (begins.wait (0)) << "the export rendered beside the save";
    EXPECT_FALSE (save.returned.load());

    save.open();
    ASSERT_TRUE (begins.wait (30000));

    for (int i = 0; i < 3000 && ! completed; ++i)
        runMessageLoop (20);

    ASSERT_TRUE (completed.has_value());
    EXPECT_TRUE (completed->wasOk()) << completed->getErrorMessage();
    EXPECT_TRUE (save.saved.load()) << "the save went on whole";
    EXPECT_TRUE (file.existsAsFile());
}

// A render that wrote every sample is a finished export, even when Cancel is
// pressed after its last block, before its window closed.
TEST_F (ExportPanelTest, ACancelAfterTheLastBlockFindsAFinishedExport)
{
    engine->createTapeTracks (2);
    prepareShortTracks (48000.0, 10.0);
    const auto file = root / "whole.wav";
    juce::WaitableEvent ended;
    std::optional<juce::Result> completed;
    std::optional<double> keptSeconds;

    auto* thread = new CancelledAfterItsEnd (*engine, file, 2.0, ended);
    thread->setCompletionCallback ([&completed] (const juce::File&, const juce::Result& r)
                                   { completed = r; });
    thread->setCancelCallback ([&keptSeconds] (const juce::File&, const RenderTally&, double kept)
                               { keptSeconds = kept; });
    thread->launchThread();
    ASSERT_TRUE (ended.wait (60000));

    auto* progress = findProgressWindow (OfflineExportThread::mixdownTitle);
    ASSERT_NE (progress, nullptr);

    // The window says what it writes (its status reaches it by its timer).
    const auto says = [progress, &file]
    { return TextRuns (*progress).spells ("Writing " + file.getFullPathName() + "..."); };

    for (int i = 0; i < 250 && ! says(); ++i)
        runMessageLoop (20);

    EXPECT_TRUE (says());
    auto* cancel = findButton (*progress, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    for (int i = 0; i < 1500 && ! completed && ! keptSeconds; ++i)
        runMessageLoop (20);

    ASSERT_TRUE (completed.has_value())
        << "told as cancelled, holding " << keptSeconds.value_or (-1);
    EXPECT_TRUE (completed->wasOk()) << completed->getErrorMessage();
    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 2 * 48000);
}

// A cancel while the disk stalls (longer than the framework's 10 s before it
// kills a thread that has not stopped) stops the render at once: live
// processing resumes during the stall, the render comes back once the stall
// ends, its thread is never killed, and the file holds what the notice says.
TEST_F (ExportPanelTest, ACancelDuringAStalledDiskStopsTheRenderWithoutKillingIt)
{
    constexpr int stallMs = 13000;
    engine->createTapeTracks (2);
    prepareShortTracks (48000.0, 60.0);
    auto* format = new StallingFormat (*engine, stallMs);
    engine->getAudioFormatManager().registerFormat (format, false);
    const auto file = root / "stalled.stall";
    std::atomic<bool> returned{ false };
    std::optional<double> keptSeconds;
    std::optional<juce::Result> completed;

    auto* thread = new WatchedExport (*engine, file, 60.0, returned);
    thread->setCompletionCallback ([&completed] (const juce::File&, const juce::Result& r)
                                   { completed = r; });
    thread->setCancelCallback ([&keptSeconds] (const juce::File&, const RenderTally&, double kept)
                               { keptSeconds = kept; });
    thread->launchThread();
    ASSERT_TRUE (format->stallBegins.wait (60000));
    runMessageLoop (300);

    auto* progress = findProgressWindow (OfflineExportThread::mixdownTitle);
    ASSERT_NE (progress, nullptr);
    auto* cancel = findButton (*progress, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();

    for (int i = 0; i < 3000 && ! keptSeconds && ! completed; ++i)
        runMessageLoop (20);

    EXPECT_TRUE (returned) << "the render's thread was killed";
    EXPECT_TRUE (format->processingAtStallEnd) << "the machine stayed silent through the stall";
    EXPECT_FALSE (engine->isSuspended());
    EXPECT_FALSE (completed.has_value()) << "a cut-short file told as finished";
    ASSERT_TRUE (keptSeconds.has_value());

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (file), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 0);
    EXPECT_LT (reader->lengthInSamples, 60 * 48000);
    EXPECT_NEAR ((double) reader->lengthInSamples / 48000.0, *keptSeconds, 1.0 / 48000.0);
}

// LIVE MIX offers the first free name, so no overwrite question comes at once;
// OFFLINE EXPORT keeps offering the mixdown's own name.
TEST_F (ExportPanelTest, LiveMixOffersTheFirstFreeName)
{
    auto& e = makeEditor (2);
    const auto mixdown =
        ExportPanel::defaultMixFile (engine->getLibraryFolder(), engine->getCurrentReelName());
    const auto copy = mixdown.getSiblingFile (mixdown.getFileNameWithoutExtension() + " Copy.wav");
    const auto copy2 =
        mixdown.getSiblingFile (mixdown.getFileNameWithoutExtension() + " Copy 2.wav");

    struct Case
    {
        const char* name;
        std::vector<juce::File> existing;
        juce::File offered;
    };

    const Case cases[] = {
        { "no mixdown yet", {}, mixdown },
        { "a mixdown", { mixdown }, copy },
        { "a mixdown and its copy", { mixdown, copy }, copy2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (const auto& f : c.existing)
            ASSERT_TRUE (f.getParentDirectory().createDirectory() && f.replaceWithText ("a take"));

        auto* panel = openExportPanel (e);
        ASSERT_NE (panel, nullptr);
        chosen = juce::File();
        click (panel->liveButton);
        EXPECT_EQ (chooserStart, c.offered);
        runMessageLoop (50);
    }

    auto* panel = openExportPanel (e);
    ASSERT_NE (panel, nullptr);
    chosen = juce::File();
    click (panel->offlineButton);
    EXPECT_EQ (chooserStart, mixdown);
}

TEST_F (ExportPanelTest, BounceToTapePrintsTheMixAndCloses)
{
    engine->createTapeTracks (2);
    prepareShortTracks (48000.0, 3.0);
    auto closed = false;
    ExportPanel panel (*engine, 3.0, [&closed] { closed = true; });
    panel.startSlider.setValue (0.0);
    panel.endSlider.setValue (1.0);

    panel.startBounceToTape (0, 0);
    runMessageLoop (20);
    EXPECT_FALSE (closed) << "a cancelled dialog prints nothing";

    panel.startBounceToTape (1, 2); // "Track 2 (Mono Mixdown)"
    ASSERT_NE (waitForAlert ("Bounce Complete"), nullptr);
    EXPECT_TRUE (findAlert ("Bounce Complete")
                     ->getProperties()["bodyText"]
                     .toString()
                     .contains ("Track 2!"));
    answerAlert ("Bounce Complete", "OK");
    EXPECT_TRUE (closed);
}

// A bounce prints its mix onto the tracks on its own thread, under a window
// of its own: the window's Cancel and a quit's stop reach the print wherever
// it is, at once. Before the print's last look at the stop the tracks stay as
// they were, sample for sample; past it the print lands whole. Either way the
// panel closes and the words say which: the Cancel's in a notice, a quit's
// stop's to the quit.
TEST_F (ExportPanelTest, AStopDuringABouncesPrintSaysWhetherItLanded)
{
    using Stage = TapePrinter::Stage;

    struct Case
    {
        const char* name;
        Stage stage;
        bool cancel; // else a quit's stop
        bool landsWhole;
    };

    const Case cases[] = {
        { "Cancel as it reads the mix", Stage::read, true, false },
        { "Cancel as the print lands", Stage::land, true, true },
        { "a quit's stop as it records", Stage::record, false, false },
        { "a quit's stop as the print lands", Stage::land, false, true },
    };

    engine->createTapeTracks (2);
    constexpr double seconds = 60.0;
    prepareShortTracks (48000.0, seconds + 5.0);

    for (int t = 0; t < 2; ++t)
    {
        auto& tape = engine->getTapeTrack (t)->getTapeBuffer();
        for (int i = 0; i < tape.getNumSamples(); ++i)
            tape.setSample (0, i, 0.2f * (float) std::sin (0.003 * (t + 1) * i));
    }

    const auto& target = engine->getTapeTrack (1)->getTapeBuffer();
    const auto tapeBytes = sizeof (float) * (size_t) target.getNumSamples();
    const juce::MemoryBlock before (target.getReadPointer (0), tapeBytes);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto closed = false;
        ExportPanel panel (*engine, seconds, [&closed] { closed = true; });
        panel.startSlider.setValue (0.0);
        panel.endSlider.setValue (seconds);

        auto* e = engine.get();
        StageGate gate (
            c.stage,
            [e] { return juce::Thread::currentThreadShouldExit() || e->rendersAreStopping(); });
        panel.startBounceToTape (1, 2); // "Track 2 (Mono Mixdown)"
        ASSERT_TRUE (gate.reached.wait (120000)) << "the print never reached the stage";

        auto* progress = findProgressWindow (OfflineExportThread::bounceTitle);
        ASSERT_NE (progress, nullptr) << "the bounce's window has a title of its own";
        const auto stopAt = juce::Time::getMillisecondCounterHiRes();

        if (c.cancel)
        {
            auto* cancel = findButton (*progress, "Cancel");
            ASSERT_NE (cancel, nullptr);
            cancel->triggerClick();
        }
        else
        {
            engine->stopRenders();
        }

        for (int i = 0; i < 3000 && ! closed; ++i)
            runMessageLoop (20);

        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - stopAt, 5000.0);
        EXPECT_TRUE (closed) << "the panel stayed open";
        EXPECT_FALSE (engine->isRenderRunning());
        EXPECT_EQ (findAlert ("Bounce Failed"), nullptr);
        const auto reports = engine->takeStopReports();
        const auto text = [] (const char* title)
        {
            auto* alert = findAlert (title);
            return alert != nullptr ? alert->getProperties()["bodyText"].toString()
                                    : juce::String();
        };

        if (c.cancel && c.landsWhole)
        {
            EXPECT_TRUE (text ("Bounce Complete").contains ("Track 2!"))
                << text ("Bounce Complete");
            EXPECT_EQ (findAlert ("Bounce Cancelled"), nullptr) << "told as not printed";
        }
        else if (c.cancel)
        {
            EXPECT_EQ (text ("Bounce Cancelled"),
                       "The bounce was cancelled: nothing was printed. Track 2 is as it was.");
            EXPECT_EQ (findAlert ("Bounce Complete"), nullptr);
        }
        else
        {
            EXPECT_EQ (findAlert ("Bounce Complete"), nullptr) << "a notice in the quit's way";
            EXPECT_EQ (findAlert ("Bounce Cancelled"), nullptr) << "a notice in the quit's way";
            EXPECT_EQ (reports,
                       juce::StringArray (
                           c.landsWhole
                               ? "The bounce was printed whole to Track 2: the stop came as it "
                                 "landed."
                               : "The bounce was stopped: nothing was printed. Track 2 is as it "
                                 "was."));
        }

        for (const auto* title : { "Bounce Complete", "Bounce Cancelled" })
            if (findAlert (title) != nullptr)
                answerAlert (title, "OK");

        const juce::MemoryBlock after (target.getReadPointer (0), tapeBytes);
        EXPECT_EQ (after == before, ! c.landsWhole) << "the track changed, or the print is lost";

        // The next case starts from the same tape.
        std::memcpy (engine->getTapeTrack (1)->getTapeBuffer().getWritePointer (0),
                     before.getData(), tapeBytes);
    }
}

TEST_F (ExportPanelTest, BounceToTapePutsTheOthersMixOnTwoTracksAtTheBusLevel)
{
    constexpr double rate = 48000.0, toneHz = 449.0;
    constexpr float masterVolume = 0.5f;
    prepareShortTracks (rate, 4.0);

    for (const auto* id : { "NOISE", "WOW", "FLUTTER", "AGE", "DIGITAL_FINGER" })
        setParameter (*engine, id, 0.0f);

    setParameter (*engine, "DISABLE_NOISE", 1.0f);
    setParameter (*engine, "DISABLE_SFX", 1.0f);
    setParameter (*engine, "MASTER_VOL", masterVolume);
    engine->seedRandomGenerators (7);

    // Track 1 carries the tone, tape monitored; tracks 2 and 3 the bounce's targets.
    setParameter (*engine, "MON_1", 1.0f);
    auto& source = engine->getTapeTrack (0)->getTapeBuffer();
    const auto tone = ImportFiles::sine (toneHz, rate, 0.1f);

    for (int i = 0; i < source.getNumSamples(); ++i)
        source.setSample (0, i, tone (0, i));

    engine->getTapeTrack (0)->setRecordedExtent (source.getNumSamples());

    // The bus as the mixdown renders it, fixed gain and master volume included.
    const auto reference = folders.appData.getChildFile ("bus.wav");
    ASSERT_TRUE (engine->renderOfflineMixdown (reference, 0.0, 3.0, {}, { 1, 2 }, true).wasOk());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (reference));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> bus (2, (int) reader->lengthInSamples);
    reader->read (&bus, 0, bus.getNumSamples(), 0, true, true);
    reader.reset();
    const auto lastSecond = bus.getNumSamples() - (int) rate;
    const double busLevel[] = {
        ImportFiles::amplitudeAt (bus.getReadPointer (0, lastSecond), (int) rate, toneHz, rate),
        ImportFiles::amplitudeAt (bus.getReadPointer (1, lastSecond), (int) rate, toneHz, rate)
    };
    ASSERT_GT (busLevel[0], 0.005);

    auto closed = false;
    ExportPanel panel (*engine, 3.0, [&closed] { closed = true; });
    panel.startSlider.setValue (0.0);
    panel.endSlider.setValue (3.0);
    panel.startBounceToTape (1, 3); // "Tracks 2 & 3 (Stereo Split)"
    ASSERT_NE (waitForAlert ("Bounce Complete"), nullptr);
    EXPECT_TRUE (findAlert ("Bounce Complete")
                     ->getProperties()["bodyText"]
                     .toString()
                     .contains ("Track 2 & 3!"));
    answerAlert ("Bounce Complete", "OK");
    EXPECT_TRUE (closed);

    // Each side of the bus on its track, at the level before the fixed gain
    // and the master volume, over a stretch well inside the print.
    const auto fixedGainAndVolume = 0.35 * masterVolume;

    for (int side = 0; side < 2; ++side)
    {
        SCOPED_TRACE (side == 0 ? "track 2, left" : "track 3, right");
        const auto& printed = engine->getTapeTrack (1 + side)->getTapeBuffer();
        const auto level = ImportFiles::amplitudeAt (printed.getReadPointer (0, (int) rate),
                                                     (int) rate, toneHz, rate);
        EXPECT_NEAR (level, busLevel[side] / fixedGainAndVolume,
                     0.02 * busLevel[side] / fixedGainAndVolume);
    }

    EXPECT_LT (ImportFiles::amplitudeAt (
                   engine->getTapeTrack (3)->getTapeBuffer().getReadPointer (0, (int) rate),
                   (int) rate, toneHz, rate),
               1.0e-4)
        << "the track beyond the pair is left alone";
}

// A quit while an export renders: the engine, going, stops the export's render
// and waits for it, so the export's thread never meets a gone engine (the
// sanitizers would see it); the export's window then closes on its own, its
// render failed, and the mixdown it would have replaced stays as it was.
TEST_F (ExportPanelTest, AnEngineThatGoesStopsARunningExportFirst)
{
    engine->createTapeTracks (2);
    prepareShortTracks (48000.0, 30.0);
    const auto file = root / "long.wav";
    ASSERT_TRUE (file.replaceWithText ("an earlier mix"));
    juce::WaitableEvent begins;
    std::optional<juce::Result> completed;

    auto* thread = new SignallingExport (*engine, file, 30.0, begins);
    thread->setCompletionCallback ([&completed] (const juce::File&, const juce::Result& r)
                                   { completed = r; });
    thread->launchThread();
    ASSERT_TRUE (begins.wait (60000));
    destroyEngine();

    for (int i = 0; i < 500 && ! completed; ++i)
        runMessageLoop (20);

    ASSERT_TRUE (completed.has_value());
    EXPECT_TRUE (completed->failed());
    EXPECT_TRUE (completed->getErrorMessage().contains (file.getFullPathName()))
        << completed->getErrorMessage();
    EXPECT_EQ (file.loadFileAsString(), "an earlier mix");
}
