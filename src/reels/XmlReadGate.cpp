#include "XmlReadGate.h"

#include <cstring>
#include <string_view>

namespace XmlReadGate
{
namespace
{
/** Moves past `end`; nullptr when it never comes. */
const char* skipPast (const char* p, const char* last, std::string_view end)
{
    const std::string_view rest (p, (size_t) (last - p));
    const auto at = rest.find (end);
    return at == std::string_view::npos ? nullptr : p + at + end.size();
}

bool startsWith (const char* p, const char* last, std::string_view prefix)
{
    return (size_t) (last - p) >= prefix.size() && std::string_view (p, prefix.size()) == prefix;
}

/** From a processing instruction at `p`: true when, past it and any white
    space, comments and further instructions that follow, text comes before
    the next tag, the way the framework's parser skips them. */
bool textFollowsInstructions (const char* p, const char* last)
{
    while (p < last)
    {
        if (startsWith (p, last, "<!--"))
            p = skipPast (p + 4, last, "-->");
        else if (startsWith (p, last, "<?"))
            p = skipPast (p + 2, last, "?>");
        else if (juce::CharacterFunctions::isWhitespace (*p))
            ++p;
        else
            return *p != '<';

        // Cut short there: the scan of the whole says so.
        if (p == nullptr)
            return false;
    }

    return false;
}
} // namespace

juce::Result check (const juce::String& text, const Limits& limits, Extent extent)
{
    // The markup is ASCII and UTF-8 never puts an ASCII byte inside a longer
    // character, so the bytes can be scanned as they are, with memchr for speed.
    const char* p = text.toRawUTF8();
    const char* const last = p + text.getNumBytesAsUTF8();
    int depth = 0, elements = 0;
    bool rootOpened = false, rootTagWhole = false;

    // The framework's parser takes a document that ends inside its root's
    // first tag for a whole element, and one that ends inside a closing tag
    // for a closed one: a file cut short is no document. A head may end
    // anywhere past its root's first tag.
    const auto endsInside = [&] (const char* what)
    {
        return extent == Extent::head && rootTagWhole
                   ? juce::Result::ok()
                   : juce::Result::fail ("it ends inside " + juce::String (what));
    };

    // Inside an element the parser skips an instruction, then rolls back to it
    // for the text that follows and never gets past it. Where the parser sees
    // an element's content can differ from this scan (it ends a tag at the
    // first character it does not expect), so every instruction is looked at;
    // in a well-formed file none is followed by text.
    const std::string_view whole (p, (size_t) (last - p));

    for (auto at = whole.find ("<?"); at != std::string_view::npos; at = whole.find ("<?", at + 2))
        if (textFollowsInstructions (p + at, last))
            return juce::Result::fail ("a processing instruction before text");

    while ((p = static_cast<const char*> (std::memchr (p, '<', (size_t) (last - p)))) != nullptr)
    {
        if (startsWith (p, last, "<!--"))
        {
            if ((p = skipPast (p + 4, last, "-->")) == nullptr)
                return endsInside ("a comment");
        }
        else if (startsWith (p, last, "<![CDATA["))
        {
            if ((p = skipPast (p + 9, last, "]]>")) == nullptr)
                return endsInside ("a CDATA section");
        }
        else if (startsWith (p, last, "<?"))
        {
            if ((p = skipPast (p + 2, last, "?>")) == nullptr)
                return endsInside ("a processing instruction");
        }
        else if (startsWith (p, last, "<!"))
        {
            // The parser expands the entities a document type declares without
            // bound (one that names itself recurses until the stack is gone),
            // and may read files they name. No file of ours has one.
            return juce::Result::fail ("a document type declaration");
        }
        else if (startsWith (p, last, "</"))
        {
            if ((p = skipPast (p, last, ">")) == nullptr)
                return endsInside ("a closing tag");

            depth = juce::jmax (0, depth - 1);
        }
        else
        {
            // Anything else opens an element, as the parser sees it; the tag runs
            // to the first '>' outside quotes, and "/>" closes it at once.
            if (++elements > limits.maximumElements)
                return juce::Result::fail ("more than " + juce::String (limits.maximumElements)
                                           + " elements");

            if (++depth > limits.maximumDepth)
                return juce::Result::fail ("elements nested more than "
                                           + juce::String (limits.maximumDepth) + " deep");

            rootOpened = true;

            for (++p;; ++p)
            {
                if (p >= last)
                    return endsInside ("a tag");

                if (*p == '"' || *p == '\'')
                {
                    const auto* close = std::memchr (p + 1, *p, (size_t) (last - p - 1));

                    if (close == nullptr)
                        return endsInside ("an attribute value");

                    p = static_cast<const char*> (close);
                }
                else if (*p == '>')
                {
                    if (p[-1] == '/')
                        --depth;

                    break;
                }
            }

            rootTagWhole = true;
            ++p;
        }

        // The parser reads the root element and nothing after it.
        if (rootOpened && depth == 0)
            return juce::Result::ok();
    }

    if (! rootOpened)
        return juce::Result::fail ("it holds no element");

    return endsInside ("its root element");
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits)
{
    if (check (text, limits).failed())
        return {};

    return juce::XmlDocument (text).getDocumentElement();
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, const Limits& limits)
{
    std::unique_ptr<juce::XmlElement> root;
    read (file, limits, root);
    return root;
}

juce::Result read (const juce::File& file, const Limits& limits,
                   std::unique_ptr<juce::XmlElement>& root)
{
    root.reset();
    const auto fail = [&file] (const juce::String& why)
    { return juce::Result::fail ("Could not read " + file.getFullPathName() + ": " + why); };

    if (! file.existsAsFile())
        return fail ("there is no such file");

    if (file.getSize() > limits.maximumBytes)
        return fail ("the file is larger than "
                     + juce::File::descriptionOfSizeInBytes (limits.maximumBytes));

    juce::FileInputStream in (file);

    if (in.failedToOpen())
        return fail (in.getStatus().getErrorMessage());

    // Read as the framework's parser reads a file: its byte-order marks decide the encoding.
    const auto text = in.readEntireStreamAsString();

    if (auto r = check (text, limits); r.failed())
        return fail (r.getErrorMessage());

    juce::XmlDocument document (text);
    root = document.getDocumentElement();

    if (root == nullptr)
    {
        const auto error = document.getLastParseError();
        return fail (error.isNotEmpty() ? error : juce::String ("not an XML document"));
    }

    return juce::Result::ok();
}
} // namespace XmlReadGate
