#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way the project reads an XML file that comes from outside (reels
    from backups, crashes and failing disks): the file's size, nesting depth
    and number of elements are checked against the limits of its kind before
    the framework parses it. The framework's parser recurses once per level of
    nesting and builds every element in memory, so a crafted file could
    otherwise overflow the stack or exhaust memory. Plain functions, any thread. */
namespace XmlReadGate
{
struct Limits
{
    juce::int64 maximumBytes = 0;
    int maximumDepth = 0;
    int maximumElements = 0;
};

/** A reel's `settings.xml`: the parameter tree and the rack, whose hosted
    plug-ins keep their states as base-64 text. */
static constexpr Limits reelSettings{ 256 << 20, 24, 50000 };
/** `automation.xml`: 26 lanes of at most an hour at 100 points a second. */
static constexpr Limits automation{ 96 << 20, 4, 2000 };
/** The library's `shelf_layout.xml`: one element per reel. */
static constexpr Limits shelfLayout{ 16 << 20, 4, 200000 };
/** The application's `midi_map.xml`: one element per binding, a few hundred
    at most in use; far more is room enough for any hand-made map. */
static constexpr Limits midiMap{ 4 << 20, 4, 100000 };

/** Checks text against the limits without recursion, counting elements the
    way the framework's parser nests them (comments, CDATA, processing
    instructions and quoted attribute values open nothing). Fails naming the
    limit that was passed. */
juce::Result check (const juce::String& text, const Limits& limits);

/** Reads and parses a file within its limits. Fails, naming the file and the
    reason, when it is missing, unreadable, over a limit or not well-formed;
    `root` is then empty. */
juce::Result read (const juce::File& file, const Limits& limits,
                   std::unique_ptr<juce::XmlElement>& root);
} // namespace XmlReadGate
