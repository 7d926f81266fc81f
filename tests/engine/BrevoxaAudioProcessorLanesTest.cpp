#include "support/EngineFixture.h"

#include <thread>
#include <vector>

namespace
{
const char* const stripFamilies[] = { "VOL_",         "PAN_",         "TRIM_",   "EQ_HIGH_",
                                      "EQ_MID_FREQ_", "EQ_MID_GAIN_", "EQ_LOW_", "AUX1_",
                                      "AUX2_",        "MUTE_",        "SOLO_",   "PHASE_",
                                      "MON_",         "EQ_PRE_" };

/** What a swap carries from one track to the other. */
struct Moved
{
    std::vector<float> audio;
    int extent = 0;
    double positionSeconds = 0.0;
    int input = 0, output = 0, pre = 0, mode = 0, group = 0;
    std::vector<float> curve, strip;
    bool named = false;
    juce::String name;
};

/** What a swap leaves in its place. */
struct Kept
{
    double rate = 0.0;
    bool armed = false, touched = false;
    float defect = 0.0f;
};
} // namespace

class BrevoxaAudioProcessorLanes : public EngineFixture
{
protected:
    /** Tracks of `seconds` at 44.1 kHz, then the device's preparation (which keeps
        that length and gives the lanes their points). */
    void prepareReel (int count, double seconds)
    {
        engine->createTapeTracks (count);
        for (int t = 0; t < count; ++t)
            engine->getTapeTrack (t)->prepare (44100.0, seconds);
        prepare ({ 44100.0, 256, 2, 2 });
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = engine->parameters.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    Moved moved (int t)
    {
        Moved m;
        auto* track = engine->getTapeTrack (t);
        const auto& tape = track->getTapeBuffer();
        m.audio.assign (tape.getReadPointer (0), tape.getReadPointer (0) + tape.getNumSamples());
        m.extent = track->getRecordedExtent();
        m.positionSeconds = track->getPositionSeconds();
        m.input = engine->getConsole().inputSource[(size_t) t];
        m.output = engine->getConsole().outputMap[(size_t) t];
        m.pre = engine->getConsole().preMap[(size_t) t];
        m.mode = engine->getAutomationMode (t);
        m.group = engine->getLanes().laneGroup[(size_t) t];
        const auto* curve = engine->getAutomationCurve (t);
        m.curve.assign (curve, curve + engine->getAutomationLaneLength());
        for (auto* family : stripFamilies)
            m.strip.push_back (parameter (family + juce::String (t + 1)).getValue());
        m.named = engine->hasTrackName (t + 1);
        m.name = engine->getTrackName (t + 1);
        return m;
    }

    Kept kept (int t)
    {
        auto* track = engine->getTapeTrack (t);
        return { track->getSampleRate(), track->isArmed(),
                 engine->getLanes().laneTouched[(size_t) t].load(),
                 track->getChannel().getDefectCell (40).get (2) };
    }

    static void expectSame (const Moved& x, const Moved& y, int trackNumber)
    {
        SCOPED_TRACE ("moved item of track " + std::to_string (trackNumber));
        EXPECT_TRUE (x.audio == y.audio);
        EXPECT_EQ (x.extent, y.extent);
        EXPECT_DOUBLE_EQ (x.positionSeconds, y.positionSeconds);
        EXPECT_EQ (x.input, y.input);
        EXPECT_EQ (x.output, y.output);
        EXPECT_EQ (x.pre, y.pre);
        EXPECT_EQ (x.mode, y.mode);
        EXPECT_EQ (x.group, y.group);
        EXPECT_TRUE (x.curve == y.curve);
        EXPECT_EQ (x.strip, y.strip);
        EXPECT_EQ (x.named, y.named);
        if (x.named)
        {
            EXPECT_EQ (x.name, y.name);
        }
    }

    static void expectSame (const Kept& x, const Kept& y, int trackNumber)
    {
        SCOPED_TRACE ("kept item of track " + std::to_string (trackNumber));
        EXPECT_EQ (x.rate, y.rate);
        EXPECT_EQ (x.armed, y.armed);
        EXPECT_EQ (x.touched, y.touched);
        EXPECT_EQ (x.defect, y.defect);
    }

    /** Gives track t distinct audio, routing, lanes, strip values and name. */
    void dressTrack (int t, float seed, bool named)
    {
        auto* track = engine->getTapeTrack (t);
        auto& tape = track->getTapeBuffer();
        for (int i = 0; i < tape.getNumSamples(); i += 97)
            tape.setSample (0, i, seed + (float) i * 1.0e-7f);
        track->setRecordedExtent ((int) (seed * 100000.0f));
        track->setPositionSeconds (seed * 10.0);
        track->setArmed (seed > 0.5f);
        track->setDirty (false);

        engine->getConsole().inputSource[(size_t) t] = (int) (seed * 100.0f);
        engine->getConsole().outputMap[(size_t) t] = 1 << (int) (seed * 10.0f);
        engine->getConsole().preMap[(size_t) t] = (int) (seed * 10.0f);
        engine->setAutomationMode (t, 1 + (int) (seed * 3.0f));
        engine->getLanes().laneGroup[(size_t) t] = (int) (seed * 12.0f);
        engine->getLanes().laneTouched[(size_t) t] = seed > 0.5f;

        auto* curve = engine->getAutomationCurve (t);
        for (int i = 0; i < engine->getAutomationLaneLength(); i += 1000)
            curve[i] = seed * (float) (i % 7) / 7.0f;

        int k = 0;
        for (auto* family : stripFamilies)
            parameter (family + juce::String (t + 1))
                .setValueNotifyingHost (std::fmod (seed + 0.07f * (float) k++, 1.0f));

        if (named)
            engine->setTrackName (t + 1, "Take " + juce::String (seed));
    }
};

//==============================================================================
TEST_F (BrevoxaAudioProcessorLanes, GroupsStartFreeLinkingMuteAndSolo)
{
    EXPECT_EQ (engine->getGroupName (0), "None");

    for (int g = 1; g <= 12; ++g)
    {
        SCOPED_TRACE (g);
        EXPECT_EQ (engine->getGroupName (g), "Group " + juce::String (g));
        EXPECT_FALSE (engine->isGroupEnabled (g));
        EXPECT_TRUE (engine->getLanes().groupLinkMuteSolo[(size_t) g].load());
        EXPECT_FALSE (engine->getLanes().groupLinkPan[(size_t) g].load());
        EXPECT_FALSE (engine->getLanes().groupLinkEqTrim[(size_t) g].load());
    }

    for (int lane = 0; lane < 26; ++lane)
    {
        EXPECT_EQ (engine->getLanes().laneGroup[(size_t) lane].load(), 0);
        EXPECT_EQ (engine->getAutomationMode (lane), 0);
        EXPECT_EQ (engine->getLanes().pendingFaderValue[(size_t) lane].load(), -1.0f);
    }
}

TEST_F (BrevoxaAudioProcessorLanes, CreateGroupTakesTheLowestFreeNumber)
{
    EXPECT_EQ (engine->createGroup ({}), 1);
    EXPECT_EQ (engine->getGroupName (1), "Group 1");

    for (int g = 2; g <= 12; ++g)
        EXPECT_EQ (engine->createGroup ("Drums " + juce::String (g)), g);

    EXPECT_EQ (engine->createGroup ("Thirteen"), -1);
    EXPECT_EQ (engine->getGroupName (12), "Drums 12");

    // A freed group keeps its name and links until it is taken again.
    engine->getLanes().groupLinkPan[5] = true;
    engine->getLanes().groupEnabled[5] = false;
    EXPECT_FALSE (engine->isGroupEnabled (5));
    EXPECT_EQ (engine->createGroup ({}), 5);
    EXPECT_EQ (engine->getGroupName (5), "Drums 5");
    EXPECT_TRUE (engine->getLanes().groupLinkPan[5].load());
    EXPECT_TRUE (engine->getLanes().groupLinkMuteSolo[5].load());
}

TEST_F (BrevoxaAudioProcessorLanes, OutOfRangeNumbersChangeNothing)
{
    engine->setAutomationMode (26, 1);
    engine->setAutomationMode (-1, 1);
    engine->setGroupName (0, "x");
    engine->setGroupName (13, "x");
    engine->resetFaderAutomation (26);

    EXPECT_EQ (engine->getGroupName (0), "None");
    EXPECT_EQ (engine->getGroupName (13), "");
    EXPECT_FALSE (engine->isGroupEnabled (0));
    EXPECT_FALSE (engine->isGroupEnabled (13));
    for (int lane = 0; lane < 26; ++lane)
        EXPECT_EQ (engine->getAutomationMode (lane), 0);
    EXPECT_EQ (engine->getAutomationCurve (26), nullptr);
}

TEST_F (BrevoxaAudioProcessorLanes, LanesGetTheirPointsFromTheFadersOnce)
{
    EXPECT_EQ (engine->getAutomationLaneLength(), 0);
    EXPECT_EQ (engine->getAutomationCurve (0), nullptr);

    parameter ("VOL_2").setValueNotifyingHost (0.3f);
    prepareReel (8, 2.0);
    ASSERT_EQ (engine->getAutomationLaneLength(), 360000);

    const auto vol2 = parameter ("VOL_2").getValue();
    EXPECT_EQ (engine->getAutomationCurve (1)[0], vol2);
    EXPECT_EQ (engine->getAutomationCurve (1)[359999], vol2);
    EXPECT_EQ (engine->getAutomationCurve (25)[1234], parameter ("AUX2_RETURN").getValue());

    // A later preparation leaves the lanes alone.
    engine->getAutomationCurve (1)[10] = 0.9f;
    prepare ({ 44100.0, 512, 2, 2 });
    EXPECT_EQ (engine->getAutomationCurve (1)[10], 0.9f);
}

TEST_F (BrevoxaAudioProcessorLanes, ResetsClearWhatTheySay)
{
    prepareReel (4, 2.0);

    const auto scribble = [this]
    {
        for (int lane = 0; lane < 26; ++lane)
        {
            std::fill (engine->getAutomationCurve (lane),
                       engine->getAutomationCurve (lane) + 360000, 0.77f);
            engine->setAutomationMode (lane, 2);
            engine->getLanes().laneTouched[(size_t) lane] = true;
        }
    };

    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&)> reset;
        std::vector<int> refilled; // lanes that now hold their fader's value
        std::vector<int> cleared;  // lanes at 0, off, untouched
        std::vector<int> untouched;
        bool modesStay;
    };

    const Case cases[] = {
        { "one fader's lane, mode and touch kept",
          [] (auto& e) { e.resetFaderAutomation (24); },
          { 24 },
          {},
          { 0, 23, 25 },
          true },
        { "a track fader's lane",
          [] (auto& e) { e.resetFaderAutomation (0); },
          { 0 },
          {},
          { 1, 24 },
          true },
        { "every lane",
          [] (auto& e) { e.resetAutomation(); },
          {},
          { 0, 3, 10, 24, 25 },
          {},
          false },
        { "a reel without automation: its tracks and the returns",
          [] (auto& e) { e.resetAutomationToFaders(); },
          { 0, 3, 24, 25 },
          {},
          { 4, 10, 23 },
          false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        parameter ("AUX1_RETURN").setValueNotifyingHost (0.42f);
        parameter ("VOL_1").setValueNotifyingHost (0.61f);
        scribble();
        c.reset (*engine);

        for (auto lane : c.refilled)
        {
            const auto id = lane == 24   ? juce::String ("AUX1_RETURN")
                            : lane == 25 ? juce::String ("AUX2_RETURN")
                                         : "VOL_" + juce::String (lane + 1);
            const auto value = parameter (id).getValue();
            const auto* curve = engine->getAutomationCurve (lane);
            EXPECT_TRUE (
                std::all_of (curve, curve + 360000, [value] (float p) { return p == value; }))
                << lane;
            EXPECT_EQ (engine->getAutomationMode (lane), c.modesStay ? 2 : 0) << lane;
            EXPECT_EQ (engine->getLanes().laneTouched[(size_t) lane].load(), c.modesStay) << lane;
            EXPECT_FALSE (engine->isLaneLatched (lane));
        }

        for (auto lane : c.cleared)
        {
            const auto* curve = engine->getAutomationCurve (lane);
            EXPECT_TRUE (std::all_of (curve, curve + 360000, [] (float p) { return p == 0.0f; }))
                << lane;
            EXPECT_EQ (engine->getAutomationMode (lane), 0) << lane;
            EXPECT_FALSE (engine->getLanes().laneTouched[(size_t) lane].load()) << lane;
        }

        for (auto lane : c.untouched)
        {
            EXPECT_EQ (engine->getAutomationCurve (lane)[359999], 0.77f) << lane;
            EXPECT_EQ (engine->getAutomationMode (lane), 2) << lane;
        }
    }
}

