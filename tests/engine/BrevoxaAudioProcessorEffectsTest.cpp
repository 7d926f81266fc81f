/*
 * Checks the built-in effects as inserts on inputs, tracks and the master and as auxiliary
 * returns. A constant level or a single impulse goes through the whole engine, and the settled
 * last sample or the place of the peak is compared with a calculated level or with the same effect
 * run alone. Slots are added first, their values set through atomics, and the engine is then
 * prepared before blocks run. The cases that compare settings call SetUp again, so that no effect
 * or tape state passes from one case to the next.
 */
#include "support/EngineFixture.h"

#include <cmath>
#include <functional>
#include <thread>
#include <type_traits>

namespace
{
// A monitored input reaches the master inserts through the drive (2), the
// centre of the pan law and the master headroom.
const float toMasterInsert = 2.0f * std::cos (0.5f * 1.5708f) * 0.35f;

using Slot = BrevoxaAudioProcessor::InsertPlugin;

/** Runs a slot's effect on its own over `seconds` of a constant level, in the
    engine's block size, and returns the last sample: what the engine's master
    insert should settle to. */
float settleAlone (BrevoxaAudioProcessor& engine, Slot& alone, float level, double rate, int block,
                   double seconds)
{
    // The effect works in place on this buffer, so each block is filled with the level again;
    // otherwise the second block would be fed the first one's output.
    juce::AudioBuffer<float> buffer (2, block);
    float last = 0.0f;

    // Whole blocks only, so the run may go slightly past the time asked for: 1 s at 44100 Hz in
    // blocks of 256 takes 173 calls, or 44288 samples.
    for (int done = 0; done < (int) (seconds * rate); done += block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, block);

        engine.processBuiltInInsert (alone, buffer);
        last = buffer.getSample (0, block - 1);
    }

    return last;
}
} // namespace

class BrevoxaAudioProcessorEffects : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        setParameter (*engine, "TAPE_LENGTH", 0.0f);
        setParameter (*engine, "DISABLE_SFX", 1.0f);
        engine->createTapeTracks (2);
        // An empty output map keeps the second track out of the master, so what the tests hear
        // comes from the first track alone.
        engine->getConsole().outputMap[1] = 0;
    }

    /** The master output after `seconds` of a constant input on input 1. */
    float settledOutput (float input, double seconds)
    {
        // The last sample is read because the effects glide to their values; earlier samples still
        // hold part of the way there. Engine state carries over between calls, so a second call
        // goes on from where the first one settled.
        const auto out = run ((int) (seconds * shape.sampleRate),
                              [=] (int ch, int) { return ch == 0 ? input : 0.0f; });
        return out.getSample (0, out.getNumSamples() - 1);
    }
};

