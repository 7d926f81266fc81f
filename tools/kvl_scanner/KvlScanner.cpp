// kvl_scanner: opens one VST3 file in a process of its own, so that a plug-in
// that crashes or hangs while it is created takes this process down and not
// the application. Usage: kvl_scanner <plug-in path> | --version
//
// On success it prints the result block (SCAN_RESULT holding one PLUGIN per
// type the file holds) and exits 0; otherwise one "ERROR:" line and exits 1.
// Plug-ins print what they like while loading, so the result channel is set
// aside first and fds 1 and 2 point elsewhere until the block is written.

#include "plugins/ScanProtocol.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{
int resultFd = STDOUT_FILENO;

void say (const juce::String& text)
{
    const auto line = text + "\n";
    const auto* data = line.toRawUTF8();
    auto left = line.getNumBytesAsUTF8();

    while (left > 0)
    {
        const auto n = ::write (resultFd, data, left);
        if (n <= 0)
            return;
        data += n;
        left -= (size_t) n;
    }
}

int fail (const juce::String& reason)
{
    say ("ERROR: " + reason);
    return 1;
}

/** Keeps the result channel on a descriptor of its own and sends whatever a
    plug-in writes to standard output or error to nowhere. */
void setResultChannelAside()
{
    std::fflush (stdout);
    std::fflush (stderr);

    const auto kept = ::dup (STDOUT_FILENO);
    const auto nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);

    if (kept < 0 || nowhere < 0)
        return; // keep going on the plain output rather than not at all

    ::fcntl (kept, F_SETFD, FD_CLOEXEC);
    ::dup2 (nowhere, STDOUT_FILENO);
    ::dup2 (nowhere, STDERR_FILENO);
    ::close (nowhere);
    resultFd = kept;
}

int scan (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! juce::File (path).exists())
        return fail ("Plugin file does not exist: " + path);

    setResultChannelAside();

    juce::VST3PluginFormat format;

    if (! format.fileMightContainThisPluginType (path))
        return fail ("Unsupported format or architecture mismatch.");

    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, path);

    if (found.isEmpty())
        return fail ("Failed to load (Dependencies missing, license issue, or broken binary).");

    juce::Array<juce::PluginDescription> types;

    // Every type is created and released once: a type that only fails when
    // it is made must fail here, not in the application.
    for (auto* d : found)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*d, 44100.0, 512, error);

        if (instance == nullptr)
            return fail ("Failed to load (Dependencies missing, license issue, or broken binary).");

        instance.reset();
        types.add (*d);
    }

    say (juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>)") + "\n"
         + ScanProtocol::makeResultBlock (types));
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    const auto argument = argc > 1 ? juce::String::fromUTF8 (argv[1]).trim() : juce::String();

    if (argument == "--version")
    {
        say ("KVL Scanner 1.0.0");
        return 0;
    }

    if (argument.isEmpty())
        return fail ("No valid plugin path or identifier provided.");

    // The VST3 host needs a message manager; no window is ever opened.
    juce::ScopedJuceInitialiser_GUI framework;
    return scan (juce::String::fromUTF8 (argv[1]));
}
