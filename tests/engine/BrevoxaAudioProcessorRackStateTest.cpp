/*
 * A rack is written to XML, read into another engine and written again, and the two texts must
 * match, for built-in devices, hosted plug-ins, routing and groups. textOf makes the texts
 * comparable, and makeEngine supplies the second engine. Hosted plug-ins are created
 * asynchronously, so the tests pump the message loop with settle or runMessageLoopUntil before
 * they look for instances, and also check what is written while a plug-in is loading or after it
 * was refused. Further tests read handwritten XML, carry the rack inside the whole state blob, and
 * take an instance away while another thread is saving it.
 */
#include "plugins/BlockedPluginsFile.h"
#include "support/EngineFixture.h"
#include "support/OurPlugins.h"
#include "support/QuietProcessor.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace
{
using Instrument = BrevoxaAudioProcessor::InstrumentPlugin;

/** The element as one line, without the framework's note of when it last
    described each plug-in (a running plug-in describes itself anew). */
juce::String textOf (const juce::XmlElement& e)
{
    juce::XmlElement copy (e);
    // A std::function captured by reference lets the lambda call itself; a plain `auto` lambda
    // could not name itself. The reference stays valid because the calls all happen before textOf
    // returns.
    std::function<void (juce::XmlElement&)> strip = [&strip] (juce::XmlElement& x)
    {
        // PLUGIN elements sit at different depths, inside a slot or an aux element, so the whole
        // tree is walked. An attribute of the same name on another tag is left in and would still
        // count as a difference.
        if (x.hasTagName ("PLUGIN"))
            x.removeAttribute ("infoUpdateTime");

        for (auto* child : x.getChildIterator())
            strip (*child);
    };
    strip (copy);
    return copy.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    auto xml = juce::parseXML (text);
    // A text that does not parse is recorded as a failure, yet null is still returned. A caller
    // that goes on to dereference the result needs a check of its own.
    EXPECT_NE (xml, nullptr) << text;
    return xml;
}

/** Sets one attribute of a device through its own state reading. */
template <typename Device, typename... Extra>
void setDeviceAttribute (Device& device, const char* name, double value, Extra&&... extra)
{
    juce::XmlElement e ("X");
    // The device's full state is written first and one attribute replaced, so reading it back
    // changes that one setting and does not reset the others to their defaults. `extra` carries
    // what some devices' readState needs besides the element, such as the format manager for the
    // rhythm machine.
    device.writeState (e);
    e.setAttribute (name, value);
    device.readState (e, std::forward<Extra> (extra)...);
}

juce::MemoryBlock floatState (float value)
{
    // The block holds the float's raw bytes in the machine's own order; this is the form in which
    // the test sine plug-in is given its level.
    return juce::MemoryBlock (&value, sizeof (value));
}
} // namespace

//==============================================================================
class BrevoxaAudioProcessorRackState : public EngineFixture
{
protected:
    /** A second engine over the same application data, its own library. */
    std::unique_ptr<BrevoxaAudioProcessor> makeEngine()
    {
        return std::make_unique<BrevoxaAudioProcessor> (
            EngineFolders{ root / "appdata", root / "library2" }, EngineStartup{});
    }

    static void runMessageLoopUntil (const std::function<bool()>& done)
    {
        // 2000 turns of 5 ms allow about ten seconds, and the loop ends as soon as the condition
        // holds, so the limit costs time only on failure.
        for (int i = 0; i < 2000 && ! done(); ++i)
            runMessageLoop (5);

        // A failing ASSERT leaves this helper but not the test that called it. The caller
        // continues, so it must not rely on the condition without looking.
        ASSERT_TRUE (done());
    }

    /** Lets every posted creation finish (creations post once each). */
    static void settle() { runMessageLoop (200); }

    /** Adds our plug-in to the known list of `e` and switches hosting on. */
    static void knowAndHost (BrevoxaAudioProcessor& e, const juce::PluginDescription& d)
    {
        // Reading a rack makes a hosted plug-in only when both hold: the description is in the
        // known list and hosting is on. The refusal test further down takes away one at a time.
        e.getPluginCatalogue().knownPluginList.addType (d);
        e.setPluginHostingEnabled (true);
    }

    // Turns an asynchronous add into a waiting one: `add` receives the completion callback, the
    // message loop is pumped until it has been called, and the result says whether the plug-in was
    // created.
    static bool addHosted (const std::function<void (BrevoxaAudioProcessor::HostedAddDone)>& add)
    {
        // -1 means no answer yet, 0 refused and 1 created. The value is shared with the callback,
        // so an answer that comes after the wait has given up still has somewhere to go.
        auto outcome = std::make_shared<int> (-1);
        add ([outcome] (bool created) { *outcome = created ? 1 : 0; });
        runMessageLoopUntil ([outcome] { return *outcome >= 0; });
        return *outcome == 1;
    }

