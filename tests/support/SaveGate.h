#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "support/QuietProcessor.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

/** A reel save held part-way for as long as a test wants: a plug-in in an
    instrument slot whose state the save reads waits there until the test
    opens the gate. The save runs on a thread of its own and notes when it
    returned. The reel is named, so that the save writes it. */
class SaveGate
{
public:
    explicit SaveGate (BrevoxaAudioProcessor& e) : engine (e)
    {
        slot = std::make_shared<BrevoxaAudioProcessor::InstrumentPlugin>();
        slot->instance = std::make_shared<Gated> (*this);
        slot->name = "Gated";
        engine.getSlots().instrumentSlots.push_back (slot);
    }

    ~SaveGate()
    {
        open();

        if (saver.joinable())
            saver.join();

        auto& slots = engine.getSlots().instrumentSlots;
        slots.erase (std::remove (slots.begin(), slots.end(), slot), slots.end());
    }

    /** Starts the save and waits until it is held; false when it never got there. */
    bool startAndHold()
    {
        saver = std::thread (
            [this]
            {
                saved = engine.saveReel (BrevoxaAudioProcessor::mainSlot).wasOk();
                returned = true;
            });

        return held.wait (30000);
    }

    /** Lets the save go on. */
    void open()
    {
        opened = true;
        goOn.signal();
    }

    std::atomic<bool> opened{ false }, returned{ false }, saved{ false };

private:
    class Gated : public NamedInstance
    {
    public:
        explicit Gated (SaveGate& g)
            : NamedInstance (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo()),
                             "Gated"),
              gate (g)
        {
        }
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        bool acceptsMidi() const override { return true; }

        void getStateInformation (juce::MemoryBlock& state) override
        {
            gate.held.signal();
            gate.goOn.wait (60000);
            state.append ("gated", 5);
        }

    private:
        SaveGate& gate;
    };

    BrevoxaAudioProcessor& engine;
    std::shared_ptr<BrevoxaAudioProcessor::InstrumentPlugin> slot;
    juce::WaitableEvent held, goOn;
    std::thread saver;
};
