#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The one way the project reads an XML file (reels from backups, crashes and
    failing disks; settings, presets and lists a killed write may have cut
    short): the file's size, nesting depth and number of elements are checked
    against the limits of its kind, and the text must be a well-formed
    document, before the framework parses it. The framework's parser is no
    judge of that: it takes a file that ends inside its first tag for a whole
    element, and stops quietly at an attribute without quotes, handing back
    the root without its children; it also recurses once per level of nesting
    and builds every element in memory, so a crafted file could otherwise
    overflow the stack or exhaust memory. expat decides what is well-formed.
    Plain functions, any thread. */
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

/** Checks that the text is well-formed XML (expat's verdict) within the
    limits, without recursion, and that it holds nothing the framework's
    parser would misread (a document type, whose entities it expands without
    bound; text after an instruction inside an element, where it loops). A
    head may end anywhere past its root's first tag. Fails naming the limit
    that was passed, where the text ends, or expat's reason with its line and
    column. */
juce::Result check (const juce::String& text, const Limits& limits, Extent extent = Extent::whole);

/** Reads and parses a file within its limits. Fails, naming the file and the
    reason, when it is missing, unreadable, over a limit, cut short or not
    well-formed, or when the framework's parser notes a fault of its own;
    `root` is then empty. */
juce::Result read (const juce::File& file, const Limits& limits,
                   std::unique_ptr<juce::XmlElement>& root);

/** read() for a reader that needs only the document: none for a file that
    read() refuses. */
std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits);

/** check() and parse a whole document held as text: none when it fails. */
std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits);
} // namespace XmlReadGate