    /** A full rack of built-ins with settings away from their defaults, routing and groups. */
    static void buildBuiltInRack (BrevoxaAudioProcessor& e)
    {
        using P = BrevoxaAudioProcessor;

        // Adding the types in order puts type n at index n - 1, and the fixed indices below rely
        // on it: 0 is the mono synthesizer, 1 the rhythm machine, 2 the poly synthesizer, 3 the
        // tannerin and 4 the stage keyboard.
        for (int type = 1; type <= 5; ++type)
            e.addBuiltInInstrument (type);

        auto& s = e.getSlots();
        setDeviceAttribute (*s.instrumentSlots[0]->monoSynth, "synthCutoff", 2345.0);
        // 0x8001 has bits 0 and 15 set, the first and last of a row's sixteen steps, so a row cut
        // short or shifted at either end would show.
        s.instrumentSlots[1]->rhythmMachine->setRow (3, 0x8001);
        setDeviceAttribute (*s.instrumentSlots[1]->rhythmMachine, "rmBpm", 97.5,
                            e.getAudioFormatManager());
        setDeviceAttribute (*s.instrumentSlots[2]->polySynth, "synthRes", 0.75,
                            PolySynth::StateSource::rack);
        setDeviceAttribute (*s.instrumentSlots[3]->tannerinSynth, "slidePitch", 67.0);
        setDeviceAttribute (*s.instrumentSlots[4]->stageKeyboard, "drive", 0.4);
        s.instrumentSlots[2]->presetName = "Glass Pad";
        e.setInstrumentMidiChannel (4, 3);

        // Again index = type - 1 in each of the three lists, so trackInserts[4] below is type 5,
        // the equalizer. `type % 3` spreads the input inserts over targets 1, 2, 0, 1, 2, 0, 1,
        // while the track inserts all go to 1 and the master inserts take -1.
        for (int type = 1; type <= 7; ++type)
        {
            e.addBuiltInEffect (type, type % 3, P::inputInsertList);
            e.addBuiltInEffect (type, 1, P::trackInsertList);
            e.addBuiltInEffect (type, -1, P::masterInsertList);
        }

        s.inputInserts[0]->revMix = 0.25f;
        s.trackInserts[4]->eqGain[2] = 3.5f;
        s.trackInserts[4]->eqFreq[2] = 1500.0f;
        s.masterInserts[6]->fetRatio = 2;
        s.masterInserts[2]->bypass = true;
        s.aux1BuiltIn = P::tapeEchoType;
        s.aux2BuiltIn = P::analogReverbType;

        auto& c = e.getConsole();
        c.inputSource[3] = 5;
        c.outputMap[4] = 12;
        c.preMap[5] = 1;
        // The number returned serves both as the lane's group and as the index of the group's link
        // switches. The first group made is number 1, under which the next test finds the name
        // again.
        const auto group = e.createGroup ("Drums");
        e.getLanes().laneGroup[2] = group;
        e.getLanes().groupLinkPan[(size_t) group] = true;
    }
};

//==============================================================================
TEST_F (BrevoxaAudioProcessorRackState, EveryBuiltInTypeRoutingAndGroupsSurviveAWriteAndRead)
{
    buildBuiltInRack (*engine);
    const auto written = engine->writeRackState();
    // The counts are checked before the comparison, because a list lost in writing would be
    // missing from both texts and they would still agree.
    ASSERT_EQ (written->getChildByName ("INSTRUMENTS")->getNumChildElements(), 5);
    ASSERT_EQ (written->getChildByName ("MASTER_INSERTS")->getNumChildElements(), 7);

    auto fresh = makeEngine();
    fresh->readRackState (*written);
    const auto again = fresh->writeRackState();

    EXPECT_EQ (textOf (*again), textOf (*written));
    // These checks look at the live objects, since equal texts alone do not prove that a value
    // reached the device that uses it.
    EXPECT_EQ (fresh->getSlots().instrumentSlots[1]->rhythmMachine->getRow (3), 0x8001);
    EXPECT_EQ (fresh->getGroupName (1), "Drums");
    EXPECT_EQ (fresh->getSlots().trackInserts[4]->name, "KVL Equalizer");
}

