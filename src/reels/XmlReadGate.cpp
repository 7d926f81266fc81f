#include "XmlReadGate.h"

#include <expat.h>

#include <string>
#include <string_view>

namespace XmlReadGate
{
namespace
{
/** Whether XML 1.0 has no place for the character, though the framework's
    writer puts it as a numeric reference and its parser reads it back: a
    control character a user pasted into a name, say. */
bool isOnlyTheFrameworks (juce::uint32 c) noexcept
{
    return (c >= 1 && c < 32 && c != '\t' && c != '\n' && c != '\r') || c == 0xfffe || c == 0xffff;
}

/** The text with each such reference as a space's, so that a file of ours
    passes as the framework reads it; everything else as it was. Empty when
    the text holds none. */
std::string withWrittenReferencesAccepted (std::string_view text)
{
    std::string accepted;
    size_t copied = 0;

    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        auto p = at + 2;
        const auto hex = p < text.size() && text[p] == 'x';
        p += hex ? 1 : 0;
        juce::uint32 value = 0;
        int digits = 0;

        // Eight digits at most: the value cannot overflow, and no character has more.
        for (; p < text.size() && digits < 8; ++p, ++digits)
        {
            const auto d = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) text[p]);

            if (d < 0 || (! hex && d > 9))
                break;

            value = value * (hex ? 16u : 10u) + (juce::uint32) d;
        }

        if (digits == 0 || p >= text.size() || text[p] != ';' || ! isOnlyTheFrameworks (value))
            continue;

        accepted.append (text.substr (copied, at - copied)).append ("&#32;");
        copied = p + 1;
    }

    if (copied > 0)
        accepted.append (text.substr (copied));

    return accepted;
}

/** One pass of expat over a text, counting what the limits bound. expat
    keeps its own stack of open elements, so no nesting reaches ours. */
class Scan
{
public:
    Scan (const Limits& limitsToUse, Extent extentToUse)
        : limits (limitsToUse), extent (extentToUse)
    {
        // The text is the framework's String, so UTF-8 whatever the declaration
        // says (a file may have come as UTF-16 and been decoded).
        parser = XML_ParserCreate ("UTF-8");

        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetProcessingInstructionHandler (parser, instruction);
        XML_SetCdataSectionHandler (parser, cdataStart, nullptr);
        XML_SetStartDoctypeDeclHandler (parser, doctype);
    }

    ~Scan()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    juce::Result run (const juce::String& text)
    {
        if (parser == nullptr)
            return juce::Result::fail ("there is no memory to check it");

        const std::string_view written (text.toRawUTF8(), text.getNumBytesAsUTF8());
        const auto accepted = withWrittenReferencesAccepted (written);
        const auto bytes = accepted.empty() ? written : std::string_view (accepted);
        // A head is a text that goes on: expat waits at its end for the rest.
        const auto isFinal = extent == Extent::whole ? XML_TRUE : XML_FALSE;

        // In pieces, as expat counts in int.
        constexpr size_t piece = 1 << 24;
        auto status = XML_STATUS_OK;
        size_t done = 0;

        do
        {
            const auto n = juce::jmin (piece, bytes.size() - done);
            status = XML_Parse (parser, bytes.data() + done, (int) n,
                                done + n == bytes.size() ? isFinal : XML_FALSE);
            done += n;
        } while (status == XML_STATUS_OK && done < bytes.size());

        if (refusal.isNotEmpty())
            return juce::Result::fail (refusal);

        if (status != XML_STATUS_OK)
            return juce::Result::fail (describeError (XML_GetErrorCode (parser)));

        if (extent == Extent::head && ! rootTagWhole)
            return juce::Result::fail (rootOpened ? "it ends inside its root element's first tag"
                                                  : "it holds no element");

        return juce::Result::ok();
    }

private:
    void refuse (const juce::String& why)
    {
        if (refusal.isEmpty())
            refusal = why;

        XML_StopParser (parser, XML_FALSE);
    }