TEST_F (BrevoxaAudioProcessorEffects, AddsEachBuiltInEffectWithItsNameAndState)
{
    struct Case
    {
        int type;
        const char* name;
        std::function<bool (const Slot&)> hasState;
    };

    // Each effect fills its own state pointer in the slot, which is what the predicate checks; a
    // type wired to the wrong state fails here even when its name is right.
    const Case cases[] = {
        { 1, "KVL Analog Reverb", [] (const Slot& s) { return s.analogReverb != nullptr; } },
        { 2, "KVL Tape Echo", [] (const Slot& s) { return s.tapeEcho != nullptr; } },
        { 3, "KVL Opto Comp", [] (const Slot& s) { return s.optoCompressor != nullptr; } },
        { 4, "KVL Line Amp", [] (const Slot& s) { return s.lineAmp != nullptr; } },
        { 5, "KVL Equalizer", [] (const Slot& s) { return s.equalizer != nullptr; } },
        { 6, "KVL Multi-Modulator", [] (const Slot& s) { return s.multiModulator != nullptr; } },
        { 7, "KVL Tovrik", [] (const Slot& s) { return s.fetCompressor != nullptr; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        engine->addBuiltInEffect (c.type, 1, BrevoxaAudioProcessor::trackInsertList);
        // Stops the test here, since back() on an empty list is undefined.
        ASSERT_FALSE (engine->getSlots().trackInserts.empty());
        const auto& slot = *engine->getSlots().trackInserts.back();
        EXPECT_EQ (slot.type, c.type);
        EXPECT_EQ (slot.name, c.name);
        EXPECT_EQ (slot.targetTrack.load(), 1);
        EXPECT_TRUE (c.hasState (slot));
    }

    // Track 3 is passed on purpose: a master insert has to drop it and report -1.
    engine->addBuiltInEffect (5, 3, BrevoxaAudioProcessor::masterInsertList);
    EXPECT_EQ (engine->getSlots().masterInserts.back()->targetTrack.load(), -1)
        << "master inserts have no track";

    const auto before =
        engine->getSlots().trackInserts.size() + engine->getSlots().inputInserts.size();
    // Types 0 and 8 lie just outside the valid 1 to 7. The third call has a valid type, 4, so that
    // only its list code can be the reason for refusing it.
    engine->addBuiltInEffect (0, 0, BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (8, 0, BrevoxaAudioProcessor::trackInsertList);
    engine->addBuiltInEffect (4, 0, 2);
    EXPECT_EQ (engine->getSlots().trackInserts.size() + engine->getSlots().inputInserts.size(),
               before)
        << "unknown types and list codes add nothing";
}

TEST_F (BrevoxaAudioProcessorEffects, MasterInsertsSettleWhereTheEffectAloneSettles)
{
    // The same setter is applied to the slot in the engine and to the one run alone, so both sides
    // of the comparison have equal settings.
    struct Case
    {
        const char* name;
        int type;
        std::function<void (Slot&)> set;
    };

    const Case cases[] = {
        { "line amp +6 dB", 4, [] (Slot& s) { s.gainLevel = 6.0f; } },
        { "line amp off", 4, [] (Slot& s) { s.gainLevel = -120.0f; } },
        { "equalizer low shelf +9 dB", 5, [] (Slot& s) { s.eqGain[0] = 9.0f; } },
        { "opto limiting", 3,
          [] (Slot& s)
          {
              s.laReduction = 100.0f;
              s.laMode = 1;
          } },
        { "FET at 20:1 driven", 7,
          [] (Slot& s)
          {
              s.fetInput = 12.0f;
              s.fetRatio = 3;
          } },
        { "distortion", 6,
          [] (Slot& s)
          {
              s.mfxType = MultiModulator::distortion;
              s.mfxP1 = 1.0f;
              s.mfxP2 = 1.0f;
          } },
    };

    // The master insert sees about 0.198 of this: 0.4 times toMasterInsert, which is 2 * 0.7071 *
    // 0.35 = 0.495.
    constexpr float input = 0.4f;
    constexpr double seconds = 1.0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        engine->addBuiltInEffect (c.type, -1, BrevoxaAudioProcessor::masterInsertList);
        c.set (*engine->getSlots().masterInserts.back());
        prepare();
        const auto heard = settledOutput (input, seconds);

        // A second slot of the same effect, run alone on the level the master insert sees.
        engine->addBuiltInEffect (c.type, -1, BrevoxaAudioProcessor::masterInsertList);
        // Added only after the engine's output has been taken, so this second slot has no part in
        // the level heard.
        auto* slot = engine->getSlots().masterInserts.back().get();
        c.set (*slot);
        const auto expected = settleAlone (*engine, *slot, input * toMasterInsert, shape.sampleRate,
                                           shape.blockSize, seconds);

        // The relative part scales with loud results and the fixed part covers a silent one. At +6
        // dB the expected 0.395 allows about 0.0005, while with the amp off only the 0.0001
        // remains.
        EXPECT_NEAR (heard, expected, 1.0e-4f + 1.0e-3f * std::abs (expected));
        EXPECT_TRUE (std::isfinite (heard));
    }
}

TEST_F (BrevoxaAudioProcessorEffects, InputAndTrackInsertsActOnTheirTargetTrackOnly)
{
    struct Case
    {
        const char* name;
        int listCode, targetTrack;
        bool bypass;
        // 6 dB is a factor of 10^(6/20) = 1.9953; a slot that must not act leaves 1.
        float gain; // expected level against no insert
    };

    for (const auto& c :
         { Case{ "input insert", BrevoxaAudioProcessor::inputInsertList, 0, false, 1.9953f },
           Case{ "track insert", BrevoxaAudioProcessor::trackInsertList, 0, false, 1.9953f },
           Case{ "bypassed", BrevoxaAudioProcessor::trackInsertList, 0, true, 1.0f },
           Case{ "another track", BrevoxaAudioProcessor::trackInsertList, 1, false, 1.0f } })
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        engine->addBuiltInEffect (4, c.targetTrack, c.listCode);
        auto& slot = c.listCode == BrevoxaAudioProcessor::inputInsertList
                         ? *engine->getSlots().inputInserts.back()
                         : *engine->getSlots().trackInserts.back();
        // Set to +6 dB in the cases expected to change nothing too, so that a bypass or a target
        // track that is ignored shows up as nearly twice the level.
        slot.gainLevel = 6.0f;
        slot.bypass = c.bypass;
        prepare();

        // Half a second lets the amp finish its glide. The level without an insert is about
        // 0.0495, and with +6 dB about 0.0988.
        const auto heard = settledOutput (0.1f, 0.5);
        EXPECT_NEAR (heard, 0.1f * toMasterInsert * c.gain, 1.0e-5f);
    }
}

// The panels write the effect values on the message thread while the callback
// reads them: every one of them must be a lock-free atomic.
template <typename Field, typename Value>
constexpr bool isAtomic = std::is_same_v<std::remove_all_extents_t<Field>, std::atomic<Value>>;

// Checked at compile time, so turning one of these fields into a plain float, int or bool stops
// the build instead of leaving a data race to be found at run time.
static_assert (isAtomic<decltype (Slot::revDecay), float>);
static_assert (isAtomic<decltype (Slot::revType), int>);
static_assert (isAtomic<decltype (Slot::echoSync), bool>);
// eqGain is an array; its extents are stripped first, so it is the element type that has to be
// atomic.
static_assert (isAtomic<decltype (Slot::eqGain), float>);
static_assert (isAtomic<decltype (Slot::fetRatio), int>);
static_assert (isAtomic<decltype (Slot::mfxP2), float>);

TEST_F (BrevoxaAudioProcessorEffects, APanelMayTurnAnInsertWhileBlocksRun)
{
    engine->addBuiltInEffect (4, -1, BrevoxaAudioProcessor::masterInsertList);
    auto& slot = *engine->getSlots().masterInserts.back();
    prepare();

    // A panel thread turns the amp up and down while the callback runs; the
    // value it leaves is the one heard once the amp has glided there.
    std::atomic<bool> done{ false };
    // The thread uses the slot and the flag by reference, so it has to be joined before either of
    // them goes out of scope.
    std::thread panel (
        [&]
        {
            for (int k = 0; ! done.load(); ++k)
                slot.gainLevel = (k % 2 == 0) ? 12.0f : -12.0f;
        });

    // The level is ignored here, because the gain keeps jumping between +12 and -12 dB; the call
    // only keeps blocks running against the writes.
    settledOutput (0.1f, 0.1);
    done = true;
    // Joined before the final value is written, or a last write from the panel could replace the 6
    // dB.
    panel.join();

    slot.gainLevel = 6.0f;
    EXPECT_NEAR (settledOutput (0.1f, 0.5), 0.1f * toMasterInsert * 1.9953f, 1.0e-5f);
}

TEST_F (BrevoxaAudioProcessorEffects, PreparingAtANewRateRetunesTheEffects)
{
    engine->addBuiltInEffect (5, -1, BrevoxaAudioProcessor::masterInsertList);
    // Two different rates in turn: an effect tuned only when it is added, or only at the first
    // preparation, would fail one of the checks.
    prepare ({ 96000.0, 512, 2, 2 });
    EXPECT_EQ (engine->getSlots().masterInserts.back()->equalizer->getSampleRate(), 96000.0);
    prepare ({ 44100.0, 128, 2, 2 });
    EXPECT_EQ (engine->getSlots().masterInserts.back()->equalizer->getSampleRate(), 44100.0);
}

TEST_F (BrevoxaAudioProcessorEffects, AuxReturnsRingThroughTheirBuiltInReverbAndEcho)
{
    struct Case
    {
        const char* name;
        int aux; // 1 or 2
        int builtIn;
    };

    for (const auto& c : { Case{ "reverb", 1, BrevoxaAudioProcessor::analogReverbType },
                           Case{ "echo", 2, BrevoxaAudioProcessor::tapeEchoType },
                           Case{ "no effect", 1, BrevoxaAudioProcessor::hostedEffect } })
    {
        SCOPED_TRACE (c.name);
        SetUp(); // a new engine
        // The track reaches the master through its send only.
        engine->getConsole().outputMap[0] = 0;
        setParameter (*engine, c.aux == 1 ? "AUX1_1" : "AUX2_1", 1.0f);
        setParameter (*engine, "INT_REV_MIX", 1.0f);
        setParameter (*engine, "INT_ECHO_MIX", 1.0f);
        // Without feedback there is a single repeat, which makes the highest peak the echo itself.
        setParameter (*engine, "INT_ECHO_FB", 0.0f);
        setParameter (*engine, "INT_ECHO_TIME", 100.0f);
        setParameter (*engine, "INT_ECHO_AGE", 0.0f); // clean tape: no wow
        (c.aux == 1 ? engine->getSlots().aux1BuiltIn : engine->getSlots().aux2BuiltIn) = c.builtIn;
        prepare();
        // Half a second runs before the impulse, so that the values set above have settled when it
        // arrives. The cast applies to the rate before the division, so 44100 gives 22050 samples.
        run ((int) shape.sampleRate / 2);

        const auto out = run ((int) shape.sampleRate,
                              [] (int ch, int i) { return ch == 0 && i == 0 ? 0.5f : 0.0f; });
        // The 100 ms set above in samples, for example 4410 at 44100 Hz.
        const auto echoAt = (int) (0.1 * shape.sampleRate);

        if (c.builtIn == BrevoxaAudioProcessor::hostedEffect)
        {
            EXPECT_LT (out.getMagnitude (0, 100, out.getNumSamples() - 100), 1.0e-9f)
                << "a return without an effect passes only the impulse itself";
        }
        else if (c.builtIn == BrevoxaAudioProcessor::tapeEchoType)
        {
            auto peakAt = 0;

            // The strict comparison keeps the earliest of equal peaks.
            for (int i = 1; i < out.getNumSamples(); ++i)
                if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peakAt)))
                    peakAt = i;

            EXPECT_NEAR (peakAt, echoAt, 3);
            // Nearly all of the output must come at the echo: what is heard up to 10 samples
            // before it stays below a tenth of the overall peak.
            EXPECT_LT (out.getMagnitude (0, 0, echoAt - 10),
                       0.1f * out.getMagnitude (0, 0, out.getNumSamples()));
        }
        else
        {
            // The third argument is a length, so the window runs from 0.1 s to 0.4 s after the
            // impulse. The second channel is checked as well, though the impulse enters on the
            // first input alone.
            EXPECT_GT (out.getRMSLevel (0, echoAt, echoAt * 3), 1.0e-4f) << "the reverb rings on";
            EXPECT_GT (out.getRMSLevel (1, echoAt, echoAt * 3), 1.0e-4f);
        }
    }
}

