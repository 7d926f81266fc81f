#include "reels/XmlReadGate.h"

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
        { "an unterminated quote ends the scan", "<A x='<B><C><D>", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (XmlReadGate::check (c.text, small).wasOk(), c.passes);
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
