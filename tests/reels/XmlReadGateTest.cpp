/*
 * Feeds XmlReadGate short documents and checks what it refuses, with which message, and that
 * accepted text also gets through the framework's parser. The same limits serve all the tests,
 * kept tiny so that a document of a few tags can break them. check judges text, parseText gives an
 * element or null, and read does the same from a file with a result that says why it failed. Other
 * tests compare the gate with the framework: it must refuse malformed text that the parser lets
 * through, yet accept whatever the framework's writer produces.
 */
#include "reels/XmlReadGate.h"

#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
// A size limit of 1,048,576, at most 3 levels of nesting and at most 6 elements.
constexpr XmlReadGate::Limits small{ 1 << 20, 3, 6 };

TEST (XmlReadGate, CountsNestingAsTheParserDoes)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool passes;
        // Every string contains the empty string, so a case without a reason leaves the message
        // unchecked.
        const char* reason = ""; // in the failure
    };
    const Case cases[] = {
        { "three deep", "<A><B><C/></B></A>", true },
        { "four deep", "<A><B><C><D/></C></B></A>", false },
        { "siblings close", "<A><B/><B></B><C x='1'/></A>", true },
        { "seven elements", "<A><B/><B/><B/><B/><B/><B/></A>", false },
        { "markup in quotes opens nothing", "<A x='&lt;B>&lt;C>&lt;D>' y=\"/>&lt;E>\"><B/></A>",
          true },
        { "a quoted '>' does not end the tag", "<A x='a>b'><B><C/></B></A>", true },
        { "comments, CDATA and instructions open nothing",
          "<?xml version='1.0'?><!-- <X><Y><Z> --><A><![CDATA[<X><Y><Z>]]><?pi <X><Y>?><B/></A>",
          true },
        // The parser would expand this entity until its stack overflows.
        { "a document type", "<!DOCTYPE A [<!ENTITY e \"x&e;\">]><A>&e;</A>", false },
        // The parser would loop for ever on these.
        { "an instruction before text inside an element",
          "<A><?"
          "?>=",
          false },
        { "an instruction, a comment, then text", "<A><?p?> <!-- c --> x</A>", false },
        { "an instruction where this scan sees a tag", "<A><B# id=<?p a=\"1\"?>0\"/></A>", false },
        { "an instruction before a tag", "<A><?p?> <B/></A>", true },
        { "an instruction before the root", "<?p?> <A/>", true },
        { "unclosed tags count", "<A><B><C><D>", false },
        { "a gap after '<' still opens", "<A>< B>< C>< D>", false },
        { "stray closes are not well-formed", "</A></A></A><A><B><C/></B></A>", false,
          "not well-formed" },
        { "an unterminated quote ends the text", "<A x='B>C>D>", false, "it ends" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = XmlReadGate::check (c.text, small);
        EXPECT_EQ (r.wasOk(), c.passes);
        EXPECT_TRUE (r.getErrorMessage().contains (c.reason)) << r.getErrorMessage();
    }
}

// Checks each text twice: as a whole document, and as a head, which may stop anywhere after the
// root's first tag is complete.
TEST (XmlReadGate, ADocumentCutShortIsRefusedAndAHeadNeedsOnlyItsRootsFirstTag)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason; // "" when a whole document passes
        // For example, <A x="1"><B y= fails as a whole but passes as a head, since A's tag has
        // closed. <PRESET a="1"/ fails both ways, as its tag lacks the final '>'. <A/><B fails as
        // a head too: text that goes wrong after the root isn't excused.
        bool headPasses;
    };

    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    std::vector<Case> cases = {
        { "whole", declaration + "<A x=\"1\"><B y='2'/></A>\r\n", "", true },
        { "whole, one element", declaration + "<A x=\"1\"/>\r\n", "", true },
        { "whole, then a comment", declaration + "<A x=\"1\"/>\r\n<!-- kept -->\r\n", "", true },
        { "nothing may follow the root", "<A/><B", "not well-formed", false },
        { "no element", declaration, "no element", false },
        { "inside the declaration", "<?xml version", "it ends before its root", false },
        { "inside the first tag's name", "<PRES", "it ends before its root", false },
        { "inside the first tag", "<PRESET a=\"1\"", "it ends before its root", false },
        { "inside the first tag after its slash", "<PRESET a=\"1\"/", "it ends before its root",
          false },
        { "inside an attribute value", "<PRESET a=\"1", "it ends before its root", false },
        { "after the root opens", "<A x=\"1\">", "it ends inside its root element", true },
        { "inside a child's tag", "<A x=\"1\"><B y=", "it ends inside its root element", true },
        { "inside a child's value", "<A x=\"1\"><B y='2", "it ends inside its root element", true },
        { "inside a comment", "<A x=\"1\"><!-- note", "it ends inside its root element", true },
        { "inside CDATA", "<A x=\"1\"><![CDATA[x", "it ends inside its root element", true },
        { "inside the closing tag", "<A x=\"1\"><B/></A", "it ends inside its root element", true },
        { "before the root closes", "<A x=\"1\"><B/>", "it ends inside its root element", true },
    };

    // Adds the shared cut-short forms to the table. All must fail as whole documents, and the line
    // break at a form's end decides whether it is expected to pass as a head.
    for (const auto& form : CutShortXml::formsOf (declaration
                                                  + "<PARAMETERS numTracks=\"16\" "
                                                    "sampleRate=\"44100\"/>\r\n"))
        cases.push_back ({ form.name, form.text, "it ends", form.text.endsWith ("\r\n") });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = XmlReadGate::check (c.text, small);
        // An empty reason marks a document that must pass, so it also makes the message check
        // below match anything.
        EXPECT_EQ (whole.wasOk(), juce::String (c.reason).isEmpty());
        EXPECT_TRUE (whole.getErrorMessage().contains (c.reason)) << whole.getErrorMessage();
        EXPECT_EQ (XmlReadGate::check (c.text, small, XmlReadGate::Extent::head).wasOk(),
                   c.headPasses);

        // What the gate passes, the framework's parser reads.
        if (whole.wasOk())
        {
            EXPECT_NE (XmlReadGate::parseText (c.text, small), nullptr);
        }
        else
        {
            // parseText must apply the gate itself and return null here, even for text the
            // framework's parser would accept.
            EXPECT_EQ (XmlReadGate::parseText (c.text, small), nullptr);
        }
    }
}

