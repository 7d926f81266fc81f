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
        moved.headers.set ("Location", "/room/real.json");
        moved.place = c.place;
        server.route ("/room/moved.json", moved);

        juce::MemoryOutputStream body;
        LoungeRequest request;
        const auto result = request.get (server.url() + "/room/moved.json", body, 1024, 0);
        EXPECT_TRUE (result.succeeded()) << result.error;
        EXPECT_EQ (body.toString(), "the tape list");
    }

    EXPECT_EQ (server.count ("/room/real.json"), (int) std::size (cases));
}
