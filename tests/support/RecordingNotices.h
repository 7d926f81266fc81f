#pragma once

#include "engine/BrevoxaAudioProcessor.h"

/** Keeps every notice the engine posts, title and text, in order. */
struct RecordingNotices : EngineNotices
{
    void showNotice (const juce::String& title, const juce::String& text) override
    {
        titles.add (title);
        texts.add (text);
    }

    void clear()
    {
        titles.clear();
        texts.clear();
    }

    juce::StringArray titles, texts;
};