TEST_F (BrevoxaAudioProcessorEffects, AnEchoInsertTakesItsTimeFromTheSlot)
{
    prepare();
    engine->addBuiltInEffect (BrevoxaAudioProcessor::tapeEchoType, 0,
                              BrevoxaAudioProcessor::trackInsertList);
    auto& slot = *engine->getSlots().trackInserts.back();
    slot.echoTime = 50.0f;
    slot.echoFb = 0.0f;
    slot.echoMix = 1.0f;
    slot.echoAge = 0; // clean tape

    juce::AudioBuffer<float> block (2, shape.blockSize);
    // Stays at -1 when the slot gives out silence, which then fails the check at the end.
    int peakAt = -1;
    float peak = 0.0f;

    // The slot is driven directly, without the engine's callback, for 0.1 s: long enough for the
    // 50 ms echo to fall inside.
    for (int start = 0; start < shape.sampleRate / 10; start += shape.blockSize)
    {
        // The block still holds the previous output, which would otherwise be fed in again.
        block.clear();

        if (start == 0)
            block.setSample (0, 0, 1.0f);

        engine->processBuiltInInsert (slot, block);

        for (int i = 0; i < shape.blockSize; ++i)
            if (std::abs (block.getSample (0, i)) > peak)
            {
                peak = std::abs (block.getSample (0, i));
                // Counted from the impulse, not from the block. At 44100 Hz and 256 samples, 50 ms
                // is sample 2205, found in the block starting at 2048 at i = 157.
                peakAt = start + i;
            }
    }

    EXPECT_NEAR (peakAt, (int) (0.05 * shape.sampleRate), 3);
}
