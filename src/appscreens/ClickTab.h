#pragma once

#include "look/DetentedSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class BrevoxaAudioProcessor;

/** The settings panel's "METRONOME" page: the reel's tempo, time signature
    and click subdivision, filled once from the engine, and the click volume
    bound to "CLICK_VOL". Message thread. */
class ClickTab : public juce::Component
{
public:
    explicit ClickTab (BrevoxaAudioProcessor& engine);
    ~ClickTab() override;

    /** The numerator choice's item for a numerator: 1-9 themselves, 12 id 10,
        none or less the "4"; 0 (nothing shown) for any other. Any thread. */
    static int numeratorItemId (int beatsPerBar) noexcept;
    /** The denominator choice's item for a beat unit (/ 4 for any unknown). */
    static int denominatorItemId (int beatUnit) noexcept;

    /** Hands tempo, signature and subdivision to the engine and renders the
        click when there is one; every control's change action. */
    void applyTimeSettings();

    void resized() override;

    DetentedSlider& getTempoSlider() noexcept { return tempoSlider; }
    juce::Slider& getVolumeSlider() noexcept { return volumeSlider; }
    juce::Label& getVolumeCaption() noexcept { return volumeCaption; }
    juce::ComboBox& getNumeratorChoice() noexcept { return numeratorChoice; }
    juce::ComboBox& getDenominatorChoice() noexcept { return denominatorChoice; }
    juce::ComboBox& getSubdivisionChoice() noexcept { return subdivisionChoice; }

private:
    BrevoxaAudioProcessor& engine;
    DetentedSlider tempoSlider;
    juce::Slider volumeSlider;
    std::unique_ptr<juce::SliderParameterAttachment> volumeAttachment;
    juce::ComboBox numeratorChoice, denominatorChoice, subdivisionChoice;
    juce::Label tempoCaption, volumeCaption, signatureCaption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickTab)
};
