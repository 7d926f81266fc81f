#include "BrevoxaAudioProcessor.h"

#include "reels/AutomationFile.h"

#include <algorithm>

namespace
{
static_assert (BrevoxaAudioProcessor::numAutomationLanes == AutomationFile::numLanes,
               "the automation file holds every lane");
static_assert (std::atomic<bool>::is_always_lock_free, "group flags are read lock-free");

// Strip parameter families a track swap exchanges, in the order they are exchanged.
constexpr const char* stripFamilies[] = { "VOL_",         "PAN_",         "TRIM_",   "EQ_HIGH_",
                                          "EQ_MID_FREQ_", "EQ_MID_GAIN_", "EQ_LOW_", "AUX1_",
                                          "AUX2_",        "MUTE_",        "SOLO_",   "PHASE_",
                                          "MON_",         "EQ_PRE_" };

juce::String laneParameterId (int lane)
{
    if (lane == BrevoxaAudioProcessor::firstAuxLane)
        return "AUX1_RETURN";
    if (lane == BrevoxaAudioProcessor::firstAuxLane + 1)
        return "AUX2_RETURN";
    return "VOL_" + juce::String (lane + 1);
}

juce::String defaultGroupName (int group)
{
    return group == 0 ? juce::String ("None") : "Group " + juce::String (group);
}

juce::Identifier trackNameId (int index)
{
    return "TrackName_" + juce::String (index + 1);
}

template <typename Value>
void exchange (std::atomic<Value>& x, std::atomic<Value>& y) noexcept
{
    y.store (x.exchange (y.load()));
}
} // namespace

//==============================================================================
void BrevoxaAudioProcessor::initialiseGroupsAndLanes()
{
    resetGroups();

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        automationModes[(size_t) lane] = 0;
        laneLatched[(size_t) lane] = false;
        pendingFaderValue[(size_t) lane] = -1.0f;
    }
}

void BrevoxaAudioProcessor::resetGroups()
{
    {
        const juce::ScopedLock sl (groupNameLock);

        for (int g = 0; g <= numGroups; ++g)
            groupNames[(size_t) g] = defaultGroupName (g);
    }

    for (int g = 0; g <= numGroups; ++g)
    {
        groupEnabled[(size_t) g] = false;
        groupLinkMuteSolo[(size_t) g] = g > 0;
        groupLinkPan[(size_t) g] = false;
        groupLinkEqTrim[(size_t) g] = false;
    }

    for (auto& group : laneGroup)
        group = 0;
}

int BrevoxaAudioProcessor::createGroup (const juce::String& name)
{
    for (int g = 1; g <= numGroups; ++g)
    {
        if (groupEnabled[(size_t) g].load())
            continue;

        groupEnabled[(size_t) g] = true;

        if (name.isNotEmpty())
            setGroupName (g, name);

        return g;
    }

    return -1;
}

void BrevoxaAudioProcessor::setGroupName (int group, const juce::String& name)
{
    if (group < 1 || group > numGroups)
        return;

    const juce::ScopedLock sl (groupNameLock);
    groupNames[(size_t) group] = name;
}

juce::String BrevoxaAudioProcessor::getGroupName (int group) const
{
    if (! juce::isPositiveAndNotGreaterThan (group, numGroups))
        return {};

    const juce::ScopedLock sl (groupNameLock);
    return groupNames[(size_t) group];
}

bool BrevoxaAudioProcessor::isGroupEnabled (int group) const noexcept
{
    return group >= 1 && group <= numGroups && groupEnabled[(size_t) group].load();
}

//==============================================================================
void BrevoxaAudioProcessor::setAutomationMode (int lane, int mode) noexcept
{
    if (juce::isPositiveAndBelow (lane, numAutomationLanes))
        automationModes[(size_t) lane] = mode;
}

int BrevoxaAudioProcessor::getAutomationMode (int lane) const noexcept
{
    return juce::isPositiveAndBelow (lane, numAutomationLanes)
               ? automationModes[(size_t) lane].load()
               : 0;
}

float* BrevoxaAudioProcessor::getAutomationCurve (int lane) noexcept
{
    return juce::isPositiveAndBelow (lane, numAutomationLanes) && getAutomationLaneLength() > 0
               ? automationCurves.getWritePointer (lane)
               : nullptr;
}

bool BrevoxaAudioProcessor::isLaneLatched (int lane) const noexcept
{
    return juce::isPositiveAndBelow (lane, numAutomationLanes) && laneLatched[(size_t) lane];
}

float BrevoxaAudioProcessor::laneParameterValue (int lane) const
{
    auto* parameter = parameters.getParameter (laneParameterId (lane));
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

void BrevoxaAudioProcessor::fillLaneFromFader (int lane) noexcept
{
    if (auto* curve = getAutomationCurve (lane))
        std::fill (curve, curve + getAutomationLaneLength(), laneParameterValue (lane));
}

void BrevoxaAudioProcessor::prepareAutomationLanes()
{
    if (getAutomationLaneLength() > 0)
        return;

    {
        const juce::ScopedLock sl (automationLock);
        automationCurves.setSize (numAutomationLanes, automationLaneLength);
    }

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        fillLaneFromFader (lane);
        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
        pendingFaderValue[(size_t) lane] = -1.0f;
    }
}