TEST_F (BrevoxaAudioProcessorRackState, TheElementsComeInTheirOrder)
{
    buildBuiltInRack (*engine);
    // resize keeps the front element, so the mono synthesizer and the first master insert remain
    // for the attribute checks below.
    engine->getSlots().masterInserts.resize (1);
    engine->getSlots().instrumentSlots.resize (1);
    const auto rack = engine->writeRackState();

    juce::StringArray tags;
    for (const auto* child : rack->getChildIterator())
        tags.add (child->getTagName());

    EXPECT_EQ (tags.joinIntoString (" "),
               "INSTRUMENTS INSERTS TRACK_INSERTS MASTER_INSERTS ROUTING");
    EXPECT_EQ (rack->getAttributeName (0), "aux1BuiltIn");
    EXPECT_EQ (rack->getAttributeName (1), "aux2BuiltIn");

    const auto* master = rack->getChildByName ("MASTER_INSERTS")->getFirstChildElement();
    ASSERT_NE (master, nullptr);
    EXPECT_EQ (master->getTagName(), "BUILTIN_MASTER_PLUGIN");
    const char* firstNames[] = { "type", "targetTrack", "bypass", "revType", "revDecay" };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (master->getAttributeName (i), firstNames[i]);
    // Three from the end: the start of the attribute list and this one name near its end are
    // pinned, not the names between them.
    EXPECT_EQ (master->getAttributeName (master->getNumAttributes() - 3), "eqFreq4");

    const auto* mono = rack->getChildByName ("INSTRUMENTS")->getFirstChildElement();
    EXPECT_EQ (mono->getAttributeName (0), "type");
    EXPECT_EQ (mono->getAttributeName (1), "presetName");
    EXPECT_EQ (mono->getAttributeName (mono->getNumAttributes() - 1), "midiChannel");

    const auto* routing = rack->getChildByName ("ROUTING");
    const char* routingNames[] = { "masterL",    "masterR",     "grpEn_1",    "grpName_1",
                                   "grpLnkMS_1", "grpLnkPan_1", "grpLnkEQ_1", "grpEn_2" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (routing->getAttributeName (i), routingNames[i]);
    // Two master attributes come first, then five for each group (grpEn, grpName and three links),
    // so 60 attributes make twelve groups and track_0 stands at index 62. preMap_0 is the fourth
    // from there, and four per channel over 24 channels give the 96 in the total.
    EXPECT_EQ (routing->getAttributeName (2 + 60), "track_0");
    EXPECT_EQ (routing->getAttributeName (2 + 60 + 3), "preMap_0");
    EXPECT_EQ (routing->getNumAttributes(), 2 + 60 + 96);
}

TEST_F (BrevoxaAudioProcessorRackState, TheParseCases)
{
    // `rack` is read into a new engine; `check` then gets that engine and the rack it writes
    // afterwards, so a case can test both what was understood and what is saved again.
    struct Case
    {
        const char* name;
        const char* rack;
        std::function<void (BrevoxaAudioProcessor&, const juce::XmlElement& rewritten)> check;
    };

    const auto routingOf = [] (const juce::XmlElement& r) { return r.getChildByName ("ROUTING"); };

    const Case cases[] = {
        { "an empty rack empties every list and leaves no aux plug-in", "<RACK_STATE/>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              EXPECT_TRUE (e.getSlots().instrumentSlots.empty());
              EXPECT_TRUE (e.getSlots().masterInserts.empty());
              EXPECT_EQ (e.getSlots().aux1Plugin, nullptr);
              EXPECT_EQ (e.getSlots().aux1BuiltIn.load(), 0);
              // An empty list is still written as an element without children; it is not left out.
              EXPECT_EQ (textOf (*r.getChildByName ("INSTRUMENTS")), "<INSTRUMENTS/>");
              EXPECT_EQ (textOf (*r.getChildByName ("TRACK_INSERTS")), "<TRACK_INSERTS/>");
          } },
        { "step rows: bit k is step k+1, bits above 15 ignored",
          "<RACK_STATE><INSTRUMENTS><BUILTIN_INSTRUMENT type=\"2\" rmSeqRow3=\"1\" "
          "rmSeqRow4=\"32768\" rmSeqRow5=\"65537\"/></INSTRUMENTS></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              // 32768 is bit 15 alone, so the last step is on and its neighbour off. 65537 is
              // 0x10001: bit 16 is dropped on reading, and 1 is what gets written back.
              const auto& rm = *e.getSlots().instrumentSlots[0]->rhythmMachine;
              EXPECT_TRUE (rm.getStep (3, 0));
              EXPECT_FALSE (rm.getStep (3, 1));
              EXPECT_TRUE (rm.getStep (4, 15));
              EXPECT_FALSE (rm.getStep (4, 14));
              const auto* i = r.getChildByName ("INSTRUMENTS")->getFirstChildElement();
              EXPECT_EQ (i->getIntAttribute ("rmSeqRow5"), 1);
          } },
        { "output maps: decimal, hexadecimal with a letter, negative, missing",
          "<RACK_STATE><ROUTING masterL=\"2\" masterR=\"3\" outMap_0=\"10\" outMap_1=\"1a\" "
          "outMap_2=\"-5\" preMap_0=\"ff\"/></RACK_STATE>",
          [routingOf] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              // A text of digits is decimal, so "10" is 10 and not 16. A letter makes it
              // hexadecimal: "1a" is 16 + 10 = 26 and "ff" is 255. Writing uses decimal, so the
              // "1a" that was read comes back as "26".
              const auto& c = e.getConsole();
              EXPECT_EQ (c.outputMap[0].load(), 10);
              EXPECT_EQ (c.outputMap[1].load(), 26);
              EXPECT_EQ (c.outputMap[2].load(), -5);
              EXPECT_EQ (c.outputMap[3].load(), 12);
              EXPECT_EQ (c.preMap[0].load(), 255);
              EXPECT_EQ (c.inputSource[0].load(), -1);
              EXPECT_EQ (routingOf (r)->getStringAttribute ("outMap_1"), "26");
          } },
        { "the older mono synthesizer names",
          "<RACK_STATE><INSTRUMENTS><BUILTIN_INSTRUMENT type=\"1\" synthWave=\"2\" "
          "synthDecay=\"123\"/></INSTRUMENTS></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement&)
          {
              // synthWave lands in the first oscillator's wave and synthDecay in the filter's
              // decay, not in settings of their own.
              const auto& s = e.getSlots().instrumentSlots[0]->monoSynth->settings;
              EXPECT_EQ (s.osc1Wave, 2);
              EXPECT_FLOAT_EQ (s.filterDecayMs, 123.0f);
          } },
        { "a list and an older direct instrument give both",
          "<RACK_STATE><INSTRUMENTS><BUILTIN_INSTRUMENT type=\"5\" midiChannel=\"4\"/>"
          "</INSTRUMENTS><INSTRUMENT midiChannel=\"9\"><PLUGIN name=\"Far Away\" "
          "format=\"VST3\" file=\"/nowhere/Far.vst3\" uniqueId=\"1\"/></INSTRUMENT></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement&)
          {
              // The entries of the list come first and the INSTRUMENT directly under the rack is
              // appended after them. Its plug-in cannot be made, but the slot still takes its name
              // and path from the description.
              const auto& list = e.getSlots().instrumentSlots;
              ASSERT_EQ (list.size(), 2u);
              EXPECT_EQ (list[0]->name, "KVL Stage Keyboard");
              EXPECT_EQ (list[0]->midiChannel.load(), 4);
              EXPECT_EQ (list[1]->name, "Far Away");
              EXPECT_EQ (list[1]->customPath, "/nowhere/Far.vst3");
              EXPECT_EQ (list[1]->midiChannel.load(), 0) << "the older form has no channel";
          } },
        { "the older single built-in instrument", "<RACK_STATE builtInInstrument=\"4\"/>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement&)
          {
              // The attribute's value is the type number, so 4 gives one slot with the same device
              // that type 4 gives elsewhere.
              ASSERT_EQ (e.getSlots().instrumentSlots.size(), 1u);
              EXPECT_EQ (e.getSlots().instrumentSlots[0]->name, "KVL Veloura");
              EXPECT_NE (e.getSlots().instrumentSlots[0]->tannerinSynth, nullptr);
          } },
        { "an unexpected child without description stays a placeholder, kept",
          "<RACK_STATE><INSTRUMENTS><ODD midiChannel=\"2\" x=\"y\"/></INSTRUMENTS></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              // With no PLUGIN child there is nothing to take a name from, so the initial text
              // stays. The element itself is held and written back whole, including the attribute
              // x that nothing reads.
              const auto& slot = *e.getSlots().instrumentSlots[0];
              EXPECT_EQ (slot.name, "Loading...");
              EXPECT_EQ (slot.instance, nullptr);
              EXPECT_EQ (textOf (*r.getChildByName ("INSTRUMENTS")->getFirstChildElement()),
                         "<ODD midiChannel=\"2\" x=\"y\"/>");
          } },
        { "unknown built-in types: no device, written back bare; type 0 dropped",
          "<RACK_STATE><INSTRUMENTS><BUILTIN_INSTRUMENT type=\"9\" presetName=\"P\" "
          "synthCutoff=\"5\"/><BUILTIN_INSTRUMENT type=\"0\"/></INSTRUMENTS>"
          "<INSERTS><BUILTIN_INSERT_PLUGIN type=\"12\" revMix=\"0.125\"/></INSERTS></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              // Both elements get a slot in memory, but type 0 is skipped on writing. Type 9 keeps
              // its type, preset name and channel, while synthCutoff is lost because no device
              // exists to hold it.
              EXPECT_EQ (e.getSlots().instrumentSlots.size(), 2u);
              EXPECT_EQ (textOf (*r.getChildByName ("INSTRUMENTS")),
                         "<INSTRUMENTS><BUILTIN_INSTRUMENT type=\"9\" presetName=\"P\" "
                         "midiChannel=\"0\"/></INSTRUMENTS>");
              const auto& insert = *e.getSlots().inputInserts[0];
              EXPECT_EQ (insert.analogReverb, nullptr);
              // An insert's settings live in the slot and not in the device, so revMix survives
              // even though no reverb was made for type 12.
              EXPECT_FLOAT_EQ (insert.revMix.load(), 0.125f);
              EXPECT_EQ (r.getChildByName ("INSERTS")->getFirstChildElement()->getDoubleAttribute (
                             "revMix"),
                         0.125);
          } },
        { "a missing attribute takes its default",
          "<RACK_STATE aux1BuiltIn=\"2\"><MASTER_INSERTS><BUILTIN_MASTER_PLUGIN type=\"5\"/>"
          "</MASTER_INSERTS><ROUTING/></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement&)
          {
              // The slot carries the settings of the other effects too, whatever its own type, so
              // an equalizer also gets the default echo time.
              const auto& s = *e.getSlots().masterInserts[0];
              EXPECT_EQ (s.targetTrack.load(), -1);
              EXPECT_FALSE (s.bypass.load());
              EXPECT_FLOAT_EQ (s.echoTime.load(), 300.0f);
              EXPECT_FLOAT_EQ (s.eqFreq[3].load(), 4000.0f);
              EXPECT_FLOAT_EQ (s.eqQ[0].load(), 0.7f);
              EXPECT_EQ (e.getSlots().aux1BuiltIn.load(), 2);
              EXPECT_EQ (e.getSlots().aux2BuiltIn.load(), 0);
              // The ROUTING element is present but empty, which resets the groups to their default
              // names and links. Leaving the element out altogether keeps them, as the test after
              // this one shows.
              EXPECT_EQ (e.getGroupName (7), "Group 7");
              EXPECT_TRUE (e.getLanes().groupLinkMuteSolo[7].load());
              EXPECT_EQ (e.getConsole().outputMap[23].load(), 3);
          } },
        { "an aux element without a plug-in it may make keeps its element",
          "<RACK_STATE><AUX1><PLUGIN name=\"Gone\" format=\"VST3\" file=\"/gone/Gone.vst3\" "
          "uniqueId=\"7\"/></AUX1></RACK_STATE>",
          [] (BrevoxaAudioProcessor& e, const juce::XmlElement& r)
          {
              // Nothing is stored in the aux slot itself when the plug-in may not be made. The
              // element that was read is the sole record of it, and it has to reach the next save.
              EXPECT_EQ (e.getSlots().aux1Plugin, nullptr);
              EXPECT_EQ (e.getSlots().aux1CustomPath, "");
              ASSERT_NE (r.getChildByName ("AUX1"), nullptr);
              EXPECT_EQ (
                  r.getChildByName ("AUX1")->getChildByName ("PLUGIN")->getStringAttribute ("file"),
                  "/gone/Gone.vst3");
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new engine for each case, so that no slot, routing or group from the case before can
        // satisfy a check.
        createEngine();
        const auto rack = parse (c.rack);
        ASSERT_NE (rack, nullptr);
        engine->readRackState (*rack);
        // Creations that were started or refused report back first, so the rack is written from a
        // settled state.
        settle();
        const auto rewritten = engine->writeRackState();
        c.check (*engine, *rewritten);
    }
}

