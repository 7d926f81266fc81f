/*
 * Turns the instrument, aux and insert slots, with the console routing, into a RACK_STATE element
 * and back, and joins that element with the parameters and the automation in the processor's state
 * blob. Writing copies the slot lists under the slot lock and asks the plug-ins for their states
 * from those copies afterwards; the aux returns are read with the lock held. Reading swaps the old
 * rack out, lists a placeholder slot at once and starts an asynchronous creation whose callback
 * later puts the instance into that slot. Until that succeeds, the slot's saved element is what a
 * save writes back, so a plug-in that did not load keeps its settings. Attribute names and
 * defaults on the two sides must stay in step.
 */
#include "BrevoxaAudioProcessor.h"

#include "PluginStateRestore.h"
#include "plugins/PluginLoadCheck.h"

#include <array>
#include <tuple>
#include <utility>

// The "RACK_STATE" element of a reel's settings.xml and of the processor
// state. Its tag and attribute names are a stored file format: never rename.

namespace
{
namespace tag
{
constexpr auto rack = "RACK_STATE";
constexpr auto instruments = "INSTRUMENTS";
constexpr auto instrument = "INSTRUMENT";
constexpr auto builtInInstrument = "BUILTIN_INSTRUMENT";
constexpr auto plugin = "PLUGIN";
constexpr auto routing = "ROUTING";
constexpr auto builtInPrefix = "BUILTIN_";
constexpr auto automation = "AUTOMATION";
} // namespace tag

using HostedSlot = SlotRack::HostedSlot;
using SharedInstance = SlotRack::SharedInstance;

/** The three insert lists: their element, their entries' element and kind. */
struct InsertListTags
{
    const char* list;
    const char* entry;
    HostedSlot kind;
};

// The position counts as well as the names: writeRackState's arrays and the choice of list in
// readRackState take 0 as the input, 1 as the track and 2 as the master inserts, so a new order
// here must be made there too.
constexpr std::array<InsertListTags, 3> insertLists{ {
    { "INSERTS", "INSERT_PLUGIN", HostedSlot::inputInsert },
    { "TRACK_INSERTS", "TRACK_PLUGIN", HostedSlot::trackInsert },
    { "MASTER_INSERTS", "MASTER_PLUGIN", HostedSlot::masterInsert },
} };

// Stands in for a slot's name when the saved description has none, and for an aux return's path
// text when its element has no customPath.
constexpr const char* loadingName = "Loading...";

// Makes the numbered attribute names: "outMap_" and 3 give "outMap_3".
juce::String numbered (const char* prefix, int n)
{
    return juce::String (prefix) + juce::String (n);
}

/** The writer's copies of the slots go back to the message thread, where
    the last share of a plug-in (or of a slot removed meanwhile) must go:
    a completion or a removal may have let go of the rack's own share while
    they were read. */
template <typename... Held>
void releaseOnMessageThread (Held&&... held)
{
    // Asked for without creating one: with no message manager there is no queue to post to.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    // Nothing has been moved yet at this point, so the copies stay with the caller and end with
    // its own locals.
    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    // The empty body is enough: the shares live in the posted message and go with it on the
    // message thread.
    juce::MessageManager::callAsync ([kept = std::make_tuple (std::move (held)...)] {});
}

/** A saved placeholder, written back as it was read; a slot setting the
    user changed since is brought up to date. */
std::unique_ptr<juce::XmlElement> copyOfSaved (const juce::XmlElement& saved)
{
    // A deep copy, because the saved element is const and shared with the slot, while callers go
    // on to set attributes on what they get.
    return std::make_unique<juce::XmlElement> (saved);
}

// readDefault must be the default the reader uses for this attribute, so that a missing attribute
// still compares as the reader would see it. With no targetTrack and a slot value of -1 the
// element stays as it was; a slot value of 3 adds targetTrack="3".
void keepIntAttribute (juce::XmlElement& e, const char* name, int value, int readDefault)
{
    if (e.getIntAttribute (name, readDefault) != value)
        e.setAttribute (name, value);
}

// A missing flag counts as false, as it does for the reader, so a bypass that is off adds nothing
// to an element without one.
void keepFlagAttribute (juce::XmlElement& e, const char* name, bool value)
{
    if (e.getBoolAttribute (name, false) != value)
        e.setAttribute (name, value ? 1 : 0);
}

// found is false both without a PLUGIN child and when the child cannot be read as a description.
// Callers after a display name use the result without looking at found and test the name for empty
// instead.
juce::PluginDescription readDescription (const juce::XmlElement& element, bool& found)
{
    juce::PluginDescription description;
    const auto* xml = element.getChildByName (tag::plugin);
    found = xml != nullptr && description.loadFromXml (*xml);
    return description;
}

// The test is for presence, not content: an attribute that is there but empty gives an empty path,
// which admitRestoredPlugin refuses. writePluginSlot leaves the attribute out when it has no path,
// and the description's own file then counts.
juce::String savedPath (const juce::XmlElement& element, const juce::PluginDescription& d)
{
    return element.hasAttribute ("customPath") ? element.getStringAttribute ("customPath")
                                               : d.fileOrIdentifier;
}

/** Output and pre maps: decimal as written, or hexadecimal as older files
    have it (every character a hex digit and at least one a letter; the low
    31 bits count). */
int readChannelMask (const juce::XmlElement& routing, const juce::String& name, int readDefault)
{
    if (! routing.hasAttribute (name))
        return readDefault;

    const auto text = routing.getStringAttribute (name);
    // The letter decides: "c" gives 12 and "1F" gives 31, but "12" has no letter and is read as
    // decimal 12. A minus sign fails the first test, so a negative number, which is how an int
    // with its top bit set is written, is read as decimal.
    const auto isHex = text.isNotEmpty() && text.containsOnly ("0123456789abcdefABCDEF")
                       && text.containsAnyOf ("abcdefABCDEF");

    // The mask drops bit 31 and what lies above it, so the result is not negative: "8000000f"
    // gives 15.
    if (isHex)
        return (int) (text.getHexValue64() & 0x7fffffff);

    return text.getIntValue();
}

// One bit per master channel: 0 and 1 give 1 | 2 = 3, and the same channel twice gives a single
// bit, so 2 and 2 give 4. Masking with 31 keeps the shift defined for any stored number; -1
// becomes bit 31.
int defaultOutputMap (int masterL, int masterR) noexcept
{
    return (int) ((1u << ((unsigned) masterL & 31u)) | (1u << ((unsigned) masterR & 31u)));
}

/** A type this version does not know keeps its settings and stays silent. */
const char* effectSlotName (int type) noexcept
{
    const auto* name = SlotRack::builtInEffectName (type);
    return name != nullptr ? name : "Unknown Effect";
}

/** Every built-in insert carries all seven kinds' settings, written in this
    order whatever its type. */
void writeBuiltInInsertValues (juce::XmlElement& e, const SlotRack::InsertPlugin& s)
{
    // readBuiltInInsertValues looks for these same names and takes its fallback when one is
    // missing, without any sign of it, so a new or changed setting needs its line in both. The
    // values are loaded one at a time, and a control moved during a save may come out as a mix of
    // old and new settings.
    e.setAttribute ("revType", s.revType.load());
    e.setAttribute ("revDecay", (double) s.revDecay.load());
    e.setAttribute ("revDamp", (double) s.revDamp.load());
    e.setAttribute ("revMix", (double) s.revMix.load());
    e.setAttribute ("revPan", (double) s.revPan.load());
    e.setAttribute ("echoTime", (double) s.echoTime.load());
    e.setAttribute ("echoFb", (double) s.echoFb.load());
    e.setAttribute ("echoAge", s.echoAge.load());
    e.setAttribute ("echoMix", (double) s.echoMix.load());
    e.setAttribute ("echoPan", (double) s.echoPan.load());
    e.setAttribute ("echoSync", s.echoSync.load() ? 1 : 0);
    e.setAttribute ("echoDrive", (double) s.echoDrive.load());
    e.setAttribute ("laGain", (double) s.laGain.load());
    e.setAttribute ("laReduction", (double) s.laReduction.load());
    e.setAttribute ("laMode", s.laMode.load());
    e.setAttribute ("fetInput", (double) s.fetInput.load());
    e.setAttribute ("fetOutput", (double) s.fetOutput.load());
    e.setAttribute ("fetAttack", (double) s.fetAttack.load());
    e.setAttribute ("fetRelease", (double) s.fetRelease.load());
    e.setAttribute ("fetRatio", s.fetRatio.load());
    e.setAttribute ("gainLevel", (double) s.gainLevel.load());
    e.setAttribute ("mfxType", s.mfxType.load());
    e.setAttribute ("mfxP1", (double) s.mfxP1.load());
    e.setAttribute ("mfxP2", (double) s.mfxP2.load());
    e.setAttribute ("mfxSync", s.mfxSync.load() ? 1 : 0);

    for (int band = 0; band < 5; ++band)
    {
        e.setAttribute (numbered ("eqFreq", band), (double) s.eqFreq[band].load());
        e.setAttribute (numbered ("eqGain", band), (double) s.eqGain[band].load());
        e.setAttribute (numbered ("eqQ", band), (double) s.eqQ[band].load());
    }
}

// The fallbacks are what an element without the attribute loads as, so changing one changes how
// such a reel sounds. The slot must already be prepared: the values read here are meant to stand
// over whatever the preparation set.
void readBuiltInInsertValues (const juce::XmlElement& e, SlotRack::InsertPlugin& s)
{
    const auto real = [&e] (const char* name, double fallback)
    { return (float) e.getDoubleAttribute (name, fallback); };

    s.revType = e.getIntAttribute ("revType", 1);
    s.revDecay = real ("revDecay", 0.5);
    s.revDamp = real ("revDamp", 0.5);
    s.revMix = real ("revMix", 0.5);
    s.revPan = real ("revPan", 0.0);
    s.echoTime = real ("echoTime", 300.0);
    s.echoFb = real ("echoFb", 0.4);
    s.echoAge = e.getIntAttribute ("echoAge", 1);
    s.echoMix = real ("echoMix", 0.5);
    s.echoPan = real ("echoPan", 0.0);
    s.echoSync = e.getBoolAttribute ("echoSync", false);
    s.echoDrive = real ("echoDrive", -6.0);
    s.laGain = real ("laGain", 50.0);
    s.laReduction = real ("laReduction", 0.0);
    s.laMode = e.getIntAttribute ("laMode", 0);
    s.fetInput = real ("fetInput", 0.0);
    s.fetOutput = real ("fetOutput", 0.0);
    s.fetAttack = real ("fetAttack", 0.8);
    s.fetRelease = real ("fetRelease", 500.0);
    s.fetRatio = e.getIntAttribute ("fetRatio", 0);
    s.gainLevel = real ("gainLevel", 0.0);
    s.mfxType = e.getIntAttribute ("mfxType", 0);
    s.mfxP1 = real ("mfxP1", 0.5);
    s.mfxP2 = real ("mfxP2", 0.5);
    s.mfxSync = e.getBoolAttribute ("mfxSync", false);

    for (int band = 0; band < 5; ++band)
    {
        // A missing band keeps the slot's own frequency and Q.
        s.eqFreq[band] = real (numbered ("eqFreq", band).toRawUTF8(), s.eqFreq[band].load());
        // A missing gain becomes 0 instead of keeping the slot's value. The pointer from toRawUTF8
        // belongs to a temporary string, which lives until the end of the full statement and so
        // outlasts the call.
        s.eqGain[band] = real (numbered ("eqGain", band).toRawUTF8(), 0.0);
        s.eqQ[band] = real (numbered ("eqQ", band).toRawUTF8(), s.eqQ[band].load());
    }
}

// A test of the text alone, without a look at the disk. Parent steps are matched as whole path
// parts: "/a/../b" and "/a/.." are refused, while "/a/..b" passes.
bool isPlainAbsolutePath (const juce::String& path)
{
    // "~" is absolute to the framework but names somebody's home; a reel from
    // elsewhere may name anything, so only a full path counts.
    return juce::File::isAbsolutePath (path) && ! path.startsWithChar ('~')
           && ! path.contains ("/../") && ! path.contains ("\\..\\") && ! path.endsWith ("/..");
}
} // namespace

