#include "reels/XmlReadGate.h"

#include "support/CutShortXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr XmlReadGate::Limits small{ 1 << 20, 3, 6 };

TEST (XmlReadGate, CountsNestingAsTheParserDoes)
{
    struct Case
    {
        const char* name;
        const char* text;
        bool passes;
        const char* reason = ""; // in the failure
    };
    const Case cases[] = {
        { "three deep", "<A><B><C/></B></A>", true },
        { "four deep", "<A><B><C><D/></C></B></A>", false },
        { "siblings close", "<A><B/><B></B><C x='1'/></A>", true },
        { "seven elements", "<A><B/><B/><B/><B/><B/><B/></A>", false },
        { "markup in quotes opens nothing", "<A x='<B><C><D>' y=\"/><E>\"><B/></A>", true },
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
        { "stray closes never go below zero", "</A></A></A><A><B><C/></B></A>", true },
        { "an unterminated quote ends the scan", "<A x='<B><C><D>", false, "attribute value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = XmlReadGate::check (c.text, small);
        EXPECT_EQ (r.wasOk(), c.passes);
        EXPECT_TRUE (r.getErrorMessage().contains (c.reason)) << r.getErrorMessage();
    }
}

TEST (XmlReadGate, ADocumentCutShortIsRefusedAndAHeadNeedsOnlyItsRootsFirstTag)
{
    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason; // "" when a whole document passes
        bool headPasses;
    };

    const juce::String declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    std::vector<Case> cases = {
        { "whole", declaration + "<A x=\"1\"><B y='2'/></A>\r\n", "", true },
        { "whole, one element", declaration + "<A x=\"1\"/>\r\n", "", true },
        { "nothing after the root is read", "<A/><B", "", true },
        { "no element", declaration, "no element", false },
        { "inside the declaration", "<?xml version", "processing instruction", false },
        { "inside the first tag's name", "<PRES", "a tag", false },
        { "inside the first tag", "<PRESET a=\"1\"", "a tag", false },
        { "inside the first tag after its slash", "<PRESET a=\"1\"/", "a tag", false },
        { "inside an attribute value", "<PRESET a=\"1", "attribute value", false },
        { "after the root opens", "<A x=\"1\">", "its root element", true },
        { "inside a child's tag", "<A x=\"1\"><B y=", "a tag", true },
        { "inside a child's value", "<A x=\"1\"><B y='2", "attribute value", true },
        { "inside a comment", "<A x=\"1\"><!-- note", "comment", true },
        { "inside CDATA", "<A x=\"1\"><![CDATA[x", "CDATA", true },
        { "inside the closing tag", "<A x=\"1\"><B/></A", "closing tag", true },
        { "before the root closes", "<A x=\"1\"><B/>", "its root element", true },
    };

    for (const auto& form : CutShortXml::formsOf (declaration
                                                  + "<PARAMETERS numTracks=\"16\" "
                                                    "sampleRate=\"44100\"/>\r\n"))
        cases.push_back ({ form.name, form.text, "it ends inside", form.text.endsWith ("\r\n") });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto whole = XmlReadGate::check (c.text, small);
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
    ASSERT_TRUE (XmlReadGate::read (file, small, xml).wasOk());
    EXPECT_EQ (xml->getChildElement (0)->getIntAttribute ("id"), 1);

    struct Case
    {
        const char* name;
        juce::String text;
        const char* reason;
    };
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
        EXPECT_TRUE (r.getErrorMessage().startsWith ("Could not read " + file.getFullPathName()))
            << r.getErrorMessage();
        EXPECT_TRUE (r.getErrorMessage().contains (c.reason)) << r.getErrorMessage();
    }

    EXPECT_TRUE (XmlReadGate::read (root / "missing.xml", small, xml).failed());
}
} // namespace