TEST_F (BrevoxaAudioProcessorLanes, StoppingTurnsWritingLanesToLatch)
{
    prepareReel (8, 2.0);
    engine->setAutomationMode (0, 4);
    engine->setAutomationMode (1, 2);
    engine->setAutomationMode (12, 4); // no such track on this reel
    engine->setAutomationMode (25, 4);

    engine->setTransportState (BrevoxaAudioProcessor::playing);
    engine->setTransportState (BrevoxaAudioProcessor::stopped);

    EXPECT_EQ (engine->getAutomationMode (0), 3);
    EXPECT_EQ (engine->getAutomationMode (1), 2);
    EXPECT_EQ (engine->getAutomationMode (12), 4);
    EXPECT_EQ (engine->getAutomationMode (25), 3);
}

//==============================================================================
TEST_F (BrevoxaAudioProcessorLanes, SwapMovesEveryTrackItemAndSwapsBack)
{
    prepareReel (8, 10.0);
    // The third track at another rate: the buffers keep their tape time.
    engine->getTapeTrack (2)->prepare (48000.0, 10.0);
    engine->getTapeTrack (0)->getChannel().applyDefectStroke (40, 2, 2, TapeChannel::dropout, 0.5f);

    dressTrack (0, 0.3f, true);
    dressTrack (1, 0.5f, true);
    dressTrack (2, 0.7f, false);

    for (const auto target : { 0, 2, 1, -1 })
    {
        auto insert = std::make_shared<BrevoxaAudioProcessor::InsertPlugin>();
        insert->targetTrack = target;
        engine->getSlots().trackInserts.push_back (insert);
    }

    const Moved before[] = { moved (0), moved (1), moved (2) };
    const Kept keptBefore[] = { kept (0), kept (1), kept (2) };
    ASSERT_EQ (before[0].audio.size(), 441000u);
    ASSERT_NE (keptBefore[0].defect, keptBefore[2].defect);

    engine->swapTracks (0, 2);

    expectSame (moved (0), before[2], 1);
    expectSame (moved (2), before[0], 3);
    expectSame (moved (1), before[1], 2);
    for (int t = 0; t < 3; ++t)
        expectSame (kept (t), keptBefore[t], t + 1);

    EXPECT_NEAR (engine->getTapeTrack (0)->getPositionSamples(), 7.0 * 44100.0, 0.01);
    EXPECT_NEAR (engine->getTapeTrack (2)->getPositionSamples(), 3.0 * 48000.0, 0.01);
    EXPECT_EQ (engine->getTrackName (1), "Track 1"); // the unnamed track shows its new number
    EXPECT_EQ (engine->getTrackName (3), "Take 0.3");

    const int targetsAfter[] = { 2, 0, 1, -1 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (engine->getSlots().trackInserts[i]->targetTrack.load(), targetsAfter[i]);

    EXPECT_TRUE (engine->getTapeTrack (0)->isDirty());
    EXPECT_TRUE (engine->getTapeTrack (2)->isDirty());
    EXPECT_FALSE (engine->getTapeTrack (1)->isDirty());
    EXPECT_FALSE (engine->isSuspended());

    engine->swapTracks (2, 0);

    for (int t = 0; t < 3; ++t)
    {
        expectSame (moved (t), before[t], t + 1);
        expectSame (kept (t), keptBefore[t], t + 1);
    }
    const int targetsBack[] = { 0, 2, 1, -1 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (engine->getSlots().trackInserts[i]->targetTrack.load(), targetsBack[i]);
}

TEST_F (BrevoxaAudioProcessorLanes, InvalidSwapsDoNothing)
{
    prepareReel (8, 1.0);
    dressTrack (0, 0.3f, true);
    dressTrack (7, 0.7f, true);
    const auto first = moved (0), last = moved (7);

    for (const auto& pair : { std::pair{ 0, 0 }, { -1, 0 }, { 0, 8 }, { 8, 0 }, { 0, 24 } })
    {
        SCOPED_TRACE (std::to_string (pair.first) + " with " + std::to_string (pair.second));
        engine->swapTracks (pair.first, pair.second);
        expectSame (moved (0), first, 1);
        expectSame (moved (7), last, 8);
        EXPECT_FALSE (engine->getTapeTrack (0)->isDirty());
    }
}

TEST_F (BrevoxaAudioProcessorLanes, SwapWaitsForARunningSave)
{
    prepareReel (2, 1.0);
    engine->getTapeTrack (0)->getTapeBuffer().setSample (0, 5, 0.5f);

    juce::WaitableEvent saving, release;
    std::thread saver (
        [&]
        {
            const auto sl = engine->getTape().holdSaveLock();
            saving.signal();
            release.wait();
        });
    saving.wait();

    std::thread swapper ([&] { engine->swapTracks (0, 1); });
    juce::Thread::sleep (50);
    // Whatever the timing, the buffers cannot have moved while the save runs.
    EXPECT_EQ (engine->getTapeTrack (0)->getTapeBuffer().getSample (0, 5), 0.5f);

    release.signal();
    saver.join();
    swapper.join();
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 5), 0.5f);
}

