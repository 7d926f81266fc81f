/*
 * Plays constant or single-impulse buffers through a SoundVoice into a stereo master and checks
 * the output by its sum or its first sample. The master is cleared before each call because the
 * voice adds to what is there.
 */
#include "support/AllocationGuard.h"

#include "engine/SoundVoice.h"

#include <gtest/gtest.h>

TEST (SoundVoice, PlaysItsSoundOnceIntoBothMasterChannels)
{
    struct Case
    {
        const char* name;
        int soundChannels;
        int blockSize;
    };

    // The 300 samples end inside the fifth block of 64, exactly on a block's edge with size 1, and
    // within the first block of 997.
    for (const auto& c : { Case{ "stereo in blocks of 64", 2, 64 }, Case{ "mono, 1 sample", 1, 1 },
                           Case{ "stereo, 997", 2, 997 } })
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> sound (c.soundChannels, 300);
        for (int ch = 0; ch < c.soundChannels; ++ch)
            for (int i = 0; i < 300; ++i)
                sound.setSample (ch, i, (float) (ch + 1));

        SoundVoice voice;
        voice.start (sound, 0.5f);

        juce::AudioBuffer<float> master (2, c.blockSize);
        float sum[2]{};
        // Created after the buffers and the start, so only the playing is counted.
        AllocationGuard guard;

        for (int block = 0; block < 2000 / c.blockSize + 1; ++block)
        {
            master.clear();
            voice.addTo (master, c.blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    sum[ch] += master.getSample (ch, i);
        }

        EXPECT_EQ (guard.count(), 0u);
        EXPECT_FLOAT_EQ (sum[0], 300 * 0.5f);
        // A second pass would double these sums. Mono feeds both sides, giving 150 each; stereo
        // gives 150 and 300.
        EXPECT_FLOAT_EQ (sum[1], 300 * 0.5f * (c.soundChannels == 2 ? 2.0f : 1.0f));
        EXPECT_FALSE (voice.isPlaying());
    }
}

TEST (SoundVoice, ANewStartReplacesTheSoundAndAnEmptyOneIsIgnored)
{
    juce::AudioBuffer<float> first (1, 1000), second (1, 1000), empty;
    first.clear();
    second.clear();
    first.setSample (0, 0, 1.0f);
    second.setSample (0, 0, 2.0f);

    SoundVoice voice;
    juce::AudioBuffer<float> master (2, 10);
    voice.start (first, 1.0f);
    master.clear();
    voice.addTo (master, 10);
    EXPECT_EQ (master.getSample (0, 0), 1.0f);

    voice.start (second, 1.0f);
    voice.start (empty, 1.0f);
    master.clear();
    // The second sound is silent after sample 0, so a kept play position would read 0.
    voice.addTo (master, 10);
    EXPECT_EQ (master.getSample (0, 0), 2.0f) << "from its start, the empty sound ignored";
    EXPECT_EQ (voice.getLastSound(), &second);
}
