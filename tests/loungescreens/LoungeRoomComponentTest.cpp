/*
 * Drives the listening room against a loopback server and a temporary folder, after checking the
 * layout and text functions on their own. The fixture prepares an engine and serves a library of
 * three tapes, and makeRoom waits for that list before it hands over the room. Downloads, uploads
 * and notices finish through the message loop, so the tests start an action, run messages until
 * its effect shows and then assert. A held route lets a test look at the room while a download is
 * still open.
 */
#include "loungescreens/LoungeRoomComponent.h"

#include "lounge/LoungeTapes.h"
#include "loungescreens/LoungeRoomLayout.h"
#include "support/AlertWindows.h"
#include "support/EngineFixture.h"
#include "support/LoopbackServer.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

namespace
{
// Runs the message loop in slices of 5 ms until done answers true or limitMs is used up, 2000
// slices at the default. It reports nothing on a timeout, so the caller has to assert the
// condition itself afterwards.
void runMessagesUntil (const std::function<bool()>& done, int limitMs = 10000)
{
    for (int waited = 0; waited < limitMs && ! done(); waited += 5)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

const char* const library = R"({"tapes":[
    {"username":"ann","track_name":"Tide","file_path":"tide.ogg","duration_seconds":3},
    {"username":"bo","track_name":"Harbour Lights","file_path":"harbour.ogg","duration_seconds":3},
    {"username":"cy","track_name":"Long Drive Home","file_path":"drive.ogg","duration_seconds":3}]})";

class LoungeRoomTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        prepare();
        // The library must be routed before makeRoom, because the room asks for it without further
        // prompting.
        server.route ("/room/library.json", 200, juce::String (library));
    }

    std::unique_ptr<LoungeRoomComponent> makeRoom()
    {
        auto room = std::make_unique<LoungeRoomComponent> (*engine, server.url(), root / "lounge");
        room->setSize (960, 540);
        runMessagesUntil ([&room] { return room->getTapes().size() == 3; });
        return room;
    }

    LoopbackServer server;
};
} // namespace