//==============================================================================
// Writing

/** A slot as the writer copied it under the slot lock. */
template <typename Holder>
struct HeldSlot
{
    // Two separate shares: this one keeps the slot itself when it is removed from the rack during
    // a save, the next keeps the plug-in when the slot is given another.
    std::shared_ptr<Holder> slot;
    SharedInstance instance;
    // Const, so the writer can read it without the lock; a slot lets go of its share but does not
    // alter the element.
    std::shared_ptr<const juce::XmlElement> saved;
    // Copied with the rest because installRestoredPlugin may set the slot's path under the lock
    // while the writer is working outside it.
    juce::String path, presetName;
};

// The class has to declare this type for writeInsertSlot to name it in its signature; completing
// it here keeps the HeldSlot template local.
struct BrevoxaAudioProcessor::HeldInsert : HeldSlot<InsertPlugin>
{
};

// Gives an empty pointer for a null instance, so a caller that goes on to set attributes must test
// the instance first, as the callers here do. It runs the plug-in's own code, which may take long;
// the instance must stay alive throughout, through a share or the slot lock.
std::unique_ptr<juce::XmlElement>
BrevoxaAudioProcessor::writePluginSlot (juce::AudioPluginInstance* instance, const juce::String& t,
                                        const juce::String& path)
{
    if (instance == nullptr)
        return {};

    auto element = std::make_unique<juce::XmlElement> (t);
    juce::PluginDescription description;
    instance->fillInPluginDescription (description);
    // The parent element owns its children, hence release() here and at the other addChildElement
    // calls.
    element->addChildElement (description.createXml().release());

    // Left out when empty, so that savedPath falls back to the description's file on reading.
    if (path.isNotEmpty())
        element->setAttribute ("customPath", path);

    juce::MemoryBlock state;
    instance->getStateInformation (state);
    // This is JUCE's own text form, with the byte count ahead of the data, and not standard
    // Base64. MemoryBlock::fromBase64Encoding in readPluginSlot is its counterpart.
    element->setAttribute ("state", state.toBase64Encoding());
    return element;
}

