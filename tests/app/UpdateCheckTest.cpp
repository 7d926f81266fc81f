/*
 * Follows an update notice from the version text to the button the user sees. The first tests call
 * the UpdateCheck functions directly, with a loopback server in place of the real service. The
 * later ones give an engine a start-up job that runs the same check off the message thread; its
 * result reaches the engine through the message loop. They therefore wait for the job first and
 * then run the loop before they look at the engine or the editor.
 */
#include "app/UpdateCheck.h"
#include "editor/BrevoxaAudioProcessorEditor.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"

#include <gtest/gtest.h>

TEST (UpdateCheck, AnnouncesOnlyANewerVersionInAGoodReply)
{
    struct Case
    {
        const char* name;
        int status;
        const char* body;
        // Empty when the reply must announce nothing.
        std::optional<const char*> notes;
    };

    // The running version is 3.0. Notes are the lines after the version, trimmed, with blank ones
    // dropped; a version without notes gets a standard sentence. In "3.10" the minor part is ten,
    // not one. The body "404" would pass for a newer version by itself, so only the status keeps
    // that error page from being announced. The ten-character version is refused for its length.
    const Case cases[] = {
        { "newer with notes", 200, "3.1\r\n  Faster tape.\n\n\tFewer clicks  \r\n\n",
          "Faster tape.\nFewer clicks" },
        { "version alone", 200, "3.1", "Bug fixes and performance improvements." },
        { "two-part minor", 200, "3.10\nMore.", "More." },
        { "the same", 200, "3.0\nNothing new.", std::nullopt },
        { "the same, longer", 200, "3.0.0", std::nullopt },
        { "older", 200, "2.9\nOlder notes.", std::nullopt },
        { "an error page", 404, "<html><body>404 Not Found</body></html>", std::nullopt },
        { "a short error page", 404, "404", std::nullopt },
        { "ten characters", 200, "3.1.0.0.01\nNotes.", std::nullopt },
        { "a server error", 500, "3.1\nNotes.", std::nullopt },
        { "not a number", 200, "v3.1\nNotes.", std::nullopt },
        { "empty", 200, "", std::nullopt },
    };

    LoopbackServer server;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (c.status, c.body);
        const auto notes = UpdateCheck::checkForUpdate (server.url(), "3.0");
        // Has to be an ASSERT: the comparison below dereferences both optionals.
        ASSERT_EQ (notes.has_value(), c.notes.has_value());
        if (notes.has_value())
        {
            EXPECT_EQ (*notes, juce::String (*c.notes));
        }
    }

    // Every check asked for the version file with a cache-breaking number.
    const auto requests = server.requests();
    // One request for each case, so a bad reply is not asked for again.
    ASSERT_EQ (requests.size(), (int) std::size (cases));
    for (const auto& line : requests)
    {
        SCOPED_TRACE (line);
        ASSERT_TRUE (line.startsWith ("GET /version.txt?nocache="));
        ASSERT_TRUE (line.endsWith (" HTTP/1.1"));
        // The number stands between "nocache=" and the space before the protocol: "GET
        // /version.txt?nocache=1234 HTTP/1.1" gives "1234". An empty text passes containsOnly,
        // hence the check that there are digits.
        const auto digits = line.fromFirstOccurrenceOf ("nocache=", false, false)
                                .upToFirstOccurrenceOf (" ", false, false);
        EXPECT_TRUE (digits.isNotEmpty() && digits.containsOnly ("0123456789"));
    }
}

TEST (UpdateCheck, NoServiceOrNoServerGivesNothing)
{
    EXPECT_FALSE (UpdateCheck::checkForUpdate ("").has_value());

    int port = 0;
    {
        // Lives just long enough to learn a port that was free; once it is gone, nothing of the
        // test's listens there and the check must come back empty.
        LoopbackServer gone;
        port = gone.url().fromLastOccurrenceOf (":", false, false).getIntValue();
    }
    EXPECT_FALSE (
        UpdateCheck::checkForUpdate ("http://127.0.0.1:" + juce::String (port)).has_value());
}

TEST (UpdateCheck, TheRequestGoesUnderTheServiceAddress)
{
    // The cache-breaking number is passed in, which makes the address predictable. A service
    // address that ends in a slash must not yield a double one.
    EXPECT_EQ (UpdateCheck::requestUrl ("https://example.org", 1234).toString (true),
               "https://example.org/version.txt?nocache=1234");
    EXPECT_EQ (UpdateCheck::requestUrl ("https://example.org/tamberlo/", 5).toString (true),
               "https://example.org/tamberlo/version.txt?nocache=5");
}