TEST (LoungeRoomLayout, ScalesTheDeckAndPlacesTheKeys)
{
    struct Case
    {
        const char* name;
        int width, height;
        float scale;
        juce::Rectangle<int> firstKey, lastKey, list, nameField;
    };

    // The deck is laid out for 1920 by 1080 and takes the smaller of the two ratios: 1920 by 540
    // gives min (1, 0.5) = 0.5. The deck is then 960 wide and sits (1920 - 960) / 2 = 480 further
    // right, which moves the first key from 411 to 891. The list and the name field do not scale:
    // the list stays 150 high at the bottom, the field 20 from the right edge.
    const Case cases[] = {
        { "half size",
          960,
          540,
          0.5f,
          { 411, 370, 25, 15 },
          { 527, 370, 25, 15 },
          { 0, 390, 960, 150 },
          { 790, 20, 150, 24 } },
        { "wide, centred",
          1920,
          540,
          0.5f,
          { 891, 370, 25, 15 },
          { 1007, 370, 25, 15 },
          { 0, 390, 1920, 150 },
          { 1750, 20, 150, 24 } },
        { "full size",
          1920,
          1080,
          1.0f,
          { 821, 740, 50, 30 },
          { 1053, 740, 50, 30 },
          { 0, 930, 1920, 150 },
          { 1750, 20, 150, 24 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (LoungeRoomLayout::scaleFor (c.width, c.height), c.scale);
        const auto keys = LoungeRoomLayout::keyBounds (c.width, c.height);
        EXPECT_EQ (keys.front(), c.firstKey);
        EXPECT_EQ (keys.back(), c.lastKey);
        EXPECT_EQ (LoungeRoomLayout::tapeListBounds (c.width, c.height), c.list);
        EXPECT_EQ (LoungeRoomLayout::nameBounds (c.width), c.nameField);
    }

    // A window lower than the list's 150 gives it all of its height instead of a negative top.
    EXPECT_EQ (LoungeRoomLayout::tapeListBounds (400, 100), juce::Rectangle<int> (0, 0, 400, 100));
}

TEST (LoungeRoomLayout, WritesTheCounterAndTheUsersOnline)
{
    EXPECT_EQ (LoungeRoomLayout::clockText (125.0), "02:05");
    // Minutes do not roll over into hours and the fraction is cut: 3725.9 is 62 * 60 + 5.9, shown
    // as 62:05.
    EXPECT_EQ (LoungeRoomLayout::clockText (3725.9), "62:05");
    // A length of zero is shown as one minute.
    EXPECT_EQ (LoungeRoomLayout::counterText (0.0, 0.0), "00:00 / 01:00");
    EXPECT_EQ (LoungeRoomLayout::counterText (5.5, 125.0), "00:05 / 02:05");
    EXPECT_EQ (LoungeRoomLayout::onlineText ({}), "Users Online: Just You...");
    EXPECT_EQ (LoungeRoomLayout::onlineText ({ { "ann", "Linux" }, { "bo", "Mac" } }),
               "Users Online: ann (Linux)   bo (Mac)   ");
}

TEST_F (LoungeRoomTest, BuildsItsChildrenAndRestsWithoutRepainting)
{
    auto room = makeRoom();
    const auto keys = LoungeRoomLayout::keyBounds (960, 540);
    const char* const ids[] = { "rtz_button", "rew_button", "stop_button", "play_button",
                                "ff_button" };

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (room->getKey (i).getComponentID(), ids[i]);
        EXPECT_EQ (room->getKey (i).getBounds(), keys[(size_t) i]);
    }

    EXPECT_EQ (room->getExitButton().getButtonText(), "Exit Room");
    EXPECT_EQ (room->getExitButton().getBounds(), juce::Rectangle<int> (20, 20, 100, 30));
    EXPECT_EQ (room->getNameEditor().getTextToShowWhenEmpty(), "Enter Name...");
    EXPECT_EQ (room->getTapeList().getName(), "TapeList");
    EXPECT_EQ (room->getCounterText(), "00:00 / 01:00");
    EXPECT_EQ (room->getOnlineText(), "Users Online: Just You...");
    EXPECT_TRUE (room->getKey (2).getToggleState());

    // A tick answers whether it changed something to draw, so at rest it has to stay false.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE (room->runTimerTick());

    room->getExitButton().triggerClick();
    runMessagesUntil ([&room] { return ! room->isVisible(); }, 200);
    EXPECT_FALSE (room->isVisible());
}

TEST_F (LoungeRoomTest, TurnsTheBusyRingWhileATapeDownloads)
{
    LoopbackServer::Route slow;
    slow.body = LoungeTapes::make (true, 3.0, 44100.0, 2);
    slow.hold = true;
    server.route ("/room/tapes/tide.ogg", slow);
    auto room = makeRoom();
    // A held route answers only after server.answer is signalled; resetting the event first keeps
    // an earlier signal from letting the download through.
    server.answer.reset();
    room->playTape (server.url() + "/room/tapes/tide.ogg");
    ASSERT_TRUE (room->isBusy());

    const auto before = room->getReelAngle();
    EXPECT_TRUE (room->runTimerTick());
    // One tick turns the reel by -0.15, and the same tick reports that a repaint is due.
    EXPECT_NEAR (room->getReelAngle(), before - 0.15f, 1.0e-5f);

    // The ring's arc starts at twice the reel angle, on the ring around (962.5, 575).
    const auto picture = room->createComponentSnapshot (room->getLocalBounds());
    const auto centre = LoungeRoomLayout::toScreen (960, 540, 962.5f, 575.0f);
    int ringPixels = 0;
    // Counting bright pixels in a square of 25 by 25 finds the arc at whatever angle it stands,
    // without relying on one exact pixel.
    for (int dx = -12; dx <= 12; ++dx)
        for (int dy = -12; dy <= 12; ++dy)
            if (picture.getPixelAt ((int) centre.x + dx, (int) centre.y + dy).getBrightness()
                > 0.7f)
                ++ringPixels;
    EXPECT_GT (ringPixels, 0);

    server.answer.signal();
    runMessagesUntil ([&room] { return room->isPlaying(); });
    EXPECT_FALSE (room->isBusy());
    EXPECT_TRUE (room->getKey (3).getToggleState());
    EXPECT_FALSE (room->getKey (2).getToggleState());
}

TEST_F (LoungeRoomTest, ADownloadThatEndsLatePlaysOnlyIfItsTapeIsStillWanted)
{
    // The tapes differ in length, 5 seconds against 3, so that the player's tape length tells
    // later which one is loaded.
    server.route ("/room/tapes/tide.ogg", 200, LoungeTapes::make (true, 5.0, 8000.0, 1));
    LoopbackServer::Route slow;
    slow.body = LoungeTapes::make (true, 3.0, 8000.0, 1);
    slow.hold = true;
    server.route ("/room/tapes/harbour.ogg", slow);
    auto room = makeRoom();
    const auto tide = server.url() + "/room/tapes/tide.ogg";

    // Tide once, so that the cache holds it.
    room->playTape (tide);
    runMessagesUntil ([&room] { return room->isPlaying(); });
    ASSERT_TRUE (room->isPlaying());

    // Harbour is asked for and held; Tide, clicked meanwhile, plays at once.
    server.answer.reset();
    room->playTape (server.url() + "/room/tapes/harbour.ogg");
    // The request has to reach the server first, or Harbour might not yet have been under way when
    // Tide is clicked.
    runMessagesUntil ([this] { return server.count ("/room/tapes/harbour.ogg") == 1; });
    room->playTape (tide);
    // No messages run between the click and this check: a cached tape starts within playTape
    // itself.
    EXPECT_TRUE (room->isPlaying());
    EXPECT_FALSE (room->isBusy());

    // Harbour's download ends: it is cached, but Tide keeps playing.
    server.answer.signal();
    const juce::File cache =
        (root / "lounge").getChildFile (LoungeCache::defaultFolder().getFileName());
    runMessagesUntil (
        [&cache]
        { return cache.findChildFiles (juce::File::findFiles, false, "*.ogg").size() == 2; });
    // Seeing the file is not enough, as the news of the finished download may still be queued;
    // this gives it time to arrive and disturb Tide.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_EQ (cache.findChildFiles (juce::File::findFiles, false, "*.ogg").size(), 2);
    EXPECT_NEAR (room->getPlayer().getTapeLengthSeconds(), 5.0, 0.01);
    EXPECT_TRUE (room->isPlaying());
    EXPECT_FALSE (room->isBusy());
}

TEST_F (LoungeRoomTest, AFailedUploadKeepsTheListAndAGoodOneRefreshesItOnceClosed)
{
    auto room = makeRoom();
    const auto mix = LoungeTapes::write (root / "mix.wav", false, 2.5, 8000.0, 1);
    const auto libraryReads = [this] { return server.count ("/room/library.json"); };
    // Opening the room has already read the library, so later counts are compared with this one.
    const auto first = libraryReads();

    server.route ("/room/upload.json", 500, juce::String (R"({"message":"Service down."})"));
    room->uploadMixdown (mix.getFullPathName(), "Ann - Tide");
    EXPECT_TRUE (room->isBusy());
    runMessagesUntil ([] { return findAlert ("Upload Failed") != nullptr; });
    EXPECT_FALSE (room->isBusy());
    auto* failed = findAlert ("Upload Failed");
    ASSERT_NE (failed, nullptr);
    EXPECT_EQ (failed->getProperties()["bodyText"].toString(), "Service down.");
    answerAlert ("Upload Failed", "OK", 200);
    EXPECT_EQ (libraryReads(), first);

    server.route ("/room/upload.json", 200, juce::String (R"({"message":"In the room."})"));
    room->uploadMixdown (mix.getFullPathName(), "Ann - Tide");
    runMessagesUntil ([] { return findAlert ("Upload Complete") != nullptr; });
    // The list must wait for the notice to be closed, so this time passes with it still open.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (libraryReads(), first);
    answerAlert ("Upload Complete", "OK");
    runMessagesUntil ([&] { return libraryReads() > first; });
    EXPECT_EQ (libraryReads(), first + 1);

    // No name was entered in this test, so the uploads go out as Anonymous.
    for (const auto& request : server.log())
    {
        if (request.path() == "/room/upload.json")
        {
            EXPECT_TRUE (request.body.toString().contains ("Anonymous"));
        }
    }
}

TEST_F (LoungeRoomTest, SaysOnceWhenTheNameCannotBeSaved)
{
    const auto settingsFile = (root / "lounge").getChildFile ("KVL_Lounge.settings");
    // A folder in the way of the file, not empty, so that nothing replaces it.
    ASSERT_TRUE (settingsFile.getChildFile ("keep").create());
    auto room = makeRoom();

    room->getNameEditor().setText ("Ann", false);
    room->saveUserName();
    runMessagesUntil ([] { return findAlert ("Name Not Saved") != nullptr; }, 2000);
    auto* notice = findAlert ("Name Not Saved");
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (
        notice->getProperties()["bodyText"].toString().contains (settingsFile.getFullPathName()));
    answerAlert ("Name Not Saved", "OK");
    // The name is in use for the network even though the file could not take it.
    EXPECT_EQ (room->getNetworkThread().getUserName(), "Ann");

    // The same name again (the field losing focus, say) is not announced again.
    room->saveUserName();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    EXPECT_EQ (findAlert ("Name Not Saved"), nullptr);
}

TEST_F (LoungeRoomTest, PaintsThreeTapesWithOnePlaying)
{
    // 125 seconds make the 02:05 expected of the counter.
    server.route ("/room/tapes/harbour.ogg", 200, LoungeTapes::make (true, 125.0, 8000.0, 1));
    auto room = makeRoom();
    CustomLookAndFeel look;
    room->setLookAndFeel (&look);
    room->attachToEngine();

    room->playTape (server.url() + "/room/tapes/harbour.ogg");
    runMessagesUntil ([&room] { return room->isPlaying(); }, 30000);
    ASSERT_TRUE (room->isPlaying());
    room->getTapeList().selectRow (1);
    // At most 500 rounds; the loop ends soon after the position passes one second, which is why
    // the counter is expected to read 00:01.
    for (int i = 0; i < 500 && room->getPlayer().getPositionSeconds() < 1.0; ++i)
    {
        run (4800);
        juce::Thread::sleep (2);
    }
    for (int i = 0; i < 20; ++i)
        room->runTimerTick();

    EXPECT_TRUE (room->getCounterText().startsWith ("00:01 / 02:05")) << room->getCounterText();
    const auto picture = room->createComponentSnapshot (room->getLocalBounds());
    EXPECT_TRUE (Screenshots::save (picture, "listening-room"));
    // look is declared after room and so is destroyed first; the room must let go of it before
    // that.
    room->setLookAndFeel (nullptr);
}
