#pragma once

#include "AllocationGuard.h"
#include "TempFolder.h"

#include "engine/BrevoxaAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>

/** Sets a parameter by its plain value and notifies the host, as the panels
    do; the test fails when the engine has no such parameter. */
void setParameter (BrevoxaAudioProcessor& engine, const juce::String& id, float plainValue);

/** An engine in temporary application-data and library folders, prepared
    like a device would prepare it, and driven block by block. */
class EngineFixture : public ::testing::Test
{
protected:
    struct DeviceShape
    {
        double sampleRate = 48000.0;
        int blockSize = 256;
        int inputs = 2;
        int outputs = 2;
    };

    void SetUp() override { createEngine(); }
    void TearDown() override { destroyEngine(); }

    /** Makes a new engine over the fixture's folders (the old one goes first). */
    void createEngine();
    void destroyEngine();

    /** Sets the channel counts and calls prepareToPlay, as the player does. */
    void prepare (DeviceShape newShape);
    void prepare() { prepare (DeviceShape{}); }

    /** `count` new tracks of `seconds` at the rate of `newShape`, then the
        device's preparation, which keeps that length. */
    void prepareTracks (int count, double seconds, DeviceShape newShape);

    /** `count` new tracks whose tape, once prepared, is TAPE_LENGTH's shortest. */
    void makeShortReel (int count);

    /** The engine's parameter `id`; the test fails when there is none. */
    juce::RangedAudioParameter& parameter (const juce::String& id);

    /** Runs one block through processBlock under an allocation guard; the
        test fails if the callback allocated. Input comes from `input`
        (channel, sample index within the run) when given, else silence. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Runs `numSamples` through the engine in blocks of the prepared size and
        returns every output channel. */
    juce::AudioBuffer<float> run (int numSamples,
                                  const std::function<float (int channel, int sample)>& input = {});

    /** The fade-in after a preparation and a block more, in samples. */
    int fadeSamples() const { return (int) (shape.sampleRate * 0.25) + shape.blockSize; }

    /** Runs past the fade-in with steady levels on inputs 1 and 2 and returns
        the last block's output. */
    juce::AudioBuffer<float> settle (float input0, float input1 = 0.0f);

    /** Lets posted messages and timers run on this (the message) thread. */
    static void runMessageLoop (int milliseconds);

    /** Names the engine's reel `name`, gives it unsaved work and puts a
        recovery copy on disk; returns that copy's folder. */
    juce::File makeUnsavedReel (const juce::String& name);

    TempFolder root;
    EngineFolders folders{ root / "appdata", root / "library" };
    std::unique_ptr<BrevoxaAudioProcessor> engine;
    DeviceShape shape;
};
