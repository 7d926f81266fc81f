#include "XmlReadGate.h"

#include <cstring>
#include <string_view>

namespace XmlReadGate
{
namespace
{
/** Moves past `end`, or to the end of the text when it never comes. */
const char* skipPast (const char* p, const char* last, std::string_view end)
{
    const std::string_view rest (p, (size_t) (last - p));
    const auto at = rest.find (end);
    return at == std::string_view::npos ? last : p + at + end.size();
}

bool startsWith (const char* p, const char* last, std::string_view prefix)
{
    return (size_t) (last - p) >= prefix.size() && std::string_view (p, prefix.size()) == prefix;
}
} // namespace

juce::Result check (const juce::String& text, const Limits& limits)
{
    // The markup is ASCII and UTF-8 never puts an ASCII byte inside a longer
    // character, so the bytes can be scanned as they are, with memchr for speed.
    const char* p = text.toRawUTF8();
    const char* const last = p + text.getNumBytesAsUTF8();
    int depth = 0, elements = 0;

    while ((p = static_cast<const char*> (std::memchr (p, '<', (size_t) (last - p)))) != nullptr)
    {
        if (startsWith (p, last, "<!--"))
            p = skipPast (p, last, "-->");
        else if (startsWith (p, last, "<![CDATA["))
            p = skipPast (p, last, "]]>");
        else if (startsWith (p, last, "<?"))
            p = skipPast (p, last, "?>");
        else if (startsWith (p, last, "<!"))
        {
            // A document type declaration, perhaps with an internal subset in brackets.
            const auto close = skipPast (p, last, ">");
            const auto bracket = std::memchr (p, '[', (size_t) (close - p));
            p = bracket != nullptr ? skipPast (p, last, "]>") : close;
        }
        else if (startsWith (p, last, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            p = skipPast (p, last, ">");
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

            for (++p; p < last; ++p)
            {
                if (*p == '"' || *p == '\'')
                {
                    const auto* close = std::memchr (p + 1, *p, (size_t) (last - p - 1));
                    p = close != nullptr ? static_cast<const char*> (close) : last - 1;
                }
                else if (*p == '>')
                {
                    if (p[-1] == '/')
                        --depth;

                    break;
                }
            }
        }

        if (p >= last)
            break;
    }

    return juce::Result::ok();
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
