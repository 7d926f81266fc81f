#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way the project reads an XML file (reels from backups, crashes and
    failing disks; settings, presets and lists a killed write may have cut
    short): the file's size, nesting depth and number of elements are checked
    against the limits of its kind, and the text must be a whole document,
    before the framework parses it. The framework's parser recurses once per
    level of nesting and builds every element in memory, so a crafted file
    could otherwise overflow the stack or exhaust memory; and it takes a file
    that ends inside its first tag for a whole element. Plain functions, any
    thread. */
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

/** The application's settings files in its data folder (global settings,
    theme, shortcuts, the audio device's state) and the listening room's: a
    root with attributes and a few hundred children at most. */
static constexpr Limits appSettings{ 16 << 20, 8, 100000 };
/** `known_plugins.xml`: the framework's list, an element per plug-in. */
static constexpr Limits knownPlugins{ 64 << 20, 8, 1000000 };
/** An instrument preset: one element whose attributes are the settings. */
static constexpr Limits preset{ 4 << 20, 4, 1000 };

/** How much of a document a text is: all of it, or its first bytes (the
    rest unread), which must hold the root element's first tag whole. */
enum class Extent
{
    whole,
    head
};

/** Checks text against the limits without recursion, counting elements the
    way the framework's parser nests them (comments, CDATA, processing
    instructions and quoted attribute values open nothing), and that it ends
    where a document may: past its root element's end (a head: past its
    root's first tag). Fails naming the limit that was passed or where the
    text ends. */
juce::Result check (const juce::String& text, const Limits& limits, Extent extent = Extent::whole);

/** Reads and parses a file within its limits. Fails, naming the file and the
    reason, when it is missing, unreadable, over a limit, cut short or not
    well-formed; `root` is then empty. */
juce::Result read (const juce::File& file, const Limits& limits,
                   std::unique_ptr<juce::XmlElement>& root);

/** read() for a reader that needs only the document: none for a file that
    read() refuses. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits);

/** check() and parse a whole document held as text: none when it fails. */
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits);
} // namespace XmlReadGate