TEST_F (BrevoxaAudioProcessorLanes, EraseSilencesOneTrackBehindTheSaveLock)
{
    prepareReel (3, 1.0);

    for (int t = 0; t < 3; ++t)
    {
        auto* track = engine->getTapeTrack (t);
        track->getTapeBuffer().setSample (0, 5, 0.5f);
        track->setRecordedExtent (100);
        track->setDirty (false);
    }

    juce::WaitableEvent saving, release;
    std::thread saver (
        [&]
        {
            const auto sl = engine->getTape().holdSaveLock();
            saving.signal();
            release.wait();
        });
    saving.wait();

    std::thread eraser ([&] { engine->eraseTrack (1); });
    juce::Thread::sleep (50);
    // Whatever the timing, the buffer cannot be cleared while the save copies it.
    EXPECT_EQ (engine->getTapeTrack (1)->getTapeBuffer().getSample (0, 5), 0.5f);

    release.signal();
    saver.join();
    eraser.join();

    auto* erased = engine->getTapeTrack (1);
    EXPECT_EQ (erased->getTapeBuffer().getMagnitude (0, 0, erased->getTapeBuffer().getNumSamples()),
               0.0f);
    EXPECT_EQ (erased->getRecordedExtent(), 0);
    EXPECT_TRUE (erased->isDirty());
    EXPECT_FALSE (engine->isSuspended());

    for (int t : { 0, 2 })
    {
        EXPECT_EQ (engine->getTapeTrack (t)->getTapeBuffer().getSample (0, 5), 0.5f);
        EXPECT_FALSE (engine->getTapeTrack (t)->isDirty());
    }

    for (int t : { -1, 3, 24 })
        engine->eraseTrack (t); // nothing to erase
}

