/*
 * Sends single requests to a loopback server and checks how they end. The first test follows a
 * redirect with the Location header in different places in the reply. The second feeds a reply too
 * slowly for either of two time limits, and expects a partial result marked as timed out.
 */
#include "lounge/LoungeRequest.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

TEST (LoungeRequest, FollowsASameOriginRedirectWhereverItsLocationStands)
{
    struct Case
    {
        const char* name;
        LoopbackServer::OwnHeaders place;
    };

    const Case cases[] = {
        { "Location first", LoopbackServer::OwnHeaders::first },
        { "Location last", LoopbackServer::OwnHeaders::last },
        { "Location alone", LoopbackServer::OwnHeaders::alone },
    };

    LoopbackServer server;
    server.route ("/room/real.json", 200, juce::String ("the tape list"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LoopbackServer::Route moved;
        moved.status = 302;
        // A path without a host, so the request has to complete it from the address it first asked
        // for.
        moved.headers.set ("Location", "/room/real.json");
        moved.place = c.place;
        server.route ("/room/moved.json", moved);

        juce::MemoryOutputStream body;
        LoungeRequest request;
        const auto result =
            request.get (server.url() + "/room/moved.json", body, LoungeService::libraryLimits);
        EXPECT_TRUE (result.succeeded()) << result.error;
        EXPECT_EQ (body.toString(), "the tape list");
    }

    // Each redirect led to one fetch of the target: three cases, three hits.
    EXPECT_EQ (server.count ("/room/real.json"), (int) std::size (cases));
}

TEST (LoungeRequest, CutsAReplyThatTakesTooLongOrComesTooSlowly)
{
    struct Case
    {
        const char* name;
        LoungeService::ReplyLimits limits;
    };

    // Small limits, so that the test is short; the room's own are minutes.
    const Case cases[] = {
        { "whole reply", { 1 << 20, 0, 1000, 0, 0 } },
        { "minimum rate", { 1 << 20, 0, 0, 1000, 1 } },
    };

    // 200 bytes a second for 20 seconds.
    LoopbackServer server;
    LoopbackServer::Route drip;
    // At 20 bytes every 100 ms the 4000 bytes need 200 steps, or 20 seconds, far beyond the limits
    // of about a second.
    drip.body.setSize (4000, true);
    drip.dripBytes = 20;
    drip.dripMs = 100;
    server.route ("/room/tapes/dripping.ogg", drip);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::MemoryOutputStream sink;
        LoungeRequest request;
        const auto result = request.get (server.url() + "/room/tapes/dripping.ogg", sink, c.limits);
        EXPECT_FALSE (result.complete);
        EXPECT_TRUE (result.timedOut) << result.error;
        // Some bytes but not all of them show that the reply was cut midway, not refused at the
        // start or read to its end.
        EXPECT_GT (result.bytes, 0);
        EXPECT_LT (result.bytes, 4000);
    }
}
