#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The forms a whole XML document takes when a write is cut short: inside
    its root's first tag (after its first attribute, or its name when it has
    none), inside the document's first attribute value, and right after the
    root's first tag (whose "/>" becomes ">" when the root has no children).
    The document must hold an attribute. */
namespace CutShortXml
{
struct Form
{
    const char* name;
    juce::String text;
};

inline std::vector<Form> formsOf (const juce::String& document)
{
    // The root's '<': the first that opens neither a declaration nor a comment.
    auto root = document.indexOfChar ('<');

    while (root >= 0 && (document[root + 1] == '?' || document[root + 1] == '!'))
        root = document.indexOfChar (root + 1, '<');

    const auto quote = document.indexOfAnyOf ("\"'", root);
    const auto closingQuote = document.indexOfChar (quote + 1, document[quote]);
    jassert (root >= 0 && quote > root && closingQuote > quote);

    // The root's first tag ends at the first '>' outside quotes.
    auto tagEnd = root;

    while (tagEnd < document.length() && document[tagEnd] != '>')
    {
        if (document[tagEnd] == '"' || document[tagEnd] == '\'')
            tagEnd = document.indexOfChar (tagEnd + 1, document[tagEnd]);

        ++tagEnd;
    }

    const auto rootHasAttribute = quote < tagEnd;
    auto opened = document.substring (0, tagEnd + 1);
    const auto selfClosing = opened.endsWith ("/>");

    if (selfClosing)
        opened = opened.dropLastCharacters (2) + ">";

    const auto insideFirstTag = rootHasAttribute ? document.substring (0, closingQuote + 1)
                                                 : opened.dropLastCharacters (1).trimEnd();

    return { { "inside the first tag", insideFirstTag },
             { "inside an attribute value",
               document.substring (0, juce::jmax (quote + 1, closingQuote - 1)) },
             { "after the root opens", opened + "\r\n" } };
}
} // namespace CutShortXml
