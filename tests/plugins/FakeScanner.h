#pragma once

#include "support/TempFolder.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** A stand-in for the scanner program: a shell script that runs its plug-in
    argument as a shell snippet, so that each fake "plug-in" file says how its
    scan behaves (what it prints, how it exits, whether it hangs). */
class FakeScanner
{
public:
    explicit FakeScanner (const juce::File& folder) : dir (folder)
    {
        dir.createDirectory();
        write (scanner(), "#!/bin/sh\n. \"$1\"\n");
    }

    juce::File scanner() const { return dir.getChildFile ("fake_scanner"); }

    /** A fake plug-in whose scan runs `snippet`; returns its path. */
    juce::File plugin (const juce::String& name, const juce::String& snippet) const
    {
        const auto f = dir.getChildFile ("plugins").getChildFile (name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (snippet, false, false, nullptr);
        return f;
    }

    /** A snippet that prints `text` (kept in a file beside it) and exits. */
    juce::String printing (const juce::String& tag, const juce::String& text, int exitCode) const
    {
        const auto out = dir.getChildFile ("outputs").getChildFile (tag);
        out.getParentDirectory().createDirectory();
        out.replaceWithText (text, false, false, nullptr);
        return "cat '" + out.getFullPathName() + "'\nexit " + juce::String (exitCode) + "\n";
    }

    static juce::PluginDescription description (const juce::String& name, int uid)
    {
        juce::PluginDescription d;
        d.name = name;
        d.pluginFormatName = "VST3";
        d.fileOrIdentifier = "/plugins/" + name + ".vst3";
        d.uniqueId = uid;
        d.isInstrument = true;
        return d;
    }

    static juce::String block (const juce::Array<juce::PluginDescription>& types)
    {
        juce::XmlElement root ("SCAN_RESULT");
        for (const auto& d : types)
            root.addChildElement (d.createXml().release());
        return root.toString();
    }

private:
    static void write (const juce::File& f, const juce::String& text)
    {
        f.replaceWithText (text, false, false, nullptr);
        f.setExecutePermission (true);
    }

    juce::File dir;
};