// The order of the cases matters. A live instance is asked for its present state, a built-in
// effect writes its values, and a hosted slot still without an instance writes back the element it
// was read from. A hosted slot with neither adds nothing to the list.
void BrevoxaAudioProcessor::writeInsertSlot (juce::XmlElement& list, const HeldInsert& held,
                                             const juce::String& t)
{
    const auto& s = *held.slot;

    if (held.instance != nullptr)
    {
        auto e = writePluginSlot (held.instance.get(), t, held.path);
        e->setAttribute ("targetTrack", s.targetTrack.load());
        e->setAttribute ("bypass", s.bypass.load() ? 1 : 0);
        list.addChildElement (e.release());
    }
    else if (s.type != hostedEffect)
    {
        // The prefix is how the two kinds are told apart later: INSERT_PLUGIN becomes
        // BUILTIN_INSERT_PLUGIN, and readInsertChainState tests for the start of the tag.
        auto* e = list.createNewChildElement (tag::builtInPrefix + t);
        e->setAttribute ("type", s.type);
        e->setAttribute ("targetTrack", s.targetTrack.load());
        e->setAttribute ("bypass", s.bypass.load() ? 1 : 0);
        writeBuiltInInsertValues (*e, s);
    }
    else if (held.saved != nullptr)
    {
        auto e = copyOfSaved (*held.saved);
        // -1 is the default readInsertChainState uses for a missing targetTrack; the two must
        // agree.
        keepIntAttribute (*e, "targetTrack", s.targetTrack.load(), -1);
        keepFlagAttribute (*e, "bypass", s.bypass.load());
        list.addChildElement (e.release());
    }
}

