#include "support/EngineFixture.h"

#include <thread>

namespace
{
class EngineReelSlots : public EngineFixture
{
};

TEST_F (EngineReelSlots, ASlotWrittenByTheEngineReadsBack)
{
    engine->createTapeTracks (3);
    prepare();
    engine->setCurrentReelName ("Take (Recovered)"); // the folder is "Take"
    auto* d = engine->getTapeTrack (1)->getTapeBuffer().getWritePointer (0);
    for (int i = 0; i < 1000; ++i)
        d[i] = 0.25f;
    engine->getTapeTrack (1)->setRecordedExtent (1000);

    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, false).wasOk());
    EXPECT_TRUE (folders.library.getChildFile ("Take/State_2/track_3.wav").existsAsFile());

    engine->createTapeTracks (1);
    ReelFiles::ReadResults results;
    const auto r = engine->readReelSlot ("Take", 2, results);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();
    ASSERT_EQ (engine->getNumTapeTracks(), 3);
    EXPECT_NEAR (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 999), 0.25f, 1.0e-4f);
    EXPECT_FALSE (engine->isSuspended());
}

TEST_F (EngineReelSlots, ALoadThatFailsHalfWayKeepsTheReelFromBeingSaved)
{
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Take");
    for (int t = 0; t < 2; ++t)
    {
        engine->getTapeTrack (t)->getTapeBuffer().getWritePointer (0)[10] = 0.5f;
        engine->getTapeTrack (t)->setRecordedExtent (100000);
    }
    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, false).wasOk());
    const auto file = folders.library.getChildFile ("Take/State_2/track_2.wav");
    const auto size = file.getSize();

    // The file shrinks under the load, after its header was checked.
    struct Cut : juce::ValueTree::Listener
    {
        void valueTreeRedirected (juce::ValueTree&) override
        {
            juce::FileOutputStream out (file);
            if (out.setPosition (1000))
                out.truncate();
        }
        juce::File file;
    } cut;
    cut.file = file;

    struct Recorder : EngineNotices
    {
        void showNotice (const juce::String& title, const juce::String& text) override
        {
            titles.add (title);
            texts.add (text);
        }
        juce::StringArray titles, texts;
    } notices;
    engine->setNotices (&notices);

    engine->parameters.state.addListener (&cut);
    ReelFiles::ReadResults results;
    const auto r = engine->readReelSlot ("Take", 2, results);
    engine->parameters.state.removeListener (&cut);
    ASSERT_TRUE (r.wasOk()) << r.getErrorMessage();

    EXPECT_TRUE (engine->isReadOnlyReel());
    EXPECT_FALSE (engine->isSuspended());
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 10), 0.5f);
    EXPECT_EQ (engine->getTapeTrack (1)->getRecordedExtent(), 0);

    for (int i = 0; i < 200 && notices.titles.isEmpty(); ++i)
        runMessageLoop (10);
    ASSERT_EQ (notices.titles.size(), 1);
    EXPECT_TRUE (notices.texts[0].contains ("track_2.wav")) << notices.texts[0];
    engine->setNotices (nullptr);
    EXPECT_LT (file.getSize(), size);
}

