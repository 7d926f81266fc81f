#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Installs the demo reel that the application carries as a zip archive into
    the library as `<library>/<name>`, so that the tape room has something to
    play at the first start. The first-run job calls it at every start with
    the name "Demo"; it decides by itself whether there is anything to do:

    - the folder exists with `.installed_ok`: installed, left alone with every
      change the user made;
    - the folder exists with `.installing`, or is empty: an install that was cut
      short; it is deleted and the demo installed again;
    - the folder exists with neither marker: a reel of the user's that happens
      to be called so (made or renamed after the demo was deleted); it is never
      touched and nothing is installed;
    - no folder: the demo is installed.

    An install first checks that the library's disk has room for every entry,
    then creates the folder and `.installing` in it before anything else,
    unpacks the entries in archive order with the times stored in the archive
    (the recovery copy is older than the reel, so opening the demo offers no
    recovery), then writes `.installed_ok` and removes `.installing`. An
    install that fails (a full disk, above all) removes what it unpacked and
    says why, naming the library and the room the demo needs; the next start
    tries again. One that was stopped, or whose folder would not go, leaves
    `.installing`: the library's listing leaves such a folder out
    (isUnfinished), and the next start installs it again.

    The core does not carry the archive: the application and the tests link
    the resource library that holds it and hand its bytes over with
    DemoReelInstall::setArchive() before the first-run job starts. Until then
    (in the tools, say) the install does nothing. */
juce::Result installDemoReel (const juce::File& library, const juce::String& name,
                              const std::function<bool()>& shouldStop = {}); // Any thread.

namespace DemoReelInstall
{
/** The markers in the demo's folder: file names on the user's disk. */
inline constexpr const char* installedMarkerName = ".installed_ok";
inline constexpr const char* installingMarkerName = ".installing";

/** Whether `folder` holds an install that has not finished (or is running):
    no reel to list or open. Any thread. */
bool isUnfinished (const juce::File& folder);

/** Registers the archive that installDemoReel() unpacks: `numBytes` bytes at
    `data`, which must stay valid for the rest of the program (the program's
    own image). A null pointer removes it. Any thread, before the first-run job. */
void setArchive (const void* data, size_t numBytes);

/** What install() did. */
enum class Outcome
{
    installed,    // the demo was unpacked now
    alreadyThere, // the folder carries `.installed_ok`
    usersOwnReel, // a folder without markers that is not empty: left alone
    noArchive,    // nothing registered, or an archive without entries
    failed,       // see the result
    stopped       // `shouldStop` said so between two entries; `.installing` stays
};

/** installDemoReel() with the archive given and the outcome told: for tests,
    benchmarks and the function above. `outcome` may be null; `shouldStop` is
    asked between entries. Any thread. */
juce::Result install (const juce::File& library, const juce::String& name, const void* data,
                      size_t numBytes, Outcome* outcome = nullptr,
                      const std::function<bool()>& shouldStop = {});
} // namespace DemoReelInstall