TEST_F (BrevoxaAudioProcessorLanes, TrackMetersArePublishedAfterEachBlock)
{
    prepareReel (2, 1.0);
    EXPECT_EQ (engine->getTrackMeterLevel (0), 0.0f);
    run (16 * 256, [] (int channel, int) { return channel == 0 ? 0.25f : 0.0f; }); // past the ramps
    EXPECT_EQ (engine->getTrackMeterLevel (0), engine->getTapeTrack (0)->getMeter());
    EXPECT_GT (engine->getTrackMeterLevel (0), 0.4f); // the drive doubles the input
    EXPECT_EQ (engine->getTrackMeterLevel (1), 0.0f);
    EXPECT_EQ (engine->getTrackMeterLevel (2), 0.0f); // past the reel
    EXPECT_EQ (engine->getTrackMeterLevel (-1), 0.0f);
}

//==============================================================================
TEST_F (BrevoxaAudioProcessorLanes, AutomationRoundTripsThroughTheFileText)
{
    prepareReel (8, 1.0);
    juce::Random random (99);
    std::vector<std::vector<float>> curves (26);

    for (int lane = 0; lane < 26; ++lane)
    {
        auto* curve = engine->getAutomationCurve (lane);
        for (int i = 0; i < 360000; ++i)
            curve[i] = random.nextFloat();
        curves[(size_t) lane].assign (curve, curve + 360000);
        engine->setAutomationMode (lane, lane % 5);
    }

    const auto text = engine->writeAutomation()->toString();
    EXPECT_EQ (juce::parseXML (text)->getNumChildElements(), 10);

    // The streamed file is the element's text.
    TempFolder folder;
    const auto file = folder / "automation.xml";
    {
        juce::FileOutputStream out (file);
        engine->getLanes().writeAutomationText (out, 8);
    }
    EXPECT_TRUE (file.loadFileAsString() == text);

    // Groups travel in the rack state: reading automation leaves them.
    engine->createGroup ("Keys");
    engine->getLanes().laneGroup[3] = 1;

    const auto expectReadBack = [&]
    {
        for (int lane = 0; lane < 26; ++lane)
        {
            SCOPED_TRACE (lane);
            const auto written = lane < 8 || lane >= 24;
            const auto* curve = engine->getAutomationCurve (lane);
            EXPECT_EQ (engine->getAutomationMode (lane), written ? lane % 5 : 0);
            if (written)
            {
                EXPECT_TRUE (std::equal (curve, curve + 360000, curves[(size_t) lane].begin()));
            }
            else
            {
                EXPECT_EQ (curve[100], 0.0f);
            }
        }
    };

    engine->resetAutomation();
    EXPECT_TRUE (engine->readAutomation (*juce::parseXML (text)).empty());
    expectReadBack();

    engine->resetAutomation();
    AutomationLanes::LaneFaults faults;
    EXPECT_TRUE (engine->getLanes().readAutomationFile (file, faults).wasOk());
    EXPECT_TRUE (faults.empty());
    expectReadBack();

    EXPECT_TRUE (engine->isGroupEnabled (1));
    EXPECT_EQ (engine->getLanes().laneGroup[3].load(), 1);
}

