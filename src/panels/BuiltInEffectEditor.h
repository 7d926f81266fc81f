#pragma once

#include "EffectPanelGeometry.h"
#include "InteractiveEQDisplay.h"
#include "engine/SlotRack.h"
#include "look/CustomLookAndFeel.h"
#include "look/RackButtonLook.h"
#include "look/ScaledPicture.h"
#include "look/TimerRepaints.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class BrevoxaAudioProcessor;

/** The panel of a built-in effect (types 1 to 7): a fixed 700 x 354 face,
    ContentLayer, scaled uniformly and centred in whatever size the window
    has, with bars on two sides when the shapes differ.

    In insert mode (a slot given) the controls start from the slot's values
    and write every change back into the slot's atomics, marking the reel
    changed; the callback picks them up with its next block. In aux mode (no
    slot) each control is attached to the engine's "INT_" parameter of its ID;
    an ID without a parameter leaves its control unattached.

    The editor wears the flat look when that is the application's default,
    else its own hardware look, under which it draws the chassis picture from
    a copy kept at the size shown. Message thread. */
class BuiltInEffectEditor : public juce::Component
{
public:
    BuiltInEffectEditor (BrevoxaAudioProcessor& engine, int type,
                         std::shared_ptr<SlotRack::InsertPlugin> slot);
    ~BuiltInEffectEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void parentHierarchyChanged() override;

    /** The control surface of one effect type, in face units. */
    class ContentLayer : public juce::Component,
                         private juce::Slider::Listener,
                         private juce::ComboBox::Listener,
                         private juce::Timer
    {
    public:
        ContentLayer (BrevoxaAudioProcessor& engine, int type,
                      std::shared_ptr<SlotRack::InsertPlugin> slot);
        ~ContentLayer() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void lookAndFeelChanged() override;

        /** One poll of the panel's timer. */
        void runTimerTick() { timerCallback(); }

        int getType() const noexcept { return type; }
        bool isInsertMode() const noexcept { return slot != nullptr; }
        float getMeterLevel() const noexcept { return meterLevel; }
        const TimerRepaints& getTimerRepaints() const noexcept { return timerRepaints; }

        /** The controls, by component ID ("INT_REV_DECAY"); null for none. */
        juce::Component* findControl (const juce::String& id) const;

        juce::ComboBox combo;
        std::array<juce::Slider, 5> sliders;
        std::array<juce::TextButton, 7> modeButtons;
        juce::TextButton echoSyncButton{ "BPM SYNC" }, modulatorSyncButton{ "BPM SYNC" };
        juce::OwnedArray<juce::Label> labels;
        std::unique_ptr<InteractiveEQDisplay> eqDisplay;

    private:
        struct SliderSpec;
        void buildCombo (const juce::String& caption, const juce::String& id,
                         const juce::StringArray& items, SlotRack::InsertPlugin::Int* field);
        void buildSlider (size_t index, const SliderSpec& spec);
        void buildSyncButton (juce::TextButton& button, const juce::String& id,
                              SlotRack::InsertPlugin::Bool* field);
        void buildModeButtons();
        juce::Label& addCaption (const juce::String& text);
        void sliderValueChanged (juce::Slider*) override;
        void comboBoxChanged (juce::ComboBox*) override;
        void timerCallback() override;
        bool isSynced (SlotRack::InsertPlugin::Bool* field, const char* parameterId) const;
        bool echoSynced() const;
        bool modulatorSynced() const;
        int modulatorMode() const;
        void layOutRow (const EffectPanelGeometry::Inner& inner);
        void paintMeter (juce::Graphics&, const EffectPanelGeometry::Inner& inner, bool flat);

        BrevoxaAudioProcessor& engine;
        const int type;
        std::shared_ptr<SlotRack::InsertPlugin> slot;
        float meterLevel = 0.0f;
        RackButtonLook buttonLook;
        TimerRepaints timerRepaints;

        std::array<SlotRack::InsertPlugin::Float*, 5> sliderFields{};
        SlotRack::InsertPlugin::Int* comboField = nullptr;
        int numSliders = 0;
        juce::TextButton* syncButton = nullptr;

        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>>
            sliderAttachments;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentLayer)
    };

    ContentLayer& getContent() noexcept { return content; }

    /** Where the face sits in an editor of this size. */
    static juce::Rectangle<int> faceArea (juce::Rectangle<int> editorBounds) noexcept;
    /** The uniform scale and centring that put the face there. */
    static juce::AffineTransform faceTransform (int width, int height) noexcept;
    /** The bars' colour: the flat look's background (black when that is dark)
        or the hardware grey. */
    static juce::Colour barColour();

    const ScaledPicture& getChassis() const noexcept { return chassis; }

private:
    void chooseLook();

    CustomLookAndFeel ownLook;
    ScaledPicture chassis{ "effect_chassis.png" };
    ContentLayer content;
    bool beingDestroyed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BuiltInEffectEditor)
};
