#pragma once

#include "engine/BrevoxaAudioProcessor.h"
#include "support/QuietProcessor.h"

#include <algorithm>
#include <atomic>
#include <memory>

/** Holds an offline render at its `atBlock`th block (counted from 1) until
    the render is asked to stop (its thread's exit, as its window's Cancel
    asks, or the engine's stopRenders) or the test lets it go (`goOn`): a
    plug-in in the master inserts, which only a render runs in non-realtime
    mode. A Cancel then meets the render part-way, however fast the machine
    renders. Only the first render to get there is held. */
class RenderGate
{
public:
    RenderGate (BrevoxaAudioProcessor& e, int atBlock) : engine (e), holdAt (atBlock)
    {
        slot = std::make_shared<BrevoxaAudioProcessor::InsertPlugin>();
        slot->instance = std::make_shared<Gate> (*this);
        slot->name = "Render Gate";
        engine.getSlots().masterInserts.push_back (slot);
    }

    /** No render may run by now. */
    ~RenderGate()
    {
        goOn.signal();
        auto& inserts = engine.getSlots().masterInserts;
        inserts.erase (std::remove (inserts.begin(), inserts.end(), slot), inserts.end());
    }

    juce::WaitableEvent reached, goOn;

private:
    class Gate : public NamedInstance
    {
    public:
        explicit Gate (RenderGate& g)
            : NamedInstance (BusesProperties()
                                 .withInput ("In", juce::AudioChannelSet::stereo())
                                 .withOutput ("Out", juce::AudioChannelSet::stereo()),
                             "Render Gate"),
              gate (g)
        {
        }
        bool acceptsMidi() const override { return false; }

        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
        {
            if (! isNonRealtime() || ++blocks != gate.holdAt)
                return;

            gate.reached.signal();

            // A generous bound: a test that never lets go fails, not hangs.
            for (int i = 0; i < 12000 && ! gate.goOn.wait (5); ++i)
                if (juce::Thread::currentThreadShouldExit() || gate.engine.rendersAreStopping())
                    break;
        }

    private:
        RenderGate& gate;
        int blocks = 0;
    };

    BrevoxaAudioProcessor& engine;
    const int holdAt;
    std::shared_ptr<BrevoxaAudioProcessor::InsertPlugin> slot;
};