TEST_F (BrevoxaAudioProcessorLanes, ADamagedCurveLeavesOnlyItsLaneAtZero)
{
    prepareReel (8, 1.0);
    juce::MemoryBlock points (400);
    for (int i = 0; i < 100; ++i)
    {
        const auto half = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x3f000000); // 0.5f
        points.copyFrom (&half, i * 4, 4);
    }
    const auto good = points.toBase64Encoding();

    engine->setAutomationMode (5, 4);
    engine->getAutomationCurve (5)[7] = 0.66f;
    engine->getLanes().laneTouched[2] = true;

    juce::XmlElement element ("AUTOMATION");
    auto* fine = element.createNewChildElement ("TRACK");
    fine->setAttribute ("id", 2);
    fine->setAttribute ("mode", 1);
    fine->setAttribute ("data", good);
    auto* bad = element.createNewChildElement ("TRACK");
    bad->setAttribute ("id", 5);
    bad->setAttribute ("mode", 1);
    bad->setAttribute ("data", "1440000." + good.fromFirstOccurrenceOf (".", false, false));

    const auto faults = engine->readAutomation (element);
    ASSERT_EQ (faults.size(), 1u);
    EXPECT_EQ (faults[0].lane, 5);
    EXPECT_TRUE (faults[0].message.contains ("lane 5")) << faults[0].message;

    EXPECT_EQ (engine->getAutomationMode (2), 1);
    EXPECT_EQ (engine->getAutomationCurve (2)[99], 0.5f);
    EXPECT_EQ (engine->getAutomationCurve (2)[100], 0.0f);
    EXPECT_FALSE (engine->getLanes().laneTouched[2].load());
    EXPECT_EQ (engine->getAutomationMode (5), 1);
    EXPECT_EQ (engine->getAutomationCurve (5)[7], 0.0f);
}