void BrevoxaAudioProcessor::resetFaderAutomation (int lane)
{
    if (! juce::isPositiveAndBelow (lane, numAutomationLanes))
        return;

    const juce::ScopedLock sl (automationLock);
    fillLaneFromFader (lane);
    laneLatched[(size_t) lane] = false;
}

void BrevoxaAudioProcessor::resetAutomation()
{
    const juce::ScopedLock sl (automationLock);
    automationCurves.clear();

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
    }
}

void BrevoxaAudioProcessor::resetAutomationToFaders()
{
    const juce::ScopedLock sl (automationLock);

    for (int lane = 0; lane < numAutomationLanes; ++lane)
    {
        if (lane >= trackCount && lane < firstAuxLane)
            continue; // lanes of absent tracks keep what they hold

        automationModes[(size_t) lane] = 0;
        laneTouched[(size_t) lane] = false;
        laneLatched[(size_t) lane] = false;
        fillLaneFromFader (lane);
    }
}

//==============================================================================
void BrevoxaAudioProcessor::swapTracks (int a, int b)
{
    if (a == b || ! juce::isPositiveAndBelow (a, trackCount)
        || ! juce::isPositiveAndBelow (b, trackCount))
        return;

    // The save lock first: a recovery write reads the track buffers without
    // suspending processing, so it must not see them change hands.
    const juce::ScopedLock saving (saveLock);
    suspendProcessing (true);

    {
        const juce::ScopedLock slots (slotLock);
        auto& trackA = *tracks[(size_t) a];
        auto& trackB = *tracks[(size_t) b];

        // Each buffer keeps its place in tape time.
        const auto secondsA = trackA.getPositionSeconds();
        const auto secondsB = trackB.getPositionSeconds();
        trackA.swapTapeWith (trackB);
        trackA.setPositionSeconds (secondsB);
        trackB.setPositionSeconds (secondsA);

        exchange (inputSource[(size_t) a], inputSource[(size_t) b]);
        exchange (outputMap[(size_t) a], outputMap[(size_t) b]);
        exchange (preMap[(size_t) a], preMap[(size_t) b]);
        exchange (automationModes[(size_t) a], automationModes[(size_t) b]);
        exchange (laneGroup[(size_t) a], laneGroup[(size_t) b]);

        // No block runs, so the curves change without the automation lock.
        if (getAutomationLaneLength() > 0)
            std::swap_ranges (automationCurves.getWritePointer (a),
                              automationCurves.getWritePointer (a) + getAutomationLaneLength(),
                              automationCurves.getWritePointer (b));

        for (auto* family : stripFamilies)
        {
            auto* first = parameters.getParameter (family + juce::String (a + 1));
            auto* second = parameters.getParameter (family + juce::String (b + 1));

            if (first == nullptr || second == nullptr)
                continue;

            const auto firstValue = first->getValue();
            const auto secondValue = second->getValue();
            first->setValueNotifyingHost (secondValue);
            second->setValueNotifyingHost (firstValue);
        }

        // An unnamed track stays unnamed on its new place, so it shows its new number.
        auto& state = parameters.state;
        const auto nameA = state.getProperty (trackNameId (a));
        const auto nameB = state.getProperty (trackNameId (b));
        const auto hadA = state.hasProperty (trackNameId (a));
        const auto hadB = state.hasProperty (trackNameId (b));

        if (hadB)
            state.setProperty (trackNameId (a), nameB, nullptr);
        else
            state.removeProperty (trackNameId (a), nullptr);

        if (hadA)
            state.setProperty (trackNameId (b), nameA, nullptr);
        else
            state.removeProperty (trackNameId (b), nullptr);

        for (auto& insert : trackInserts)
        {
            if (insert == nullptr)
                continue;

            const auto target = insert->targetTrack.load();

            if (target == a)
                insert->targetTrack = b;
            else if (target == b)
                insert->targetTrack = a;
        }

        trackA.setDirty (true);
        trackB.setDirty (true);
        suspendProcessing (false);
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> BrevoxaAudioProcessor::writeAutomation() const
{
    const auto pause = juce::MessageManager::existsAndIsCurrentThread()
                           ? AutomationFile::PauseBetweenLanes::no
                           : AutomationFile::PauseBetweenLanes::yes;
    return AutomationFile::createElement (automationCurves, automationModes, trackCount, pause);
}

juce::Result BrevoxaAudioProcessor::readAutomation (const juce::XmlElement& element)
{
    if (auto checked = AutomationFile::validate (element); checked.failed())
        return checked;

    // One hold for the reset and the fill: no block ever reads a half-filled lane.
    const juce::ScopedLock sl (automationLock);
    resetAutomation();
    AutomationFile::apply (element, automationCurves, automationModes);
    return juce::Result::ok();
}