TEST_F (BrevoxaAudioProcessorRackState, AMissingRoutingKeepsTheRoutingAndGroups)
{
    // Both values are moved away from their defaults first; otherwise a reset could not be told
    // from a value that was kept.
    engine->getConsole().outputMap[2] = 7;
    engine->createGroup ("Keep");
    engine->readRackState (*parse ("<RACK_STATE/>"));
    EXPECT_EQ (engine->getConsole().outputMap[2].load(), 7);
    EXPECT_EQ (engine->getGroupName (1), "Keep");
}

TEST_F (BrevoxaAudioProcessorRackState, APadSampleIsLoadedFromAFullPathOnly)
{
    // A short WAV beside the test, named both ways.
    const auto sample = root / "kick.wav";
    {
        juce::WavAudioFormat wav;
        // The writer takes over the stream released to it and completes the WAV header when it is
        // destroyed, so this block has to end before an engine reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (sample.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> b (1, 100);
        b.clear();
        writer->writeFromAudioSampleBuffer (b, 0, 100);
    }

    // The same file by a path relative to the working directory.
    const juce::String relative = "../" + sample.getParentDirectory().getFileName() + "/kick.wav";
    // The working directory belongs to the whole process, so it is remembered here and put back at
    // the end for the tests that follow.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    (root / "sub").createDirectory();
    (root / "sub").setAsCurrentWorkingDirectory();

    for (const auto& [path, loads] :
         { std::pair<juce::String, bool> (sample.getFullPathName(), true), { relative, false } })
    {
        SCOPED_TRACE (path);
        createEngine();
        juce::XmlElement rack ("RACK_STATE");
        auto* e = rack.createNewChildElement ("INSTRUMENTS")
                      ->createNewChildElement ("BUILTIN_INSTRUMENT");
        e->setAttribute ("type", 2);
        e->setAttribute ("rmSamplePath0", path);
        engine->readRackState (rack);
        const auto& rm = *engine->getSlots().instrumentSlots[0]->rhythmMachine;
        // The pad takes on a path when the sample was accepted, so an empty path means that
        // nothing was loaded.
        EXPECT_EQ (rm.getPadSamplePath (0).isNotEmpty(), loads);
    }

    workingDirectory.setAsCurrentWorkingDirectory();
}

