/*
 * Drives the rack component against a real engine the way a user would: by menu answers, library
 * choices and the routing question. Most tests fill the engine first, then build the rack, act on
 * a unit, let the message loop run and compare the engine's state with the windows on the desktop.
 * The answers skip the pop-up menus and go straight to the handlers. The tests that load a hosted
 * plug-in need the message loop to turn before they can see its result.
 */
#include "pluginscreens/StudioRackComponent.h"
#include "RackTestSupport.h"
#include "panels/InternalEffectWindow.h"
#include "panels/InternalInstrumentWindow.h"
#include "pluginscreens/PluginEditorWindow.h"
#include "pluginscreens/PluginRackUnit.h"
#include "pluginscreens/RouteInstrumentDialog.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/OurPlugins.h"
#include "support/ToneLevel.h"

namespace
{
using P = BrevoxaAudioProcessor;

// Looks only at top-level components on the desktop, so a component nested inside a window is not
// counted.
int countDesktopWindows (const std::function<bool (juce::Component&)>& which)
{
    int count = 0;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        count += which (*desktop.getComponent (i)) ? 1 : 0;

    return count;
}

// Gives the number of alerts with this title, which tells a single question from a doubled one.
int countAlertsTitled (const juce::String& title)
{
    return countDesktopWindows (
        [&] (juce::Component& c)
        { return dynamic_cast<juce::AlertWindow*> (&c) != nullptr && c.getName() == title; });
}
} // namespace

class StudioRackComponentTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
    }

    void TearDown() override
    {
        // The rack goes first, while the engine it refers to and the windows it tracks still
        // exist.
        rack.reset();

        closeLeftoverWindows();
        EngineFixture::TearDown();
    }

    StudioRackComponent& makeRack()
    {
        rack = std::make_unique<StudioRackComponent> (*engine);
        // Set after construction, so rackChanges counts only what is reported from here on.
        rack->onRackChanged = [this] { ++rackChanges; };
        rack->setSize (188, 400);
        return *rack;
    }

    // The index counts the free places too, but not the section titles. With no instruments, 0 and
    // 1 are the free places and 2 is the first aux return; with two instruments, the first aux
    // return is 4. Look a unit up again after a change to the rack instead of keeping the
    // reference.
    PluginRackUnit& unit (int index)
    {
        auto* u = dynamic_cast<PluginRackUnit*> (rack->getUnits()[index]);
        EXPECT_NE (u, nullptr) << "unit " << index;
        return *u;
    }

    static void answer (PluginRackUnit& u, int id)
    {
        PluginRackUnit::menuAnswered (&u, id);
        // Gives work that the answer posted to the message loop time to run before the caller
        // checks anything.
        runMessageLoop (20);
    }

    /** Picks destination `item` on the shown routing question and answers `button`. */
    static void route (int item, const juce::String& button)
    {
        auto* alert = findAlert ("Route Instrument");
        // A failed assertion leaves only this helper; the calling test carries on.
        ASSERT_NE (alert, nullptr);
        alert->getComboBoxComponent ("dest")->setSelectedItemIndex (item);
        answerAlert ("Route Instrument", button);
    }

    std::unique_ptr<StudioRackComponent> rack;
    int rackChanges = 0;
};

TEST_F (StudioRackComponentTest, RoutingOfferedOnAThreeTrackReel)
{
    engine->createTapeTracks (3);
    engine->setTrackName (2, "Bass");
    // Track n alone has index 2n - 1 and the pair of n and n + 1 has index 2n. The last track
    // starts no pair, so three tracks give 1 + 3 + 2 = 6 entries.
    EXPECT_EQ (RouteInstrumentDialog::items (*engine),
               juce::StringArray ({ "Do Not Route (Manual)", "Track 1 (Mono)",
                                    "Track 1 & Track 2 (Bass) (Stereo)", "Track 2 (Bass) (Mono)",
                                    "Track 2 (Bass) & Track 3 (Stereo)", "Track 3 (Mono)" }));
}