// May run on a saving thread as well as on the message thread. The slot lock is taken twice, once
// for the lists and once for the aux returns, so the aux part can be a moment newer than the rest.
// Bypass, target track and MIDI channel are loaded from the live slots as their elements are
// written.
std::unique_ptr<juce::XmlElement> BrevoxaAudioProcessor::writeRackState()
{
    auto rack = std::make_unique<juce::XmlElement> (tag::rack);
    rack->setAttribute ("aux1BuiltIn", slots.aux1BuiltIn.load());
    rack->setAttribute ("aux2BuiltIn", slots.aux2BuiltIn.load());

    // Copies of the lists, with each slot's plug-in share and texts, so that
    // the plug-ins' states (which can be large) are read outside the lock and
    // an instance replaced meanwhile stays alive until read.
    std::vector<HeldSlot<InstrumentPlugin>> instruments;
    std::array<std::vector<HeldInsert>, 3> inserts;

    {
        // Held for the copying alone. The block ends before a plug-in from the lists is asked for
        // its state, so a slow one does not keep others waiting for the lock.
        const auto hold = slots.hold();

        for (const auto& slot : slots.instrumentSlots)
            instruments.push_back (
                { slot, slot->instance, slot->savedElement, slot->customPath, slot->presetName });

        // Same order as insertLists, since the index i also picks the element names further down.
        const std::array<const SlotRack::InsertList*, 3> lists{ &slots.inputInserts,
                                                                &slots.trackInserts,
                                                                &slots.masterInserts };

        for (size_t i = 0; i < lists.size(); ++i)
            for (const auto& slot : *lists[i])
            {
                // presetName stays empty, as writeInsertSlot has no use for it.
                HeldInsert held;
                held.slot = slot;
                held.instance = slot->instance;
                held.saved = slot->savedElement;
                held.path = slot->customPath;
                inserts[i].push_back (std::move (held));
            }
    }

    auto* instrumentList = rack->createNewChildElement (tag::instruments);

    for (const auto& held : instruments)
    {
        const auto& s = *held.slot;
        std::unique_ptr<juce::XmlElement> e;

        // The same three cases in the same order as writeInsertSlot: live instance, built-in type,
        // saved element.
        if (held.instance != nullptr)
        {
            e = writePluginSlot (held.instance.get(), tag::instrument, held.path);
            e->setAttribute ("midiChannel", s.midiChannel.load());
        }
        else if (s.type != hostedInstrument)
        {
            e = std::make_unique<juce::XmlElement> (tag::builtInInstrument);
            e->setAttribute ("type", s.type);
            e->setAttribute ("presetName", held.presetName);

            // A slot holds one of these devices or none. One without a device, as
            // readBuiltInInstrument makes for a type it does not know, writes just its type,
            // preset name and channel.
            if (s.rhythmMachine != nullptr)
                s.rhythmMachine->writeState (*e);
            else if (s.tannerinSynth != nullptr)
                s.tannerinSynth->writeState (*e);
            else if (s.stageKeyboard != nullptr)
                s.stageKeyboard->writeState (*e);
            else if (s.polySynth != nullptr)
                s.polySynth->writeState (*e);
            else if (s.monoSynth != nullptr)
                s.monoSynth->writeState (*e);

            e->setAttribute ("midiChannel", s.midiChannel.load());
        }
        else if (held.saved != nullptr)
        {
            e = copyOfSaved (*held.saved);
            // 0 is the channel the reader takes when the attribute is missing.
            keepIntAttribute (*e, "midiChannel", s.midiChannel.load(), 0);
        }

        // Still null for a hosted slot with neither an instance nor a saved element; such a slot
        // leaves no entry.
        if (e != nullptr)
            instrumentList->addChildElement (e.release());
    }

    {
        std::unique_ptr<juce::XmlElement> aux1, aux2;
        {
            // An aux plug-in has a single owner, so the writer cannot take a share of it as it
            // does for the lists. The lock is what keeps the plug-in alive here, and it must be
            // held until its state has been read.
            const auto hold = slots.hold();
            const auto auxElement = [] (juce::AudioPluginInstance* plugin, const char* t,
                                        const juce::String& path,
                                        const std::shared_ptr<const juce::XmlElement>& saved)
            {
                if (plugin != nullptr)
                    return writePluginSlot (plugin, t, path);

                // With neither a plug-in nor a saved element there is no AUX element at all, which
                // readAuxReturn takes as an empty return.
                return saved != nullptr ? copyOfSaved (*saved) : nullptr;
            };

            aux1 = auxElement (slots.aux1Plugin.get(), "AUX1", slots.aux1CustomPath,
                               slots.aux1SavedElement);
            aux2 = auxElement (slots.aux2Plugin.get(), "AUX2", slots.aux2CustomPath,
                               slots.aux2SavedElement);
        }

        if (aux1 != nullptr)
            rack->addChildElement (aux1.release());
        if (aux2 != nullptr)
            rack->addChildElement (aux2.release());
    }

    for (size_t i = 0; i < insertLists.size(); ++i)
    {
        auto* list = rack->createNewChildElement (insertLists[i].list);

        for (const auto& held : inserts[i])
            writeInsertSlot (*list, held, insertLists[i].entry);
    }

    writeRouting (*rack);

    // The lists must not be used after this: when called off the message thread, they have been
    // moved into the message.
    releaseOnMessageThread (std::move (instruments), std::move (inserts));
    return rack;
}