    juce::String describeError (XML_Error error) const
    {
        // A file cut short: what a killed write or a failing disk leaves.
        // Past its root's end, nothing but comments and instructions may come.
        const auto rootClosed = rootOpened && depth == 0;

        const auto endsTooSoon = error == XML_ERROR_NO_ELEMENTS || error == XML_ERROR_UNCLOSED_TOKEN
                                 || error == XML_ERROR_PARTIAL_CHAR
                                 || error == XML_ERROR_UNCLOSED_CDATA_SECTION;

        if (endsTooSoon && ! rootClosed)
        {
            if (rootOpened)
                return "it ends inside its root element";

            return error == XML_ERROR_NO_ELEMENTS ? "it holds no element"
                                                  : "it ends before its root element is whole";
        }

        return juce::String ("it is not well-formed XML (line ")
               + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)) + ", column "
               + juce::String ((juce::int64) XML_GetCurrentColumnNumber (parser) + 1) + ": "
               + XML_ErrorString (error) + ")";
    }

    static Scan& of (void* userData) { return *static_cast<Scan*> (userData); }

    static void XMLCALL startElement (void* userData, const XML_Char*, const XML_Char**)
    {
        auto& s = of (userData);
        s.instructionBeforeText = false;

        if (++s.elements > s.limits.maximumElements)
            return s.refuse ("more than " + juce::String (s.limits.maximumElements) + " elements");

        if (++s.depth > s.limits.maximumDepth)
            return s.refuse ("elements nested more than " + juce::String (s.limits.maximumDepth)
                             + " deep");

        s.rootOpened = s.rootTagWhole = true;
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        auto& s = of (userData);
        s.instructionBeforeText = false;
        --s.depth;
    }

    // Inside an element the framework's parser skips an instruction, then
    // rolls back to it for the text that follows and never gets past it:
    // well-formed, but it would hang the reader.
    static void XMLCALL instruction (void* userData, const XML_Char*, const XML_Char*)
    {
        auto& s = of (userData);
        s.instructionBeforeText = s.depth > 0;
    }

    static void XMLCALL characters (void* userData, const XML_Char* text, int length)
    {
        auto& s = of (userData);

        if (! s.instructionBeforeText)
            return;

        for (int i = 0; i < length; ++i)
            if (! juce::CharacterFunctions::isWhitespace (
                    (juce::juce_wchar) (unsigned char) text[i]))
                return s.refuse ("a processing instruction before text");
    }

    static void XMLCALL cdataStart (void* userData) { of (userData).instructionBeforeText = false; }

    // The framework's parser expands the entities a document type declares
    // without bound (one that names itself recurses until the stack is gone),
    // and may read files they name. No file of ours has one.
    static void XMLCALL doctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*,
                                 int)
    {
        of (userData).refuse ("a document type declaration");
    }

    const Limits& limits;
    const Extent extent;
    XML_Parser parser = nullptr;
    int depth = 0, elements = 0;
    bool rootOpened = false, rootTagWhole = false, instructionBeforeText = false;
    juce::String refusal;
};

/** The framework's parse of a text the check passed. Its parser notes some
    faults and still returns what it read before them; a note is a refusal. */
std::unique_ptr<juce::XmlElement> parseChecked (const juce::String& text, juce::String& error)
{
    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    error = document.getLastParseError();

    if (root == nullptr && error.isEmpty())
        error = "not an XML document";

    if (error.isNotEmpty())
        root.reset();

    return root;
}
} // namespace

juce::Result check (const juce::String& text, const Limits& limits, Extent extent)
{
    return Scan (limits, extent).run (text);
}

std::unique_ptr<juce::XmlElement> parseText (const juce::String& text, const Limits& limits)
{
    if (check (text, limits).failed())
        return {};

    juce::String error;
    return parseChecked (text, error);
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

    juce::String error;
    root = parseChecked (text, error);
    return root != nullptr ? juce::Result::ok() : fail (error);
}
} // namespace XmlReadGate
