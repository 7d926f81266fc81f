/*
 * Runs the lounge's network thread against a loopback server, for presence reports, uploads and
 * stopping. A test asks for work from its own thread, the network thread sends it, and the test
 * pumps the message loop until the server's count, the online list or an upload callback shows
 * that it is done. Work may be asked for before the thread starts, as the upload test does.
 */
#include "lounge/LoungeNetworkThread.h"
#include "LoungeTapes.h"
#include "lounge/LoungeSettings.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
// Pumps messages in 5 ms slices, for at most 2000 rounds or about ten seconds. It returns the same
// way on success and on giving up, so callers assert the outcome afterwards.
void runMessagesUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

TEST (LoungeNetworkThread, ReportsPresenceOnEvery167thTickAndKeepsWhoIsOnline)
{
    TempFolder root;
    LoopbackServer server;
    server.route ("/room/presence.json", 200, R"({"online":[["ann","Linux"],["bo","Mac"]]})");
    LoungeNetworkThread thread (server.url());
    thread.startThread();

    // No other test of this program ticks: the first report is due on the 167th.
    int tick = 1;
    // The counter is static, so no thread object owns it. The loop's first call is tick 1, and 166
    // calls that return false leave tick at 167.
    while (! LoungeNetworkThread::countPresenceTick())
        ++tick;
    EXPECT_EQ (tick, 167);

    juce::String firstId;
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE (run);
        // A new object on the same file in each round, so the second round's id has to come from
        // what the first one stored.
        LoungeSettings settings (root / "KVL_Lounge.settings");
        const auto id = settings.userIdFor ("");
        if (run == 0)
            firstId = id;
        EXPECT_EQ (id, firstId);
        EXPECT_TRUE (juce::Uuid (id).toDashedString() == id && ! juce::Uuid (id).isNull());
        thread.requestPresence (id, LoungeSettings::displayNameFor (""),
                                LoungeNetworkThread::platformName());
        runMessagesUntil ([&] { return server.count ("/room/presence.json") > run; });
    }

    // The server can count a request before the thread has read its answer, so the list needs a
    // wait of its own.
    runMessagesUntil ([&] { return thread.getOnlineUsers().size() == 2; });
    const auto users = thread.getOnlineUsers();
    ASSERT_EQ (users.size(), 2u);
    EXPECT_EQ (users[1], std::make_pair (juce::String ("bo"), juce::String ("Mac")));

    const auto body = server.log().front().body.toString();
    EXPECT_TRUE (body.contains ("user_name=Guest")) << body;
    EXPECT_TRUE (body.contains ("user_id=" + firstId)) << body;
    EXPECT_TRUE (body.contains (
        "platform="
        + juce::URL::addEscapeChars (juce::SystemStats::getOperatingSystemName(), true)))
        << body;
    EXPECT_FALSE (body.contains ("Mac"));
    EXPECT_EQ (LoungeSettings (root / "KVL_Lounge.settings").userIdFor ("acc-7"), "acc-7");
}

TEST (LoungeNetworkThread, UploadsTheNewestRequestWithItsFields)
{
    TempFolder root;
    LoopbackServer server;
    server.route ("/room/upload.json", 200, R"({"message":"Thanks."})");
    juce::AudioFormatManager formats;
    LoungeTapes::registerFormats (formats);
    const auto file = LoungeTapes::write (root / "mix.wav", false, 95.9, 2000.0, 1);
    EXPECT_EQ (LoungeNetworkThread::durationSecondsOf (file, formats), 95);
    EXPECT_EQ (LoungeNetworkThread::durationSecondsOf (root / "none.ogg", formats), 0);

    LoungeNetworkThread thread (server.url());
    std::vector<std::pair<juce::String, bool>> results;
    // The label is captured by value, since the callback outlives this call; results is held by
    // reference and has to outlast the uploads.
    const auto record = [&results] (const juce::String& which)
    {
        return [&results, which] (bool ok, const juce::String& message)
        { results.emplace_back (which + ": " + message, ok); };
    };

    // Both asked before the thread runs: only the second goes up.
    thread.startUpload (file.getFullPathName(), "id-1", "First", "Old - Song", 1, record ("first"));
    thread.startUpload (file.getFullPathName(), "id-2", LoungeSettings::artistFor (""),
                        "Ann - Tide", LoungeNetworkThread::durationSecondsOf (file, formats),
                        record ("second"));
    thread.startThread();
    runMessagesUntil ([&] { return ! results.empty(); });
    // Leaves time for a callback from the replaced first request to show up, which would make the
    // size 2.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0], std::make_pair (juce::String ("second: Thanks."), true));
    ASSERT_EQ (server.count ("/room/upload.json"), 1);
    const auto request = server.log().front();
    const auto body = request.body.toString();
    EXPECT_TRUE (request.head.containsIgnoreCase ("multipart/form-data"));
    for (const auto* field : { "Anonymous", "Ann - Tide", "id-2", "name=\"tape\"" })
        EXPECT_TRUE (body.contains (field)) << field;
    // In multipart form data a blank line parts the header from the value, and the closing line
    // break rules out a longer number such as 950.
    EXPECT_TRUE (body.contains ("name=\"duration_seconds\"\r\n\r\n95\r\n"));

    // A refused upload reports the failure.
    server.route ("/room/upload.json", 403, R"({"message":"Not today."})");
    thread.startUpload (file.getFullPathName(), "id-2", "A", "B", 95, record ("third"));
    runMessagesUntil ([&] { return results.size() > 1; });
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[1], std::make_pair (juce::String ("third: Not today."), false));
}

TEST (LoungeNetworkThread, StopsPromptlyWhileARequestHangs)
{
    LoopbackServer server;
    LoopbackServer::Route hang;
    hang.hold = true;
    server.answer.reset();
    server.route ("/room/presence.json", hang);
    LoungeNetworkThread thread (server.url());
    thread.startThread();
    thread.requestPresence ("id", "Guest", "Linux");
    // Stopping is timed only once the request has reached the server; earlier, the thread might
    // not be waiting on anything yet.
    ASSERT_TRUE (server.requested.wait (10000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE (thread.stop (2000));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0);
}
