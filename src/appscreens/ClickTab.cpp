/*
 * Edits the reel's tempo, time signature and click subdivision. The constructor copies the
 * engine's values into the controls first and attaches the change actions afterwards, so that
 * filling the page does not write back to the engine. From then on a change to the tempo or to one
 * of the three choices runs applyTimeSettings, which sends all of these settings together. The
 * volume goes its own way, through a parameter attachment.
 */
#include "ClickTab.h"

#include "SettingsStyles.h"
#include "engine/BrevoxaAudioProcessor.h"

#include <cmath>
#include <tuple>

namespace
{
constexpr int beatUnits[] = { 2, 4, 8, 16 }; // denominator ids 1-4
} // namespace

ClickTab::ClickTab (BrevoxaAudioProcessor& e) : engine (e)
{
    SettingsStyles::addCaption (*this, tempoCaption, "BPM");
    SettingsStyles::addCaption (*this, volumeCaption, "VOLUME");
    SettingsStyles::addCaption (*this, signatureCaption, "SIGNATURE");

    const auto tempo = engine.getProjectTempo();
    // A project tempo of zero or less counts as unset and is shown as 120.
    SettingsStyles::styleValueBar (*this, tempoSlider, 40.0, 240.0, tempo > 0.0 ? tempo : 120.0,
                                   {});
    // Keeps the tempo to whole beats per minute: 120.4 becomes 120.
    tempoSlider.customSnap = [] (double bpm) { return std::round (bpm); };
    tempoSlider.onValueChange = [this] { applyTimeSettings(); };

    SettingsStyles::styleValueBar (*this, volumeSlider, 0.0, 1.0, 0.5, {});

    // If the parameter does not exist, the slider stays unattached at 0.5.
    if (auto* volume = engine.parameters.getParameter ("CLICK_VOL"))
    {
        volumeAttachment = std::make_unique<juce::SliderParameterAttachment> (
            *volume, volumeSlider, engine.parameters.undoManager);

        // The attachment's text would show the parameter's seven decimals.
        volumeSlider.textFromValueFunction = [] (double value) { return juce::String (value, 2); };
        // The attachment has already set a text, so the new two-decimal format needs an explicit
        // refresh.
        volumeSlider.updateText();
    }

    // "VOLUME" is wider than its 40-pixel place: no margins, and squeezed
    // rather than cut.
    volumeCaption.setBorderSize ({});
    volumeCaption.setMinimumHorizontalScale (0.8f);

    for (int n = 1; n <= 9; ++n)
        numeratorChoice.addItem (juce::String (n), n);

    // Here id and value part ways: ids 1 to 9 equal their numerators, but 12 has id 10. Code that
    // needs the number must read the item's text, as applyTimeSettings does.
    numeratorChoice.addItem ("12", 10);
    numeratorChoice.setSelectedId (numeratorItemId (engine.getBeatsPerBar()),
                                   juce::dontSendNotification);

    denominatorChoice.addItemList ({ "/ 2", "/ 4", "/ 8", "/ 16" }, 1);
    denominatorChoice.setSelectedId (denominatorItemId (engine.getBeatUnit()),
                                     juce::dontSendNotification);

    subdivisionChoice.addItemList ({ "No Subdiv", "1/8 Notes", "1/16 Notes" }, 1);
    // The stored subdivision counts from 0, the item ids from 1; applyTimeSettings subtracts the 1
    // again.
    subdivisionChoice.setSelectedId (1 + engine.getStoredClickSubdivision(),
                                     juce::dontSendNotification);

    for (auto* choice : { &numeratorChoice, &denominatorChoice, &subdivisionChoice })
    {
        choice->onChange = [this] { applyTimeSettings(); };
        addAndMakeVisible (*choice);
    }
}

ClickTab::~ClickTab()
{
    // The attachment refers to the slider and has to go first.
    volumeAttachment.reset();
}

int ClickTab::numeratorItemId (int beatsPerBar) noexcept
{
    if (beatsPerBar <= 0)
        return 4;

    if (beatsPerBar <= 9)
        return beatsPerBar;

    // 12 gives id 10, while 11 gives 0 and leaves the choice empty.
    return beatsPerBar == 12 ? 10 : 0;
}

// The ids follow the order of beatUnits, so a unit of 8, at index 2, gives id 3. The items added
// in the constructor must keep the same order.
int ClickTab::denominatorItemId (int beatUnit) noexcept
{
    for (int i = 0; i < 4; ++i)
        if (beatUnits[i] == beatUnit)
            return i + 1;

    return 2;
}

void ClickTab::applyTimeSettings()
{
    const auto hasClick = engine.getClickTrack() != nullptr;
    const auto tempo = tempoSlider.getValue();
    // An empty choice (a numerator it does not offer) reads 0, which the
    // engine raises to 1.
    const auto numerator = numeratorChoice.getText().getIntValue();
    // The limits keep the index into beatUnits valid even when nothing is selected: id 0 becomes
    // 1.
    const auto denominatorId = juce::jlimit (1, 4, denominatorChoice.getSelectedId());
    const auto subdivision = juce::jmax (0, subdivisionChoice.getSelectedId() - 1);

    const auto signature = [this]
    {
        return std::make_tuple (engine.getProjectTempo(), engine.getBeatsPerBar(),
                                engine.getBeatUnit());
    };
    // Compares the engine's own values before and after, not the controls' values, since the
    // engine may adjust what it is given.
    const auto before = signature();

    engine.setStoredClickSubdivision (subdivision);
    engine.setProjectTempo (tempo, numerator, beatUnits[denominatorId - 1]);

    // A changed tempo or signature has re-rendered the click already (with the
    // subdivision just stored); rendering means up to an hour of audio, so it
    // is done once.
    if (hasClick && signature() == before)
        engine.renderClickTrack (engine.getProjectTempo(), engine.getBeatsPerBar(),
                                 engine.getBeatUnit(), subdivision);
}

void ClickTab::resized()
{
    // Centres a column 280 wide: in a page of 400 it starts at 60, and the sliders end at 60 + 50
    // + 230 = 340, its right edge.
    const auto x0 = (getWidth() - 280) / 2;

    tempoCaption.setBounds (x0, 40, 40, 25);
    tempoSlider.setBounds (x0 + 50, 40, 230, 25);
    volumeCaption.setBounds (x0, 80, 40, 25);
    volumeSlider.setBounds (x0 + 50, 80, 230, 25);
    signatureCaption.setBounds (x0, 120, 80, 25);
    numeratorChoice.setBounds (x0 + 90, 120, 60, 25);
    denominatorChoice.setBounds (x0 + 160, 120, 60, 25);
    subdivisionChoice.setBounds (x0, 160, 280, 25);
}