//==============================================================================
TEST_F (BrevoxaAudioProcessorRackState, OurPluginsWithStateSurviveAWriteAndReadAndRenderAlike)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    const auto latency = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    ASSERT_EQ (sine.name, "Tamberlo Test Sine");
    ASSERT_EQ (latency.name, "Tamberlo Test Latency");

    setParameter (*engine, "TAPE_LENGTH", 0.0f);
    setParameter (*engine, "DISABLE_SFX", 1.0f);
    engine->addBuiltInInstrument (BrevoxaAudioProcessor::monoSynthType);
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (sine, -1, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addMasterInsertPlugin (latency, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addTrackInsertPlugin (latency, 1, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->setAuxReturnPlugin (1, latency, done); }));
    engine->addBuiltInEffect (BrevoxaAudioProcessor::lineAmpType, -1,
                              BrevoxaAudioProcessor::masterInsertList);

    auto& s = engine->getSlots();
    const auto level = floatState (0.3f);
    s.instrumentSlots[1]->instance->setStateInformation (level.getData(), (int) level.getSize());
    // The length is given explicitly because the text holds a zero byte: 10 + 1 + 11 = 22 bytes.
    // State handled as a C string would be cut after "some state".
    const juce::MemoryBlock bytes ("some state\0with a zero", 22);
    s.masterInserts[0]->instance->setStateInformation (bytes.getData(), (int) bytes.getSize());
    engine->setInstrumentMidiChannel (1, 2);
    // Instrument outputs are numbered in pairs from 100, so slot 0 has its left at 100 and slot 1
    // at 102. The numbers depend on the order in which the instruments were added above.
    engine->getConsole().inputSource[0] = 102; // the sine's left
    engine->getConsole().inputSource[1] = 100; // the mono synthesizer's left
    engine->getSlots().keyboardTargetSlot = -2;

    const auto written = engine->writeRackState();

    auto fresh = makeEngine();
    knowAndHost (*fresh, sine);
    knowAndHost (*fresh, latency);
    // Parameters are not part of the rack element, so they are copied separately; without this the
    // two engines would render with different settings.
    fresh->parameters.replaceState (engine->parameters.copyState());
    fresh->getSlots().keyboardTargetSlot = -2;
    fresh->readRackState (*written);
    // Waits for the four hosted instances by name of their place. The mono synthesizer and the
    // line amp are built in and are there as soon as the rack has been read.
    runMessageLoopUntil (
        [&]
        {
            const auto& f = fresh->getSlots();
            return f.instrumentSlots.size() == 2 && f.instrumentSlots[1]->instance != nullptr
                   && f.masterInserts.size() == 2 && f.masterInserts[0]->instance != nullptr
                   && f.trackInserts.size() == 1 && f.trackInserts[0]->instance != nullptr
                   && f.aux2Plugin != nullptr;
        });

    EXPECT_EQ (textOf (*fresh->writeRackState()), textOf (*written));
    EXPECT_EQ (fresh->getSlots().instrumentSlots[1]->midiChannel.load(), 2);
    // A restored instance must be given its new engine as play head, just as a freshly added one
    // is, to learn the transport position.
    EXPECT_EQ (fresh->getSlots().instrumentSlots[1]->instance->getPlayHead(), fresh.get());

    // Both engines hear a note on channel 2 through the same rack.
    const auto render = [] (BrevoxaAudioProcessor& e)
    {
        // 100 blocks of 256 samples are 25,600 samples, a little over half a second at 48 kHz. The
        // note starts with block 20, at sample 5120, so some 20,000 samples follow it.
        constexpr int block = 256, blocks = 100;
        e.setPlayConfigDetails (2, 2, 48000.0, block);
        e.prepareToPlay (48000.0, block);
        // The same seed in both engines makes whatever is random in the signal equal, which the
        // comparison sample by sample needs.
        e.seedRandomGenerators (11);
        juce::AudioBuffer<float> out (2, block * blocks), buffer (2, block);
        juce::MidiBuffer midi;

        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            midi.clear();
            if (b == 20)
                midi.addEvent (juce::MidiMessage::noteOn (2, 69, 1.0f), 0);
            e.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                out.copyFrom (ch, b * block, buffer, ch, 0, block);
        }
        return out;
    };

    const auto original = render (*engine);
    const auto restored = render (*fresh);
    // Two silent outputs would also be alike, so the sound is checked before the comparison.
    ASSERT_GT (original.getMagnitude (0, 0, original.getNumSamples()), 0.05f)
        << "the sine is heard at its saved level";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < original.getNumSamples(); ++i)
            ASSERT_NEAR (restored.getSample (ch, i), original.getSample (ch, i), 1.0e-6f)
                << "channel " << ch << ", sample " << i;
}