TEST_F (StudioRackComponentTest, RoutingAnswersRouteOrNotAndAlwaysComplete)
{
    struct Case
    {
        const char* name;
        int item;
        const char* button;
        // Expected input source of each track: 100 and 101 are the two sides of instrument 0, and
        // -1 is no source. A mono route uses 100 alone.
        std::array<int, 3> sources;
        std::array<float, 3> monitors; // normalised MON_n, 0 = IN
    };

    const Case cases[] = {
        { "item 2: tracks 1 and 2", 2, "Route", { 100, 101, -1 }, { 0.0f, 0.0f, 1.0f } },
        { "item 1: track 1 alone", 1, "Route", { 100, -1, -1 }, { 0.0f, 1.0f, 1.0f } },
        { "item 5: the last track's mono", 5, "Route", { -1, -1, 100 }, { 1.0f, 1.0f, 0.0f } },
        { "do not route", 0, "Route", { -1, -1, -1 }, { 1.0f, 1.0f, 1.0f } },
        { "cancel", 2, "Cancel", { -1, -1, -1 }, { 1.0f, 1.0f, 1.0f } },
    };

    engine->createTapeTracks (3);
    makeRack();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // All cases share one engine, so every track goes back to no source and a monitor value of
        // 1. A 0 found afterwards can then only come from this case's answer.
        for (int t = 0; t < 3; ++t)
        {
            engine->getConsole().inputSource[(size_t) t] = -1;
            engine->parameters.getParameter ("MON_" + juce::String (t + 1))
                ->setValueNotifyingHost (1.0f);
        }

        rackChanges = 0;
        int completions = 0;
        rack->showRouteInstrumentDialog (0, [&] { ++completions; });
        route (c.item, c.button);

        // The completion runs once for every answer, "Cancel" and "Do Not Route" included, because
        // the caller continues from it.
        EXPECT_EQ (completions, 1);
        EXPECT_EQ (findAlert ("Route Instrument"), nullptr);
        // The sum is -3 only when no track got a source; item 1 gives 100 - 1 - 1 = 98. A rack
        // change is expected exactly when something was routed.
        EXPECT_EQ (rackChanges, c.sources[0] + c.sources[1] + c.sources[2] == -3 ? 0 : 1);

        for (int t = 0; t < 3; ++t)
        {
            EXPECT_EQ (engine->getConsole().inputSource[(size_t) t].load(), c.sources[(size_t) t]);
            EXPECT_EQ (engine->parameters.getParameter ("MON_" + juce::String (t + 1))->getValue(),
                       c.monitors[(size_t) t]);
        }
    }
}

TEST_F (StudioRackComponentTest, ClearingOnePolySynthesizersMappingsClearsEveryPolySlot)
{
    engine->addBuiltInInstrument (P::polySynthType);
    engine->addBuiltInInstrument (P::monoSynthType);
    engine->addBuiltInInstrument (P::polySynthType);
    // The map has to be on disk before loadMidiMap() reads it, hence the assertion on the write.
    ASSERT_TRUE (MidiLearn::writeFile ((root / "appdata").getChildFile (MidiLearn::fileName),
                                       { { 1001, "INST_3_synthCutoff" },
                                         { 1002, "INST_1_synthCutoff" },
                                         { 1003, "INST_3_synthRes" } })
                     .wasOk());
    engine->loadMidiMap();
    makeRack();

    // The third unit is asked to clear: both INST_3 entries go and the INST_1 entry stays. The
    // whole map is compared, so an entry removed too many fails as well.
    answer (unit (2), PluginRackUnit::clearMappingsId);

    const MidiLearn::Map left{ { 1002, "INST_1_synthCutoff" } };
    EXPECT_EQ (engine->getMidiMap(), left);
}

TEST_F (StudioRackComponentTest, RemovingABuiltInInstrumentClosesEveryTrackedWindowButNotAnAuxOne)
{
    engine->addBuiltInInstrument (P::monoSynthType);
    engine->addBuiltInInstrument (P::stageKeyboardType);
    engine->setAuxReturnBuiltIn (0, P::analogReverbType);
    makeRack();
    // Rows: instruments 0 and 1, then the aux reverb unit.
    answer (unit (0), PluginRackUnit::openEditorId);
    answer (unit (1), PluginRackUnit::openEditorId);
    answer (unit (1), PluginRackUnit::openEditorId);
    auto& auxUnit = *dynamic_cast<PluginRackUnit*> (rack->getUnits()[4]);
    ASSERT_EQ (auxUnit.label.getText(), "Aux 1: KVL Analog Reverb");
    answer (auxUnit, PluginRackUnit::openEditorId);
    // Four open requests give three windows: one for each instrument and one for the aux reverb.
    EXPECT_EQ (rack->getNumTrackedWindows(), 3) << "the second open brought the first forward";

    answer (auxUnit, PluginRackUnit::removeId);
    EXPECT_EQ (engine->getSlots().aux1BuiltIn.load(), 0);
    EXPECT_EQ (rack->getNumTrackedWindows(), 3) << "the aux effect's window stays";
    EXPECT_TRUE (engine->isReelChanged());

    answer (unit (0), PluginRackUnit::removeId);
    EXPECT_EQ (engine->getSlots().instrumentSlots.size(), 1u);
    // Removing one instrument empties the whole list, including the window of the instrument that
    // stays in the rack. The desktop count below shows that the instrument windows are really gone
    // and not merely forgotten.
    EXPECT_EQ (rack->getNumTrackedWindows(), 0);
    EXPECT_EQ (
        countDesktopWindows ([] (juce::Component& c)
                             { return dynamic_cast<InternalInstrumentWindow*> (&c) != nullptr; }),
        0);
}