TEST_F (EngineReelSlots, ADamagedAutomationCurveIsNamedAndTheOtherLanesLoad)
{
    engine->createTapeTracks (8);
    prepare();
    engine->setCurrentReelName ("Take");

    for (int lane : { 2, 5 })
    {
        engine->setAutomationMode (lane, 1);
        std::fill (engine->getAutomationCurve (lane), engine->getAutomationCurve (lane) + 100,
                   0.5f);
    }

    ASSERT_TRUE (engine->writeReelSlot (2, nullptr, true).wasOk());
    const auto file = folders.library.getChildFile ("Take/State_2/automation.xml");
    const auto written = file.loadFileAsString();
    const auto data = written.indexOf (written.indexOf ("id=\"5\""), "data=\"") + 6;
    ASSERT_GT (data, 6);
    ASSERT_TRUE (file.replaceWithText (written.replaceSection (data, 3, "no curve")));

    ReelFiles::ReadResults results;
    ASSERT_TRUE (engine->readReelSlot ("Take", 2, results).wasOk());
    ASSERT_EQ (results.problems.size(), 1);
    EXPECT_TRUE (results.problems[0].contains ("lane 5")) << results.problems[0];
    EXPECT_TRUE (engine->isReadOnlyReel());

    EXPECT_EQ (engine->getAutomationMode (2), 1);
    EXPECT_EQ (engine->getAutomationCurve (2)[99], 0.5f);
    EXPECT_EQ (engine->getAutomationMode (5), 1);
    EXPECT_EQ (engine->getAutomationCurve (5)[99], 0.0f);

    // A file nobody could parse costs the automation, not the reel: the lanes
    // follow the faders, as for a reel without automation.
    ASSERT_TRUE (file.replaceWithText ("<AUTOMATION>" + juce::String::repeatedString ("<TRACK>", 40000)));
    engine->setReadOnlyReel (false);
    ASSERT_TRUE (engine->readReelSlot ("Take", 2, results).wasOk());
    ASSERT_EQ (results.problems.size(), 1);
    EXPECT_TRUE (results.problems[0].contains ("automation.xml")) << results.problems[0];
    EXPECT_EQ (engine->getAutomationMode (2), 0);
    EXPECT_EQ (engine->getNumTapeTracks(), 8);
}

TEST_F (EngineReelSlots, ABackgroundSaveNeverCopiesABufferBeingReplaced)
{
    // Each preparation at a new rate gives every track a new buffer while a
    // background copy keeps writing; the save lock keeps them apart (ASan
    // reports any read of a freed buffer).
    auto* length = engine->parameters.getParameter ("TAPE_LENGTH");
    length->setValueNotifyingHost (length->convertTo0to1 (0.0f)); // 5 minutes
    engine->createTapeTracks (2);
    prepare();
    engine->setCurrentReelName ("Busy");

    std::atomic<bool> done{ false };
    std::atomic<int> writes{ 0 }, failedWrites{ 0 };
    std::thread saver (
        [&]
        {
            while (! done.load())
            {
                {
                    // A minute of recorded tape on every track, so each copy takes a while.
                    const auto sl = engine->getTape().holdSaveLock();

                    for (int t = 0; t < engine->getNumTapeTracks(); ++t)
                    {
                        engine->getTapeTrack (t)->setDirty (true);
                        engine->getTapeTrack (t)->setRecordedExtent (2700000);
                    }
                }

                if (! engine->writeReelSlot (-1, nullptr, false).wasOk())
                    ++failedWrites;
                ++writes;
            }
        });

    for (int i = 0; i < 8 || writes.load() < 3; ++i)
        prepare ({ i % 2 == 0 ? 44100.0 : 48000.0, 256, 2, 2 });

    done.store (true);
    saver.join();
    EXPECT_GE (writes.load(), 3);
    EXPECT_EQ (failedWrites.load(), 0);
}
} // namespace

TEST_F (EngineReelSlots, ASavingThreadReadsTheReelNameWhole)
{
    // The message thread renames the reel while a saving thread reads the
    // name: every read is one of the names, never a torn or freed text.
    const juce::String first ("A reel whose name is long enough to live on the heap, first");
    const juce::String second ("A reel whose name is long enough to live on the heap, second");
    std::atomic<bool> done{ false };

    std::thread saver (
        [&]
        {
            while (! done.load())
            {
                const auto name = engine->getCurrentReelName();
                EXPECT_TRUE (name == first || name == second || name == "Untitled") << name;
            }
        });

    for (int i = 0; i < 20000; ++i)
        engine->setCurrentReelName (i % 2 == 0 ? first : second);

    done = true;
    saver.join();
    EXPECT_EQ (engine->getCurrentReelName(), second);
}