void BrevoxaAudioProcessor::writeRouting (juce::XmlElement& rack) const
{
    auto* routing = rack.createNewChildElement (tag::routing);
    routing->setAttribute ("masterL", console.masterL.load());
    routing->setAttribute ("masterR", console.masterR.load());

    // Groups count from 1 and tracks from 0, in the stored names too: the first group is grpEn_1
    // and the first track is track_0.
    for (int g = 1; g <= numGroups; ++g)
    {
        const auto i = (size_t) g;
        routing->setAttribute (numbered ("grpEn_", g), lanes.groupEnabled[i].load() ? 1 : 0);
        routing->setAttribute (numbered ("grpName_", g), lanes.getGroupName (g));
        routing->setAttribute (numbered ("grpLnkMS_", g),
                               lanes.groupLinkMuteSolo[i].load() ? 1 : 0);
        routing->setAttribute (numbered ("grpLnkPan_", g), lanes.groupLinkPan[i].load() ? 1 : 0);
        routing->setAttribute (numbered ("grpLnkEQ_", g), lanes.groupLinkEqTrim[i].load() ? 1 : 0);
    }

    for (int t = 0; t < maxRoutedTracks; ++t)
    {
        const auto i = (size_t) t;
        routing->setAttribute (numbered ("track_", t), console.inputSource[i].load());
        routing->setAttribute (numbered ("group_", t), lanes.laneGroup[i].load());
        // An int is written in decimal, without letters, so readChannelMask cannot take it for the
        // older hexadecimal form.
        routing->setAttribute (numbered ("outMap_", t), console.outputMap[i].load());
        routing->setAttribute (numbered ("preMap_", t), console.preMap[i].load());
    }
}

//==============================================================================
// Reading

std::optional<juce::PluginDescription>
BrevoxaAudioProcessor::admitRestoredPlugin (const juce::PluginDescription& saved,
                                            const juce::String& path) const
{
    // A reel names files that load as code when it opens, and reels come from
    // other people's backups: only what this machine's scan knows is made.
    if (! isPluginHostingEnabled() || ! isPlainAbsolutePath (path))
        return std::nullopt;

    // Holds the best match so far. A match by name is kept as second best while the search goes
    // on; a match of both ids replaces it and ends the search.
    std::optional<juce::PluginDescription> known;

    for (const auto& type : pluginCatalogue.knownPluginList.getTypes())
    {
        if (type.fileOrIdentifier != path)
            continue;

        if (type.uniqueId == saved.uniqueId && type.deprecatedUid == saved.deprecatedUid)
        {
            known = type;
            break;
        }

        // A bundle that moved keeps its plug-ins' names.
        if (! known.has_value() && type.name == saved.name)
            known = type;
    }

    if (! known.has_value() || ! isPlainAbsolutePath (known->fileOrIdentifier)
        || pluginCatalogue.isBlocked (path) || pluginCatalogue.isBlocked (*known))
        return std::nullopt;

    // The scan's own description is handed out, not the reel's, so what gets created rests on what
    // this machine found at that path.
    return known;
}

// A refusal calls done with no instance before this returns, which during readRackState means with
// the slot lock held. Otherwise the creation is started and its result comes later. The element is
// read during the call and not kept, so the caller may let it go afterwards.
void BrevoxaAudioProcessor::readPluginSlot (const juce::XmlElement* element, HostedSlot kind,
                                            PluginSlotDone done)
{
    // Refers to done by reference, so it must not be called once done has been moved into the
    // restore below.
    const auto refuse = [&done]
    {
        if (done != nullptr)
            done (nullptr, {});
    };

    if (element == nullptr)
        return refuse();

    bool found = false;
    const auto saved = readDescription (*element, found);

    if (! found)
        return refuse();

    const auto path = savedPath (*element, saved);

    // A plug-in that moved from where its description says goes through the
    // load check in a child process first; one the check refuses is blocked.
    if (path.isNotEmpty() && path != saved.fileOrIdentifier && isPlainAbsolutePath (path)
        && juce::File (path).exists() && isPluginHostingEnabled())
    {
        // The scanner program is looked for beside the running executable.
        const PluginLoadCheck check (
            { folders.appData,
              juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                  .getSiblingFile ("kvl_scanner"),
              8000, nullptr });
        // A copy goes to the check, so that the admission below compares the ids as the reel saved
        // them, whatever the check does to its argument.
        juce::PluginDescription checked (saved);

        if (! check.validatePluginInScanner (path, checked, false))
            return refuse();
    }

    // Passing the load check does not settle it: the path must be in the scan's list and not
    // blocked either way.
    const auto admitted = admitRestoredPlugin (saved, path);

    if (! admitted.has_value())
        return refuse();

    juce::MemoryBlock state;

    if (element->hasAttribute ("state"))
        state.fromBase64Encoding (element->getStringAttribute ("state"));

    // The framework keeps a copy of its callback: the restore is shared by them
    // and goes with the last. An engine that has gone gets nothing and tells nothing.
    auto restore =
        std::make_shared<PluginStateRestore> (std::move (state), path, kind, std::move (done));
    pluginFormats.createPluginInstanceAsync (
        *admitted, slotSampleRate(), slotBlockSize(),
        [restore, engine = juce::WeakReference<BrevoxaAudioProcessor> (this)] (
            std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String&)
        {
            if (auto* e = engine.get())
            {
                // Rate and block size are asked for again, since they may have changed between the
                // request and its completion.
                restore->finish (std::move (instance), *e, e->slotSampleRate(), e->slotBlockSize());
                e->postConsoleRefresh();
            }
        });
}