TEST (XmlReadGate, ReadsOnlyFilesWithinTheLimits)
{
    TempFolder root;
    const auto file = root / "x.xml";
    std::unique_ptr<juce::XmlElement> xml;

    ASSERT_TRUE (file.replaceWithText ("<A><B id='1'/></A>"));
    // Leaves a parsed document in xml, so the first failing case below also shows that a failed
    // read clears the pointer.
    ASSERT_TRUE (XmlReadGate::read (file, small, xml).wasOk());
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("id"), 1);

    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };
    // The first text is 300,000 times 4 characters, 1,200,000 in all, and so over the size limit.
    // It must be refused for its size, although it breaks the element limit as well.
    const Case cases[] = {
        { "too big", juce::String::repeatedString ("<A/>", 300000), "larger than" },
        { "too deep", "<A><B><C><D/></C></B></A>", "nested more than 3 deep" },
        { "too many", "<A><B/><B/><B/><B/><B/><B/></A>", "more than 6 elements" },
        { "unclosed", "<A><B/>", "" },
        { "empty", "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (file.replaceWithText (c.text));
        const auto r = XmlReadGate::read (file, small, xml);
        EXPECT_TRUE (r.failed());
        EXPECT_EQ (xml, nullptr);
        // The message must name the file before it gives the reason.
        EXPECT_TRUE (r.getErrorMessage().startsWith ("Could not read " + file.getFullPathName()))
            << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains (c.reason)) << r.getErrorMessage();
    }

    EXPECT_TRUE (XmlReadGate::read (root / "missing.xml", small, xml).failed());
}
TEST (XmlReadGate, ADocumentThatIsNotWellFormedIsRefused)
{
    // Each of these the framework's parser takes without a word, handing back
    // a root that lacks what the file holds.
    struct Case
    {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        { "a value out of quotes",
          "<PARAMETERS tapePosition=\"0\" zeroOffset=0.5><PARAM id=\"AGE\" value=\"1\"/>"
          "</PARAMETERS>" },
        { "a closing tag of another name", "<A><B></C><B/></A>" },
        { "an attribute given twice", "<A x=\"1\" x=\"2\"/>" },
        { "attributes without a space between", "<A x=\"1\"y=\"2\"/>" },
        { "a '<' inside a value", "<A x=\"1<2\"/>" },
        { "an entity no document declares", "<A x=\"&nbsp;\"/>" },
        { "an element after the root", "<A/><B/>" },
        { "text after the root", "<A/>trailing" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Proves that the framework accepts the text, so that the refusals below are the gate's
        // own work. If the framework comes to refuse a case, this stops the test and says so.
        ASSERT_NE (juce::parseXML (c.text), nullptr) << "the framework refuses it by itself";

        const auto r = XmlReadGate::check (c.text, small);
        EXPECT_TRUE (r.failed());
        EXPECT_TRUE (r.getErrorMessage().contains ("not well-formed")) << r.getErrorMessage();
        EXPECT_EQ (XmlReadGate::parseText (c.text, small), nullptr);
    }
}

// The names include control characters 1, 7 and 31, which XML 1.0 doesn't allow even as
// references. The gate must still let such references through, or a session with such a name could
// be written but not read back.
TEST (XmlReadGate, WhatTheFrameworksWriterWritesReadsBack)
{
    // Names a user typed or pasted: the writer puts characters XML has no
    // place for as references, which its parser reads back.
    const juce::String names[] = {
        "Bass & <Drums>",
        "Tab\there",
        juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9 \xf0\x9f\x8e\xb8"),
        juce::String::charToString (1) + "bell" + juce::String::charToString (7)
            + juce::String::charToString (0x1f),
        "quote \" and apostrophe '",
    };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        juce::XmlElement xml ("PARAMETERS");
        xml.setAttribute ("TrackName_1", name);
        // The name goes in both as an attribute and as text, because each has to survive escaping.
        // The document has two elements, 2 deep, and stays within the limits.
        xml.createNewChildElement ("PARAM")->addTextElement (name);
        const auto text = xml.toString();

        ASSERT_TRUE (XmlReadGate::check (text, small).wasOk())
            << XmlReadGate::check (text, small).getErrorMessage();
        const auto read = XmlReadGate::parseText (text, small);
        // An assertion rather than an expectation, since the next lines dereference the result.
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->getStringAttribute ("TrackName_1"), name);
        EXPECT_EQ (read->getChildElement (0)->getAllSubText(), name);
    }
}
} // namespace