TEST_F (BrevoxaAudioProcessorRackState, AHostedSlotWhileItsPluginLoadsIsWrittenAsItWasRead)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    knowAndHost (*engine, sine);
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (sine, -1, done); }));
    const auto written = engine->writeRackState();

    auto fresh = makeEngine();
    knowAndHost (*fresh, sine);
    fresh->readRackState (*written);
    // The message loop has not run since the rack was read, so the creation cannot have completed.
    // Pumping it before this line would make the check depend on timing.
    ASSERT_EQ (fresh->getSlots().instrumentSlots[0]->instance, nullptr) << "still loading";
    EXPECT_EQ (fresh->getSlots().instrumentSlots[0]->name, "Tamberlo Test Sine");
    EXPECT_EQ (textOf (*fresh->writeRackState()), textOf (*written));
    // The pending creation is allowed to finish while the engine it belongs to still exists.
    settle();
}

TEST_F (BrevoxaAudioProcessorRackState, AnAuxRestoreEmptiedWhileLoadingNeverArrives)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto latency = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    knowAndHost (*engine, latency);
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->setAuxReturnPlugin (1, latency, done); }));
    const auto written = engine->writeRackState();

    // `emptied` acts between the read and the arrival of the plug-in. The case "left alone" shows
    // that the plug-in does arrive otherwise, so its absence in the second case comes from the
    // removal and not from a restore that failed.
    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&)> emptied;
        bool arrives;
    };

    const Case cases[] = {
        { "left alone", [] (BrevoxaAudioProcessor&) {}, true },
        { "removed", [] (BrevoxaAudioProcessor& e) { e.removeAuxReturnPlugin (1); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto fresh = makeEngine();
        knowAndHost (*fresh, latency);
        fresh->readRackState (*written);
        // Aux returns count from 0 here, so index 1 is aux2Plugin in the slots and AUX2 in the
        // rack.
        ASSERT_TRUE (fresh->isAuxReturnLoading (1)) << "the element is kept, no plug-in yet";
        EXPECT_FALSE (fresh->isAuxReturnLoading (0));
        c.emptied (*fresh);
        settle();

        EXPECT_EQ (fresh->getSlots().aux2Plugin != nullptr, c.arrives);
        EXPECT_FALSE (fresh->isAuxReturnLoading (1));
        // Removing the aux must drop the kept element as well as the pending creation; otherwise
        // the next save would bring the plug-in back.
        EXPECT_EQ (fresh->writeRackState()->getChildByName ("AUX2") != nullptr, c.arrives);
    }
}

TEST_F (BrevoxaAudioProcessorRackState, ARefusedPluginStaysAPlaceholderAndIsWrittenBackUnchanged)
{
    if (pluginThreadsAreInvisible)
        GTEST_SKIP() << "our plug-ins' framework is not instrumented for ThreadSanitizer";

    const auto sine = describeOurVst3 (TAMBERLO_TEST_SINE_VST3);
    const auto latency = describeOurVst3 (TAMBERLO_TEST_LATENCY_VST3);
    knowAndHost (*engine, sine);
    knowAndHost (*engine, latency);
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addInstrumentPlugin (sine, -1, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->addMasterInsertPlugin (latency, done); }));
    ASSERT_TRUE (addHosted ([&] (auto done) { engine->setAuxReturnPlugin (0, latency, done); }));
    engine->setInstrumentMidiChannel (0, 5);
    const auto written = engine->writeRackState();
    // The load check's list goes by bare file name, while a scan's blacklist takes the full
    // identifier, so the two cases below block the same plug-in under different keys.
    const auto sineFile = juce::File (sine.fileOrIdentifier).getFileName();

    // `arrange` changes the engine or its copy of the rack before the read. `made` applies to the
    // instrument, the master insert and the aux return together.
    struct Case
    {
        const char* name;
        std::function<void (BrevoxaAudioProcessor&, juce::XmlElement& rack)> arrange;
        bool made;
    };

    const Case cases[] = {
        { "everything in order", [] (auto&, auto&) {}, true },
        { "hosting switched off",
          [] (BrevoxaAudioProcessor& e, auto&) { e.setPluginHostingEnabled (false); }, false },
        { "not in the known list",
          [] (BrevoxaAudioProcessor& e, auto&) { e.getPluginCatalogue().knownPluginList.clear(); },
          false },
        { "blocked by a scan",
          [&] (BrevoxaAudioProcessor& e, auto&)
          {
              e.getPluginCatalogue().knownPluginList.addToBlacklist (sine.fileOrIdentifier);
              e.getPluginCatalogue().knownPluginList.addToBlacklist (latency.fileOrIdentifier);
          },
          false },
        { "blocked by the load check",
          [&] (BrevoxaAudioProcessor&, auto&)
          {
              // The entry is added after the engine was made, so the block has to be noticed when
              // the rack is read, not just at construction.
              BlockedPluginsFile (root / "appdata").add (sineFile);
              BlockedPluginsFile (root / "appdata")
                  .add (juce::File (latency.fileOrIdentifier).getFileName());
          },
          false },
        { "a relative path",
          [] (BrevoxaAudioProcessor& e, juce::XmlElement& rack)
          {
              // This reaches the slots inside the lists. Under AUX1 the child is the PLUGIN
              // element itself, with no PLUGIN below it, so the aux is passed over here and
              // changed separately afterwards.
              for (auto* list : rack.getChildIterator())
                  for (auto* slot : list->getChildIterator())
                      if (auto* plugin = slot->getChildByName ("PLUGIN"))
                      {
                          const auto relative =
                              "../"
                              + juce::File (plugin->getStringAttribute ("file")).getFileName();
                          plugin->setAttribute ("file", relative);
                          // The path is held in two places, the description and the slot. Both are
                          // changed, so that neither still offers the full path.
                          slot->setAttribute ("customPath", relative);
                      }
              if (auto* aux = rack.getChildByName ("AUX1"))
              {
                  aux->getChildByName ("PLUGIN")->setAttribute ("file", "Latency.vst3");
                  aux->setAttribute ("customPath", "Latency.vst3");
              }
              // Even a known list that holds the same relative name.
              auto d = e.getPluginCatalogue().knownPluginList.getTypes()[0];
              d.fileOrIdentifier = "../" + juce::File (d.fileOrIdentifier).getFileName();
              e.getPluginCatalogue().knownPluginList.addType (d);
          },
          false },
    };

    // The blocked list is a file in the application data that the engines share, so it outlives an
    // engine and is deleted before each case as well as after the last.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        (root / "appdata").getChildFile (BlockedPluginsFile::fileName).deleteFile();
        auto fresh = makeEngine();
        knowAndHost (*fresh, sine);
        knowAndHost (*fresh, latency);
        // Each case changes a copy, so the relative paths of one do not leak into another.
        juce::XmlElement rack (*written);
        c.arrange (*fresh, rack);
        fresh->readRackState (rack);
        settle();

        const auto& f = fresh->getSlots();
        ASSERT_EQ (f.instrumentSlots.size(), 1u);
        ASSERT_EQ (f.masterInserts.size(), 1u);
        EXPECT_EQ (f.instrumentSlots[0]->instance != nullptr, c.made);
        EXPECT_EQ (f.masterInserts[0]->instance != nullptr, c.made);
        EXPECT_EQ (f.aux1Plugin != nullptr, c.made);
        // The channel belongs to the slot and not to the plug-in, so it is restored whether or not
        // an instance was made.
        EXPECT_EQ (f.instrumentSlots[0]->midiChannel.load(), 5);

        if (! c.made)
        {
            EXPECT_EQ (f.instrumentSlots[0]->name, "Tamberlo Test Sine") << "the placeholder";
            // The comparison is with the rack as `arrange` left it, not with `written`: a relative
            // path that was refused must come back as that same relative path.
            EXPECT_EQ (textOf (*fresh->writeRackState()), textOf (rack))
                << "written back unchanged";
        }
    }

    (root / "appdata").getChildFile (BlockedPluginsFile::fileName).deleteFile();
}