// Makes the slot with its device from the type, then hands the same element to the device for its
// settings. It neither lists the slot nor reads its MIDI channel; readRackState does both.
std::shared_ptr<BrevoxaAudioProcessor::InstrumentPlugin>
BrevoxaAudioProcessor::readBuiltInInstrument (const juce::XmlElement& e)
{
    const auto type = e.getIntAttribute ("type", 0);
    auto slot = SlotRack::makeBuiltInInstrument (type, slotSampleRate(), slotBlockSize());

    if (slot == nullptr)
    {
        // A type this version does not know: kept (and written back) without a device.
        slot = std::make_shared<InstrumentPlugin>();
        slot->type = type;
        slot->name = "KVL Quillan Poly Synthesizer";
    }

    slot->presetName = e.getStringAttribute ("presetName", "Default");

    if (slot->rhythmMachine != nullptr)
        slot->rhythmMachine->readState (e, audioFormats);
    else if (slot->tannerinSynth != nullptr)
        slot->tannerinSynth->readState (e);
    else if (slot->stageKeyboard != nullptr)
        slot->stageKeyboard->readState (e);
    else if (slot->polySynth != nullptr)
        slot->polySynth->readState (e, PolySynth::StateSource::rack);
    else if (slot->monoSynth != nullptr)
        slot->monoSynth->readState (e);

    return slot;
}

// Gives the callback that turns a placeholder into a live slot; instruments and inserts share it.
// It holds its own share of the slot, so one removed from the rack in the meantime is still valid:
// the instance goes into it and both end together.
template <typename Slot>
BrevoxaAudioProcessor::PluginSlotDone
BrevoxaAudioProcessor::installRestoredPlugin (std::shared_ptr<Slot> slot)
{
    return [engine = juce::WeakReference<BrevoxaAudioProcessor> (this),
            slot] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& path)
    {
        // Without an instance the slot stays as it is, name and saved element included, and the
        // next save writes the element back.
        if (instance == nullptr || engine == nullptr)
            return;

        // The slot's former instance dies here, after the lock is let go.
        SharedInstance replaced;
        {
            const auto hold = engine->slots.hold();
            // Instance, name, path and saved element change within one hold, so writeRackState
            // copies the slot either as a placeholder or as a live one, not as half of both.
            replaced = std::exchange (slot->instance, std::move (instance));
            slot->name = slot->instance->getName();
            slot->customPath = path;
            slot->savedElement.reset();
        }
    };
}

// Lists a placeholder at once and asks for the plug-in afterwards, so the rack keeps the order of
// the file however long the creations take. It changes the slot list, so the caller must hold the
// slot lock.
void BrevoxaAudioProcessor::readHostedInstrument (const juce::XmlElement& e, bool readChannel)
{
    auto slot = std::make_shared<InstrumentPlugin>();

    // Not read for the older single instrument, whose slot keeps the channel it was made with.
    if (readChannel)
        slot->midiChannel = e.getIntAttribute ("midiChannel", 0);

    bool found = false;
    const auto description = readDescription (e, found);
    slot->name = description.name.isNotEmpty() ? description.name : loadingName;
    slot->customPath = savedPath (e, description);
    // A copy, because the tree this element belongs to may be gone before the plug-in is ready or
    // the reel is saved again.
    slot->savedElement = std::make_shared<const juce::XmlElement> (e);
    slots.instrumentSlots.push_back (slot);

    readPluginSlot (&e, HostedSlot::instrument, installRestoredPlugin (slot));
}

