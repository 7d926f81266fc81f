#pragma once

#include "PluginLibraryMenu.h"
#include "RackLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class BrevoxaAudioProcessor;

/** The studio rack inside the console: a scrolling column of the engine's
    instrument slots, input inserts and aux returns, from which the user loads
    built-in devices and hosted plug-ins, routes a new instrument to tracks,
    opens a slot's editor, sets an instrument's MIDI channel, clears its
    learned controls and removes a slot. The slots are the engine's; the rack
    reads them whenever it rebuilds and changes them through the engine's
    operations, which mark the reel changed. Message thread. */
class StudioRackComponent : public juce::Component
{
public:
    explicit StudioRackComponent (BrevoxaAudioProcessor& engine);
    ~StudioRackComponent() override;

    /** Set by the owner; called after the routing dialog routed tracks. */
    std::function<void()> onRackChanged;

    /** Every unit and header anew from the engine. */
    void rebuildUnits();
    void resized() override;
    void lookAndFeelChanged() override;

    /** The headers' orange, or the shade of it nearest to it that reads on
        the chassis behind the rack under the current look. */
    static juce::Colour headerColour();

    /** The library menu for a target (0 instrument, 1 input insert, 2 and 3
        the aux returns), its answer handed to libraryItemChosen. */
    void showPluginLibraryMenu (int target);
    /** Acts on a library menu answer (0: dismissed) made from `menu`. */
    void libraryItemChosen (int target, int itemId, const PluginLibraryMenu& menu);

    /** The "Route Instrument" question for instrument slot `slot`;
        `completion` runs once it is closed, whatever the answer. */
    juce::AlertWindow* showRouteInstrumentDialog (int slot, std::function<void()> completion);

    /** Remembers a window the rack opened (built-in instrument and effect windows). */
    void trackOpenWindow (juce::Component* window);
    /** Deletes every window the rack is tracking. */
    void closeTrackedWindows();
    int getNumTrackedWindows() const;

    /** Brings forward aux `aux` (1 or 2)'s built-in effect window, or opens one. */
    void openAuxEffectWindow (int aux, int type);
    /** Erases the learned controls of instrument slot `slot`'s type. */
    void clearInstrumentMidiMappings (int slot);

    /** A hosted plug-in's editor window: brought forward, else opened. */
    void openPluginEditor (juce::AudioProcessor* processor);
    void closePluginEditorWindow (juce::AudioProcessor* processor);

    juce::Component& getContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    const juce::OwnedArray<juce::Component>& getUnits() const noexcept { return units; }
    const juce::OwnedArray<juce::Label>& getHeaders() const noexcept { return headers; }

private:
    std::unique_ptr<juce::Component> makeUnit (const RackLayout::Row& row);
    std::unique_ptr<juce::Component> makeInstrumentUnit (const RackLayout::Row& row);
    std::unique_ptr<juce::Component> makeInsertUnit (const RackLayout::Row& row);
    std::unique_ptr<juce::Component> makeAuxUnit (const RackLayout::Row& row);
    /** The first live tracked window of type Window that `matches`. */
    template <typename Window, typename Matches>
    Window* findTracked (Matches matches) const
    {
        for (const auto& tracked : openWindows)
            if (auto* window = dynamic_cast<Window*> (tracked.getComponent());
                window != nullptr && matches (*window))
                return window;

        return nullptr;
    }

    void openInstrumentWindow (int slot);
    void openInsertEffectWindow (int slot);
    void addBuiltInEffect (int target, int type);
    void loadHostedPlugin (int target, const juce::PluginDescription& description);
    void hostedLoadDone (int target, const juce::String& pluginName, bool created);

    juce::Array<juce::Component::SafePointer<juce::Component>> openWindows;
    BrevoxaAudioProcessor& engine;
    juce::Viewport viewport;
    juce::Component content;
    juce::OwnedArray<juce::Component> units;
    juce::OwnedArray<juce::Label> headers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioRackComponent)
};
