/*
 * Fetches the tape library from a loopback server that gives canned answers, and checks the list
 * that comes back. A wrong status, a body that does not parse, an empty address and a dead server
 * all end in the same empty list, so a caller sees no error. The last test goes to the request
 * itself, with the library's limits, to see an oversized reply refused.
 */
#include "lounge/LoungeFeed.h"
#include "lounge/LoungeRequest.h"
#include "lounge/LoungeService.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

TEST (LoungeFeed, ReadsOnlyAGoodFeedFromAGoodAnswer)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        size_t tapes;
    };

    const Case cases[] = {
        { "good", 200,
          R"({"tapes":[{"username":"ann","track_name":"Tide","file_path":"a.ogg",)"
          R"("duration_seconds":61.9},{"track_name":"No name","file_path":"b.ogg"}]})",
          2 },
        { "empty tapes", 200, R"({"tapes":[]})", 0 },
        { "not JSON", 200, "<html>busy</html>", 0 },
        { "tapes not a list", 200, R"({"tapes":"x"})", 0 },
        { "server error with a valid body", 500,
          R"({"tapes":[{"username":"ann","track_name":"Tide","file_path":"a.ogg"}]})", 0 },
    };

    LoopbackServer server;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.route ("/room/library.json", c.status, juce::String (c.body));
        LoungeRequest request;
        const auto tapes = LoungeFeed::fetchLoungeLibrary (server.url(), request);
        ASSERT_EQ (tapes.size(), c.tapes);

        if (c.tapes == 2)
        {
            EXPECT_EQ (tapes[0].username, "ann");
            EXPECT_EQ (tapes[0].track_name, "Tide");
            EXPECT_EQ (tapes[0].file_path, "a.ogg");
            // The fraction is cut, not rounded: 61.9 in the feed becomes 61.
            EXPECT_EQ (tapes[0].duration_seconds, 61);
            // The second tape has no username or duration in the feed; it is kept, with an empty
            // name and 0 seconds.
            EXPECT_EQ (tapes[1].username, "");
            EXPECT_EQ (tapes[1].duration_seconds, 0);
        }
    }

    // One hit per case shows that the empty lists came from answers, not from requests that were
    // never sent.
    EXPECT_EQ (server.count ("/room/library.json"), (int) std::size (cases));
}

TEST (LoungeFeed, NoServiceOrNoServerGivesAnEmptyList)
{
    LoungeRequest request;
    EXPECT_TRUE (LoungeFeed::fetchLoungeLibrary ("", request).empty());

    juce::String gone;
    {
        LoopbackServer server;
        gone = server.url();
    }
    EXPECT_TRUE (LoungeFeed::fetchLoungeLibrary (gone, request).empty());
}

TEST (LoungeFeed, RefusesAFeedOverItsCap)
{
    LoopbackServer server;
    juce::String big = R"({"tapes":[],"pad":")";
    // The padding alone is as long as the cap, so the JSON around it takes the body over.
    big += juce::String::repeatedString ("x", (int) LoungeService::maxLibraryBytes);
    big += "\"}";
    server.route ("/room/library.json", 200, big);
    juce::MemoryOutputStream sink;
    LoungeRequest request;
    const auto result =
        request.get (server.url() + "/room/library.json", sink, LoungeService::libraryLimits);
    EXPECT_FALSE (result.succeeded());
    EXPECT_LE ((juce::int64) sink.getDataSize(), LoungeService::maxLibraryBytes);
}
