#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What the tests' stand-in processors never use, answered with nothing: no
    tail, no MIDI out, no editor, one unnamed program, no state. `Base` is the
    framework's processor or plug-in instance class. */
template <typename Base>
class QuietProcessor : public Base
{
public:
    using Base::Base;

    double getTailLengthSeconds() const override { return 0.0; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** A stand-in plug-in instance of the tests' "Fake" format, named `name`
    (its identifier "/name", lower case, dashes for spaces), that needs no
    preparing. */
class NamedInstance : public QuietProcessor<juce::AudioPluginInstance>
{
public:
    NamedInstance (const BusesProperties& buses, const juce::String& nameToUse)
        : QuietProcessor (buses), name (nameToUse)
    {
    }

    void fillInPluginDescription (juce::PluginDescription& d) const override
    {
        d.name = name;
        d.pluginFormatName = "Fake";
        d.fileOrIdentifier = "/" + name.toLowerCase().replaceCharacter (' ', '-');
    }
    const juce::String getName() const override { return name; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

private:
    juce::String name;
};