//==============================================================================
TEST_F (BrevoxaAudioProcessorRackState, TheStateBlobCarriesParametersRackAndAutomation)
{
    buildBuiltInRack (*engine);
    // A parameter, the rack and an automation mode are set, one of each kind the blob has to
    // carry, and each is checked in the second engine.
    setParameter (*engine, "VOL_3", 0.25f);
    engine->setAutomationMode (2, BrevoxaAudioProcessor::automationRead);

    juce::MemoryBlock blob;
    engine->getStateInformation (blob);

    auto fresh = makeEngine();
    fresh->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (fresh->parameters.getRawParameterValue ("VOL_3")->load(), 0.25f);
    EXPECT_EQ (fresh->getAutomationMode (2), BrevoxaAudioProcessor::automationRead);
    EXPECT_EQ (textOf (*fresh->writeRackState()), textOf (*engine->writeRackState()));

    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    const auto xml =
        BrevoxaAudioProcessor::getXmlFromBinary (again.getData(), (int) again.getSize());
    ASSERT_NE (xml, nullptr);
    // If reading left the RACK_STATE element in the parameter tree, saving would write it out
    // along with the newly made one, and the count would be 2.
    int racks = 0;
    for (const auto* child : xml->getChildWithTagNameIterator ("RACK_STATE"))
        racks += child != nullptr ? 1 : 0;
    EXPECT_EQ (racks, 1) << "the rack is not kept in the tree as well";

    // Another root leaves the parameters and still reads the rack.
    auto other = makeEngine();
    juce::XmlElement foreign ("SOMETHING");
    // addChildElement takes ownership, hence the release.
    foreign.addChildElement (engine->writeRackState().release());
    auto* p = foreign.createNewChildElement ("PARAM");
    p->setAttribute ("id", "VOL_3");
    p->setAttribute ("value", 0.5);
    juce::MemoryBlock foreignBlob;
    BrevoxaAudioProcessor::copyXmlToBinary (foreign, foreignBlob);
    // The value is taken from the engine and not assumed, so the check holds whatever the
    // parameter's default is.
    const auto before = other->parameters.getRawParameterValue ("VOL_3")->load();
    other->setStateInformation (foreignBlob.getData(), (int) foreignBlob.getSize());
    EXPECT_EQ (other->parameters.getRawParameterValue ("VOL_3")->load(), before);
    EXPECT_EQ (other->getSlots().instrumentSlots.size(), 5u);

    // Four bytes are shorter than the header that copyXmlToBinary puts in front of its text, so no
    // XML comes out. The five instruments are those from the read just before.
    other->setStateInformation ("junk", 4);
    EXPECT_EQ (other->getSlots().instrumentSlots.size(), 5u) << "junk changes nothing";
}