// Adds one entry to the list under the caller's slot lock: a built-in effect complete with its
// values, or a placeholder for a hosted one. A tag without the built-in prefix is taken as hosted.
void BrevoxaAudioProcessor::readInsertChainState (const juce::XmlElement& e,
                                                  SlotRack::InsertList& list, HostedSlot kind)
{
    auto slot = std::make_shared<InsertPlugin>();

    if (e.getTagName().startsWith (tag::builtInPrefix))
    {
        slot->type = e.getIntAttribute ("type", 0);
        slot->targetTrack = e.getIntAttribute ("targetTrack", -1);
        slot->bypass = e.getBoolAttribute ("bypass", false);
        slot->name = effectSlotName (slot->type);
        // Prepared before its values are read, so that the stored settings have the last word.
        SlotRack::prepareBuiltInEffect (*slot, slotSampleRate(), slotBlockSize());
        readBuiltInInsertValues (e, *slot);
        list.push_back (std::move (slot));
        return;
    }

    bool found = false;
    const auto description = readDescription (e, found);
    slot->name = description.name.isNotEmpty() ? description.name : loadingName;
    slot->targetTrack = e.getIntAttribute ("targetTrack", -1);
    slot->bypass = e.getBoolAttribute ("bypass", false);
    slot->customPath = savedPath (e, description);
    slot->savedElement = std::make_shared<const juce::XmlElement> (e);
    list.push_back (slot);

    readPluginSlot (&e, kind, installRestoredPlugin (slot));
}

// aux is 1 or 2. The caller holds the slot lock, and a refused plug-in calls back while it is
// still held, taking it a second time.
void BrevoxaAudioProcessor::readAuxReturn (const juce::XmlElement& rack, int aux)
{
    const auto* name = aux == 1 ? "AUX1" : "AUX2";
    auto& plugin = aux == 1 ? slots.aux1Plugin : slots.aux2Plugin;
    auto& path = aux == 1 ? slots.aux1CustomPath : slots.aux2CustomPath;
    auto& saved = aux == 1 ? slots.aux1SavedElement : slots.aux2SavedElement;

    // readRackState has already moved the old plug-in out, so this does not destroy one under its
    // lock.
    plugin.reset();
    saved.reset();
    // Raised even when the return ends up empty, so that an earlier request still under way cannot
    // fill it. If one reel's request got 5 and the next load raises this to 6, the first
    // completion finds 6 and its instance is dropped.
    const auto generation = ++auxPluginGeneration[(size_t) (aux - 1)];
    const auto* element = rack.getChildByName (name);

    if (element == nullptr)
    {
        path = {};
        return;
    }

    // Shown while the plug-in is being made; the callback below replaces it with the real path, or
    // clears it if there is no instance.
    path = element->getStringAttribute ("customPath", loadingName);
    saved = std::make_shared<const juce::XmlElement> (*element);

    readPluginSlot (
        element, HostedSlot::auxReturn,
        [engine = juce::WeakReference<BrevoxaAudioProcessor> (this), aux, generation] (
            std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& newPath)
        {
            // Gone, or the return was emptied or given another plug-in since.
            if (engine == nullptr || engine->auxPluginGeneration[(size_t) (aux - 1)] != generation)
                return;

            auto& s = engine->slots;
            // Declared ahead of the lock on purpose: locals end in reverse order, so the lock is
            // released first and the former plug-in is destroyed after it.
            std::unique_ptr<juce::AudioPluginInstance> replaced;
            const auto hold = s.hold();
            auto& auxPath = aux == 1 ? s.aux1CustomPath : s.aux2CustomPath;

            if (instance == nullptr)
            {
                // The element stays saved, so the next save keeps it.
                auxPath = {};
                return;
            }

            replaced = std::exchange (aux == 1 ? s.aux1Plugin : s.aux2Plugin, std::move (instance));
            auxPath = newPath;
            (aux == 1 ? s.aux1SavedElement : s.aux2SavedElement).reset();
        });
}

void BrevoxaAudioProcessor::readRouting (const juce::XmlElement& r)
{
    // The master channels come first because a track without an output map defaults to them: with
    // 0 and 1, a missing outMap_ gives 3.
    const auto masterL = r.getIntAttribute ("masterL", 0);
    const auto masterR = r.getIntAttribute ("masterR", 1);
    console.masterL = masterL;
    console.masterR = masterR;

    for (int g = 1; g <= numGroups; ++g)
    {
        const auto i = (size_t) g;
        lanes.groupEnabled[i] = r.getBoolAttribute (numbered ("grpEn_", g), false);
        lanes.setGroupName (
            g, r.getStringAttribute (numbered ("grpName_", g), numbered ("Group ", g)));
        // Linked mute and solo default to on, unlike the other two links, so a file without these
        // attributes loads with that link set.
        lanes.groupLinkMuteSolo[i] = r.getBoolAttribute (numbered ("grpLnkMS_", g), true);
        lanes.groupLinkPan[i] = r.getBoolAttribute (numbered ("grpLnkPan_", g), false);
        lanes.groupLinkEqTrim[i] = r.getBoolAttribute (numbered ("grpLnkEQ_", g), false);
    }

    for (int t = 0; t < maxRoutedTracks; ++t)
    {
        const auto i = (size_t) t;
        // -1 is also what resetRack gives the input sources.
        console.inputSource[i] = r.getIntAttribute (numbered ("track_", t), -1);
        lanes.laneGroup[i] = r.getIntAttribute (numbered ("group_", t), 0);
        console.outputMap[i] =
            readChannelMask (r, numbered ("outMap_", t), defaultOutputMap (masterL, masterR));
        console.preMap[i] = readChannelMask (r, numbered ("preMap_", t), 0);
    }
}