TEST (UpdateCheck, VersionsCompareAsDottedNumbers)
{
    // Parts compare as numbers: 10.0 is above 9.9, and 3.01 equals 3.1. Parts may differ in count,
    // as "4" and "3.0.1" show. An empty part, a trailing dot or any other text makes the offer
    // invalid, which counts as not newer. Nine digits are still accepted, ten are not.
    const std::tuple<const char*, const char*, bool> cases[] = {
        { "3.1", "3.0", true },       { "4", "3.0", true },           { "3.0.1", "3.0", true },
        { "3.0", "3.0", false },      { "2.9", "3.0", false },        { "3.01", "3.1", false },
        { "10.0", "9.9", true },      { "3..1", "3.0", false },       { "3.1.", "3.0", false },
        { "404", "3.0", true },       { "", "3.0", false },           { "3.1 beta", "3.0", false },
        { "123456789", "3.0", true }, { "1234567890", "3.0", false },
    };

    for (const auto& [offered, running, newer] : cases)
        EXPECT_EQ (UpdateCheck::isNewerVersion (offered, running), newer)
            << offered << " against " << running;
}

class UpdateCheckOnTheEngine : public EngineFixture
{
protected:
    // Keeps the base fixture from making its engine, since each test needs one built with its own
    // update check.
    void SetUp() override {}

    /** An engine whose start-up job asks the loopback service; `done` is
        signalled when the check has returned. */
    void startEngineAsking (const juce::String& url)
    {
        EngineStartup startup;
        // The job outlives this call, so it holds its own copy of the address. It also uses the
        // fixture, so a test has to wait for `done` before it ends.
        startup.updateCheck = [url, this]
        {
            auto notes = UpdateCheck::checkForUpdate (url, "3.0");
            // Signalled before the notes are returned: a test that wakes here cannot count on the
            // engine having them yet.
            done.signal();
            return notes;
        };
        engine = std::make_unique<BrevoxaAudioProcessor> (folders, startup);
    }

    juce::WaitableEvent done;
};

TEST_F (UpdateCheckOnTheEngine, ANewerVersionSetsTheFlagAndTheNotes)
{
    LoopbackServer server;
    server.serve (200, "3.1\nFaster tape.\nFewer clicks.");
    startEngineAsking (server.url());
    ASSERT_TRUE (done.wait (20000));

    // Gives the posted result about a second to arrive, and stops as soon as the flag is set.
    for (int i = 0; i < 200 && ! engine->isUpdateAvailable(); ++i)
        runMessageLoop (5);

    EXPECT_TRUE (engine->isUpdateAvailable());
    EXPECT_EQ (engine->getUpdateNotes(), "New in this version:\n\nFaster tape.\nFewer clicks.");
    EXPECT_EQ (server.requests().size(), 1);
}

TEST_F (UpdateCheckOnTheEngine, TheSameVersionLeavesTheEngineAlone)
{
    LoopbackServer server;
    server.serve (200, "3.0\nNothing.");
    startEngineAsking (server.url());
    ASSERT_TRUE (done.wait (20000));
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // in which a wrong announcement would show.
    runMessageLoop (50);
    EXPECT_FALSE (engine->isUpdateAvailable());
    EXPECT_EQ (engine->getUpdateNotes(), "");
}

TEST_F (UpdateCheckOnTheEngine, AnEngineGoneBeforeTheReplyIsNotTouched)
{
    LoopbackServer server;
    server.serve (200, "3.1\nToo late.");
    // Holds the reply back until the event is signalled, which keeps the check in flight while the
    // engine is destroyed.
    server.answer.reset();
    startEngineAsking (server.url());
    ASSERT_TRUE (server.requested.wait (20000));

    // Must return while the check is still waiting for its reply: that is released only on the
    // next line. `done` belongs to the fixture, so the job can still signal it.
    destroyEngine();
    server.answer.signal();
    ASSERT_TRUE (done.wait (20000));
    // The posted answer finds the weak reference empty.
    runMessageLoop (100);
    EXPECT_TRUE (engine == nullptr);
}

TEST_F (UpdateCheckOnTheEngine, TheTapeRoomShowsTheNoticeAtTheNextTimerTick)
{
    LoopbackServer server;
    server.serve (200, "3.1\nFaster tape.");
    server.answer.reset();
    startEngineAsking (server.url());

    BrevoxaAudioProcessorEditor editor (*engine);
    editor.setSize (1360, 906);
    auto& button = editor.getTapeRoom()->getUpdateButton();
    // The tick is called directly instead of waiting for the timer. With the reply held back there
    // is nothing to show yet.
    editor.runStatusTick();
    EXPECT_FALSE (button.isVisible());

    server.answer.signal();
    ASSERT_TRUE (done.wait (20000));
    for (int i = 0; i < 200 && ! engine->isUpdateAvailable(); ++i)
        runMessageLoop (5);

    // The flag alone does not change the button; the tick carries it over, with the notes as the
    // tooltip.
    editor.runStatusTick();
    EXPECT_TRUE (button.isVisible());
    EXPECT_EQ (button.getButtonText(), "UPDATE AVAILABLE");
    EXPECT_EQ (button.getTooltip(), "New in this version:\n\nFaster tape.");
}