TEST_F (BrevoxaAudioProcessorRackState, ARestoredPluginAsksForTheConsoleRefresh)
{
    struct Counter : ConsoleRefreshTarget
    {
        void refreshConsole() override { ++count; }
        int count = 0;
    } counter;

    engine->setConsoleRefreshTarget (&counter);
    // An element the framework can read but not make (no such file) reaches the framework
    // once the rules allow it; one without a description never does.
    const juce::String path = (root / "Missing.vst3").getFullPathName();
    // Being known and hosted, this plug-in passes the rules and the framework tries to make it,
    // which fails for want of the file. A failed creation is still a completion, and that is what
    // asks for the refresh.
    juce::PluginDescription d;
    d.name = "Missing";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = path;
    knowAndHost (*engine, d);

    juce::XmlElement rack ("RACK_STATE");
    auto* list = rack.createNewChildElement ("INSTRUMENTS");
    auto* hosted = list->createNewChildElement ("INSTRUMENT");
    hosted->addChildElement (d.createXml().release());
    list->createNewChildElement ("INSTRUMENT");

    engine->readRackState (rack);
    runMessageLoopUntil (
        [&]
        {
            // Posted work is delivered by hand in each turn, so the wait does not depend on when
            // the engine would deliver it by itself.
            engine->deliverPostedWork();
            return counter.count > 0;
        });
    // Another stretch of the loop and one more delivery come before the exact count, so a late
    // second refresh would be caught. The element without a description must not add one.
    settle();
    engine->deliverPostedWork();
    EXPECT_EQ (counter.count, 1);
    EXPECT_EQ (engine->getSlots().instrumentSlots[0]->instance, nullptr);
    // The counter is a local and ends with this function, while the engine belongs to the fixture
    // and lives on, so the pointer is withdrawn first.
    engine->setConsoleRefreshTarget (nullptr);
}

//==============================================================================
namespace
{
/** A plug-in whose state reading waits until the test lets it go, and which
    notes the thread it is destroyed on. */
class SlowStatePlugin : public NamedInstance
{
public:
    SlowStatePlugin (juce::WaitableEvent& inStateToUse, juce::WaitableEvent& goOnToUse,
                     std::atomic<bool>& diedOnMessageThreadToUse)
        : NamedInstance (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo()),
                         "Slow"),
          inState (inStateToUse), goOn (goOnToUse), diedOnMessageThread (diedOnMessageThreadToUse)
    {
    }

    ~SlowStatePlugin() override
    {
        // The flag is false while the plug-in lives and also if it died on another thread. Only
        // true tells the test something, so the test waits for true.
        diedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    bool acceptsMidi() const override { return true; }

    void getStateInformation (juce::MemoryBlock& state) override
    {
        // The first event tells the test that the saver is inside this call; the second keeps it
        // there until the test has replaced the instance. The limit of ten seconds lets the thread
        // finish even if the test does not signal.
        inState.signal();
        goOn.wait (10000);
        state.append ("slow", 4);
    }

private:
    // The events and the flag belong to the test and are held by reference, so they must outlive
    // the plug-in; even its destructor writes to the flag.
    juce::WaitableEvent& inState;
    juce::WaitableEvent& goOn;
    std::atomic<bool>& diedOnMessageThread;
};
} // namespace

TEST_F (BrevoxaAudioProcessorRackState,
        AnInstanceReplacedWhileASaverReadsItLivesAndDiesOnTheMessageThread)
{
    juce::WaitableEvent inState, goOn;
    std::atomic<bool> diedOnMessageThread{ false };

    auto slot = std::make_shared<Instrument>();
    // The slot is filled by hand and pushed into the list, since this plug-in has no file from
    // which the engine could create it.
    slot->instance = std::make_shared<SlowStatePlugin> (inState, goOn, diedOnMessageThread);
    slot->name = "Slow";
    engine->getSlots().instrumentSlots.push_back (slot);

    std::unique_ptr<juce::XmlElement> written;
    juce::WaitableEvent saved;
    std::thread saver (
        [&]
        {
            written = engine->writeRackState();
            saved.signal();
        });

    // A successful wait proves that the saver has reached the plug-in's state reading, which is
    // the moment at which the instance has to be taken away.
    const bool reading = inState.wait (10000);
    if (reading)
    {
        // What a completion or a slot change does meanwhile on this thread.
        const auto hold = engine->getSlots().hold();
        // This gives up the slot's reference while the saver is still reading. The plug-in has to
        // live on through a reference of the saver's own, or its state could not be completed.
        slot->instance.reset();
    }
    // Signalled whether or not the wait succeeded, so that the saver can finish. The ASSERT on
    // `reading` comes after the join, because leaving the function with a joinable std::thread
    // would terminate the program.
    goOn.signal();
    saver.join();
    ASSERT_TRUE (reading);
    // After the join the signal has already been given, so a wait of zero is enough.
    ASSERT_TRUE (saved.wait (0));

    ASSERT_NE (written, nullptr);
    const auto* element = written->getChildByName ("INSTRUMENTS")->getFirstChildElement();
    ASSERT_NE (element, nullptr);
    // The four bytes appended after the instance was taken from its slot must be in the rack,
    // which shows that the saver finished with the plug-in it had begun to read.
    EXPECT_EQ (element->getStringAttribute ("state"),
               juce::MemoryBlock ("slow", 4).toBase64Encoding());

    // The saver is done and the slot is empty, yet the message loop has not run. The last
    // reference must therefore have been passed on to the message thread and not released on the
    // saver's.
    EXPECT_FALSE (diedOnMessageThread.load()) << "still waiting for the message thread";
    runMessageLoopUntil ([&] { return diedOnMessageThread.load(); });
}