// Replaces the rack in one hold of the slot lock and returns before the hosted plug-ins need be
// ready; they arrive later through their callbacks. The old slots and aux plug-ins move into the
// locals below, which outlive the lock.
void BrevoxaAudioProcessor::readRackState (const juce::XmlElement& rack)
{
    // The old rack goes after the lock, on this thread.
    std::vector<std::shared_ptr<InstrumentPlugin>> oldInstruments;
    std::array<SlotRack::InsertList, 3> oldInserts;
    std::unique_ptr<juce::AudioPluginInstance> oldAux1, oldAux2;

    // Suspended first and locked second, the same order as in applyReelLoad.
    suspendProcessing (true);
    {
        // applyReelLoad calls this with the slot lock already held, and a refused aux plug-in
        // takes it once more, so the lock has to allow the same thread in again.
        const auto hold = slots.hold();

        oldInstruments = std::exchange (slots.instrumentSlots, {});

        if (const auto* list = rack.getChildByName (tag::instruments))
        {
            for (const auto* child : list->getChildIterator())
            {
                if (child->hasTagName (tag::builtInInstrument))
                {
                    auto slot = readBuiltInInstrument (*child);
                    // Read here because readBuiltInInstrument leaves the channel to its caller.
                    slot->midiChannel = child->getIntAttribute ("midiChannel", 0);
                    slots.instrumentSlots.push_back (std::move (slot));
                }
                else
                {
                    readHostedInstrument (*child, true);
                }
            }
        }

        // Older reels held one instrument beside the list, or none at all.
        if (const auto* single = rack.getChildByName (tag::instrument))
        {
            // Added behind whatever INSTRUMENTS gave. writeRackState puts instruments inside that
            // list and not directly in the rack, so its own output does not come this way.
            readHostedInstrument (*single, false);
        }
        else if (const auto type = rack.getIntAttribute ("builtInInstrument", 0); type != 0)
        {
            // This older form has a type and nothing else, so the device keeps the settings it is
            // made with; type 0 means there was no instrument.
            auto slot = SlotRack::makeBuiltInInstrument (type, slotSampleRate(), slotBlockSize());

            if (slot == nullptr)
            {
                slot = std::make_shared<InstrumentPlugin>();
                slot->type = type;
                slot->name = "KVL Quillan Poly Synthesizer";
            }

            slots.instrumentSlots.push_back (std::move (slot));
        }

        slots.aux1BuiltIn = rack.getIntAttribute ("aux1BuiltIn", 0);
        slots.aux2BuiltIn = rack.getIntAttribute ("aux2BuiltIn", 0);
        // Taken out before readAuxReturn, whose reset would otherwise destroy the old plug-ins
        // while the lock is held.
        oldAux1 = std::move (slots.aux1Plugin);
        oldAux2 = std::move (slots.aux2Plugin);
        readAuxReturn (rack, 1);
        readAuxReturn (rack, 2);

        for (size_t i = 0; i < insertLists.size(); ++i)
        {
            auto& list = i == 0   ? slots.inputInserts
                         : i == 1 ? slots.trackInserts
                                  : slots.masterInserts;
            oldInserts[i] = std::exchange (list, {});
            list.reserve (32);

            if (const auto* element = rack.getChildByName (insertLists[i].list))
                for (const auto* child : element->getChildIterator())
                    readInsertChainState (*child, list, insertLists[i].kind);
        }

        // Without a ROUTING element the console and the groups keep their present values.
        if (const auto* routing = rack.getChildByName (tag::routing))
            readRouting (*routing);

        // A flag, not a count: a caller's own suspension ends here too, while
        // its slot lock keeps the callback silent until it lets go.
        suspendProcessing (false);
    }
}

//==============================================================================
// The processor's state blob

void BrevoxaAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    // copyState flushes the parameter values into the tree under its own lock.
    auto xml = parameters.copyState().createXml();

    if (xml == nullptr)
        xml = std::make_unique<juce::XmlElement> (parameters.state.getType().toString());

    xml->addChildElement (writeRackState().release());
    xml->addChildElement (writeAutomation().release());
    copyXmlToBinary (*xml, destination);
}

// Restores the parameters, then the rack, then the automation. A part missing from the blob leaves
// what is loaded untouched, and data that cannot be read as XML changes nothing.
void BrevoxaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    // The tag guards the parameters alone: under another tag the rack and the automation are still
    // looked for below.
    if (xml->hasTagName (parameters.state.getType().toString()))
    {
        // The rack and the lanes are not the tree's: kept in it, they would be
        // written twice by the next getStateInformation and the older one read.
        juce::XmlElement tree (*xml);
        // Deleted from the copy, since both elements are still read from xml further down.
        tree.deleteAllChildElementsWithTagName (tag::rack);
        tree.deleteAllChildElementsWithTagName (tag::automation);
        parameters.replaceState (juce::ValueTree::fromXml (tree));
        restoreTempoFromState();
    }

    if (const auto* rack = xml->getChildByName (tag::rack))
        readRackState (*rack);

    if (const auto* automation = xml->getChildByName (tag::automation))
    {
        suspendProcessing (true);
        {
            // The inner block releases the slot lock before processing is allowed to run again.
            const auto hold = slots.hold();
            lanes.readAutomation (*automation);
        }
        suspendProcessing (false);
    }
}