TEST_F (StudioRackComponentTest, ABuiltInInstrumentFromTheMenuIsRoutedThenShown)
{
    engine->createTapeTracks (2);
    makeRack();
    // Built from an empty plug-in list, so the choice below can only be a built-in instrument.
    const PluginLibraryMenu menu (juce::Array<juce::PluginDescription>(),
                                  PluginLibraryMenu::Variant::rack, 0);

    rack->libraryItemChosen (0, 22, menu);
    ASSERT_EQ (engine->getSlots().instrumentSlots.size(), 1u);
    // The instrument is already in its slot while the routing question is still open; the answer
    // decides only about tracks.
    EXPECT_EQ (unit (0).label.getText(), "KVL Quillan Poly Synthesizer [Omni]");
    route (0, "Cancel");
    EXPECT_EQ (rack->getNumTrackedWindows(), 1) << "cancelled, the window opens all the same";
}

TEST_F (StudioRackComponentTest, AnAuxStillLoadingShowsSoAndItsRemovalDropsTheRestore)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto latency = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    engine->getPluginCatalogue().knownPluginList.addType (latency);
    engine->setPluginHostingEnabled (true);
    juce::XmlElement rackState ("RACK_STATE");
    rackState.setAttribute ("aux1BuiltIn", 0);
    rackState.setAttribute ("aux2BuiltIn", 0);
    auto* aux = rackState.createNewChildElement ("AUX1");
    // addChildElement() takes ownership of the raw pointer, so the description is released to it.
    aux->addChildElement (latency.createXml().release());
    aux->setAttribute ("customPath", latency.fileOrIdentifier);
    engine->readRackState (rackState);
    // The message loop has not been run since the restore began, so the rack is built while the
    // aux return is still waiting for its plug-in.
    makeRack();

    auto& loading = *dynamic_cast<PluginRackUnit*> (rack->getUnits()[2]);
    ASSERT_EQ (loading.label.getText(), "Aux 1: Loading...");
    answer (loading, PluginRackUnit::openEditorId);
    EXPECT_EQ (countDesktopWindows ([] (juce::Component& c)
                                    { return dynamic_cast<PluginEditorWindow*> (&c) != nullptr; }),
               0);

    answer (loading, PluginRackUnit::removeId);
    // Leaves the dropped restore time to arrive late; without this wait the null check below could
    // pass too early.
    runMessageLoop (300);
    EXPECT_EQ (engine->getSlots().aux1Plugin, nullptr) << "the restore was dropped";
    auto* empty = dynamic_cast<juce::TextButton*> (rack->getUnits()[2]->getChildComponent (0));
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getButtonText(), "Load Aux 1");
}

TEST_F (StudioRackComponentTest, ABlockedPluginIsNamedAndNeverWaitedFor)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    auto& known = engine->getPluginCatalogue().knownPluginList;
    known.addType (sine);
    // The plug-in is both known and blocked: the menu can offer it, but loading it must be
    // refused.
    known.addToBlacklist (sine.fileOrIdentifier);
    engine->createTapeTracks (2);
    makeRack();
    const PluginLibraryMenu menu (known, PluginLibraryMenu::Variant::rack, 0);

    rack->libraryItemChosen (0, 1000, menu);
    runMessageLoop (300);

    EXPECT_TRUE (engine->getSlots().instrumentSlots.empty());
    auto* notice = findAlert ("Plugin Not Loaded");
    ASSERT_NE (notice, nullptr);
    // The text must name the plug-in, so that the user learns which one was refused.
    EXPECT_TRUE (notice->getProperties()["bodyText"].toString().contains ("Tamberlo Test Sine"))
        << notice->getProperties()["bodyText"].toString();
    answerAlert ("Plugin Not Loaded", "OK");

    // A later load brings the count to what a waiting check would have
    // expected: only its own routing question shows.
    rack->libraryItemChosen (0, 20, menu);
    runMessageLoop (300);
    EXPECT_EQ (countAlertsTitled ("Route Instrument"), 1);
    route (0, "Cancel");
}

TEST_F (StudioRackComponentTest, LoadsOurInstrumentRoutesItAndPlaysTypedNotes)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    ASSERT_EQ (sine.name, "Tamberlo Test Sine");
    engine->getPluginCatalogue().knownPluginList.addType (sine);
    engine->createTapeTracks (3);
    prepare();
    makeRack();

    // From the rack's menu: the sine is the rack's only known instrument.
    const PluginLibraryMenu menu (engine->getPluginCatalogue().knownPluginList,
                                  PluginLibraryMenu::Variant::rack, 0);
    const auto item = findMenuItem (menu.build(), "Tamberlo Tests/Tamberlo Test Sine[VST3]");
    // A path that is not in the menu gives id -1, so this also proves that the entry exists.
    ASSERT_EQ (item.id, 1000);
    rack->libraryItemChosen (0, item.id, menu);

    // Loading ends in the routing question, so its appearance is the signal to go on; the wait
    // gives up after about 4 seconds.
    for (int i = 0; i < 400 && findAlert ("Route Instrument") == nullptr; ++i)
        runMessageLoop (10);

    ASSERT_EQ (engine->getSlots().instrumentSlots.size(), 1u);
    EXPECT_EQ (unit (0).label.getText(), "Tamberlo Test Sine [Omni]");
    route (2, "Route"); // tracks 1 and 2
    EXPECT_EQ (engine->getConsole().inputSource[0].load(), 100);
    EXPECT_EQ (engine->getConsole().inputSource[1].load(), 101);
    EXPECT_EQ (rackChanges, 1);
    EXPECT_TRUE (engine->isReelChanged());

    auto* processor = engine->getSlots().instrumentSlots[0]->instance.get();
    // Taken as text while the processor lives, so the window can still be looked up by it after
    // the removal.
    const auto id = PluginEditorWindow::windowId (processor);
    EXPECT_TRUE (id.startsWith ("INS_WIN_"));
    auto* window = dynamic_cast<PluginEditorWindow*> (PluginEditorWindow::findWindow (id));
    ASSERT_NE (window, nullptr) << "the editor opened after the routing";
    EXPECT_EQ (window->getName(), "Tamberlo Test Sine");
    // The framework's generic editor would also fill a window, so its absence is checked
    // explicitly.
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (window->getContentComponent()),
               nullptr)
        << "the plug-in's own editor";
    EXPECT_EQ (window->getContentComponent()->getWidth(), 320);

    // Musical typing on, octave 4: 'a' is middle C.
    auto& typing = engine->getMusicalTyping();
    typing.windowOpen = true;
    typing.octave = 4;
    // No real key is held down in a test, so the query reports 'a' as held in place of the
    // keyboard.
    window->getTypedNotes().setKeyStateQuery ([] (int key) { return key == 'a' || key == 'A'; });
    EXPECT_TRUE (window->keyPressed (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (typing.keyboardState.isNoteOn (1, 60));

    // Unguarded: a hosted plug-in brings allocations of its own.
    juce::AudioBuffer<float> out (2, 8192), block (2, shape.blockSize);
    juce::MidiBuffer midi;

    // Rounds up to whole blocks and runs at least one: a fade of 480 samples with blocks of 512
    // gives one block.
    const auto fadeBlocks = fadeSamples() / shape.blockSize + 1;

    // Negative positions are rendered but not kept, so the fade stays out of the measurement. The
    // last copy is trimmed: with blocks of 480, the 18th starts at 8160 and adds only 32 of the
    // 8192 samples.
    for (int done = -fadeBlocks * shape.blockSize; done < out.getNumSamples();
         done += shape.blockSize)
    {
        block.clear();
        midi.clear();
        engine->processBlock (block, midi);

        if (done >= 0)
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, done, block, ch, 0,
                              juce::jmin (shape.blockSize, out.getNumSamples() - done));
    }

    const auto c4 = levelAt (out, 0, 0, out.getNumSamples(), 261.63, shape.sampleRate);
    EXPECT_GT (c4, 0.01) << "track 1 monitors the sine's left output";
    // 293.66 Hz is the D just above middle C. A level ten times lower there shows a tone at the
    // typed pitch and not just any sound.
    EXPECT_GT (c4, 10.0 * levelAt (out, 0, 0, out.getNumSamples(), 293.66, shape.sampleRate));

    // Open Editor again brings the same window; Remove closes it before the slot goes.
    answer (unit (0), PluginRackUnit::openEditorId);
    EXPECT_EQ (countDesktopWindows ([] (juce::Component& c)
                                    { return dynamic_cast<PluginEditorWindow*> (&c) != nullptr; }),
               1);
    // The note is still held at this point, so the removal has to end it as well as close the
    // editor.
    answer (unit (0), PluginRackUnit::removeId);
    EXPECT_EQ (PluginEditorWindow::findWindow (id), nullptr);
    EXPECT_FALSE (typing.keyboardState.isNoteOn (1, 60)) << "its notes ended with it";
    EXPECT_TRUE (engine->getSlots().instrumentSlots.empty());
    typing.windowOpen = false;
}
