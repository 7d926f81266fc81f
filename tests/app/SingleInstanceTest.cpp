#include "app/SingleInstance.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
/** A first instance listening in a folder, and later starts run on their own
    thread while this (the message) thread delivers the first one's messages,
    as two processes would. */
struct Instances
{
    explicit Instances (const juce::File& where) : folder (where)
    {
        folder.createDirectory();
        first = std::make_unique<SingleInstance> (folder, [this] (const juce::String& line)
                                                  { received.add (line); });
        EXPECT_EQ (first->start ("first"), SingleInstance::Role::first);
    }

    SingleInstance::Role startAnother (const juce::String& commandLine)
    {
        auto role = SingleInstance::Role::first;
        std::atomic<bool> done{ false };
        std::thread later (
            [&]
            {
                role = SingleInstance (folder, {}).start (commandLine);
                done = true;
            });

        while (! done)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        later.join();
        // The hand-over's callback may come just after the answer.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        return role;
    }

    /** Runs the message loop until `count` lines arrived (or a few seconds passed). */
    void receive (int count)
    {
        for (int i = 0; i < 300 && received.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    juce::File folder;
    juce::StringArray received;
    std::unique_ptr<SingleInstance> first;
};

/** A raw connection to the first instance's socket, as a foreign or broken
    client would make it; -1 when it cannot connect. */
int connectRaw (const SingleInstance& instance)
{
    const auto path = instance.getSocketFile().getFullPathName();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;

    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        return -1;

    std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    if (fd >= 0
        && ::connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        ::close (fd);
        return -1;
    }

    return fd;
}
} // namespace

TEST (SingleInstance, StartsInARowAreEachHandedOver)
{
    TempFolder place;

    // The kernel takes at most 107 bytes of a socket's path; a private folder
    // deep in a long home folder is still reached.
    for (const auto& folder :
         { place.get(), place.get().getChildFile (juce::String::repeatedString ("deep", 30)) })
    {
        SCOPED_TRACE (folder.getFullPathName());
        Instances instances (folder);

        for (int i = 0; i < 12; ++i)
            ASSERT_EQ (instances.startAnother ("reel " + juce::String (i)),
                       SingleInstance::Role::handedOver)
                << "start " << i;

        ASSERT_EQ (instances.received.size(), 12);
        EXPECT_EQ (instances.received[11], "reel 11");
    }
}

// The running app's message thread may be busy for longer than a start waits
// (a reel loading on a loaded machine): the start is still handed over, and
// the command line is opened once the thread is free.
TEST (SingleInstance, AStartIsHandedOverWhileTheMessageThreadIsBusy)
{
    TempFolder place;
    Instances instances (place.get());
    auto role = SingleInstance::Role::first;

    // This thread delivers no message until the start has its answer.
    std::thread ([&] { role = SingleInstance (instances.folder, {}).start ("busy"); }).join();

    EXPECT_EQ (role, SingleInstance::Role::handedOver);
    instances.receive (1);
    EXPECT_EQ (instances.received, juce::StringArray ({ "busy" }));
}

// Files opened together (several chosen in a file manager) start the program
// side by side: each start gets its own answer, and every line arrives.
TEST (SingleInstance, StartsSideBySideAreEachHandedOver)
{
    TempFolder place;
    Instances instances (place.get());
    constexpr int starts = 8;
    std::array<std::atomic<SingleInstance::Role>, starts> roles{};
    std::atomic<int> done{ 0 };
    std::vector<std::thread> later;

    for (int i = 0; i < starts; ++i)
        later.emplace_back (
            [&, i]
            {
                roles[(size_t) i] = SingleInstance (instances.folder, {}).start (juce::String (i));
                ++done;
            });

    while (done < starts)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    for (auto& t : later)
        t.join();

    instances.receive (starts);

    for (int i = 0; i < starts; ++i)
        EXPECT_EQ (roles[(size_t) i].load(), SingleInstance::Role::handedOver) << "start " << i;

    instances.received.sort (true);
    EXPECT_EQ (instances.received, juce::StringArray ({ "0", "1", "2", "3", "4", "5", "6", "7" }));
}

// A connection that is not one of our starts (another program's bytes, or a
// start stalled before it sent anything) neither reaches the app nor keeps
// the next start from being handed over.
TEST (SingleInstance, AStrayConnectionDoesNotCostTheNextStart)
{
    TempFolder place;
    Instances instances (place.get());
    ASSERT_EQ (instances.startAnother ("one"), SingleInstance::Role::handedOver);

    const auto stray = connectRaw (*instances.first);
    const auto silent = connectRaw (*instances.first);
    ASSERT_GE (stray, 0);
    ASSERT_GE (silent, 0);
    const char junk[] = "\x01\x02 not a command line";
    ASSERT_EQ (::send (stray, junk, sizeof (junk), MSG_NOSIGNAL), (ssize_t) sizeof (junk));
    ::shutdown (stray, SHUT_WR);

    EXPECT_EQ (instances.startAnother ("two"), SingleInstance::Role::handedOver);
    ::close (stray);
    ::close (silent);
    EXPECT_EQ (instances.received, juce::StringArray ({ "one", "two" }));
}

// A start that gave up (its five seconds passed) is gone when the answer is
// due: the running app drops the answer and takes the next start.
TEST (SingleInstance, AStartThatLeftBeforeItsAnswerDoesNotHoldTheRunningApp)
{
    TempFolder place;
    Instances instances (place.get());
    const auto gone = connectRaw (*instances.first);
    ASSERT_GE (gone, 0);
    const juce::String text ("open:gone");
    ASSERT_EQ (::send (gone, text.toRawUTF8(), text.getNumBytesAsUTF8(), MSG_NOSIGNAL),
               (ssize_t) text.getNumBytesAsUTF8());
    ::close (gone);

    instances.receive (1);
    EXPECT_EQ (instances.received, juce::StringArray ({ "gone" }));
    EXPECT_EQ (instances.startAnother ("next"), SingleInstance::Role::handedOver);
    EXPECT_EQ (instances.received.size(), 2);
}

// The app quits and is started again with the same private folder (as every
// start after the first is): its socket file is gone with it, and the new
// first start listens, so that the next start is handed over. A socket file
// left by a killed instance (nobody listening on it) is replaced the same way.
TEST (SingleInstance, AStartAfterAQuitOrAKillListensAgain)
{
    TempFolder place;
    const auto folder = place.get();

    {
        Instances quitting (folder);
        ASSERT_TRUE (quitting.first->getProblem().isEmpty()) << quitting.first->getProblem();
    }

    struct stat info
    {
    };
    EXPECT_NE (
        ::lstat (SingleInstance (folder, {}).getSocketFile().getFullPathName().toRawUTF8(), &info),
        0)
        << "the quit left its socket file";

    {
        Instances again (folder);
        EXPECT_TRUE (again.first->getProblem().isEmpty()) << again.first->getProblem();
        EXPECT_EQ (again.startAnother ("after a quit"), SingleInstance::Role::handedOver);
    }

    // A killed instance's socket: bound, then the process (here the
    // descriptor) gone without removing it.
    const auto socketPath = SingleInstance (folder, {}).getSocketFile().getFullPathName();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, socketPath.toRawUTF8(), socketPath.getNumBytesAsUTF8());
    const auto killed = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ (::bind (killed, reinterpret_cast<const sockaddr*> (&address), sizeof (address)), 0);
    ::close (killed);
    ASSERT_EQ (::lstat (socketPath.toRawUTF8(), &info), 0);

    Instances afterKill (folder);
    EXPECT_TRUE (afterKill.first->getProblem().isEmpty()) << afterKill.first->getProblem();
    EXPECT_EQ (afterKill.startAnother ("after a kill"), SingleInstance::Role::handedOver);
    EXPECT_EQ (afterKill.received, juce::StringArray ({ "after a kill" }));
}

// A first start that cannot listen (its socket's place is taken by something
// it may not remove) still runs, and says why later starts will not reach it.
TEST (SingleInstance, AFirstStartThatCannotListenSaysWhy)
{
    TempFolder place;
    const auto folder = place.get();
    // A folder where the socket belongs: unlink refuses it.
    ASSERT_TRUE (SingleInstance (folder, {}).getSocketFile().getChildFile ("keep").create());

    SingleInstance first (folder, {});
    EXPECT_EQ (first.start ({}), SingleInstance::Role::first);
    EXPECT_TRUE (first.getProblem().contains ("instance.socket")) << first.getProblem();
    EXPECT_TRUE (first.getProblem().contains ("will not be handed over")) << first.getProblem();
}

// A start that gives up on a running app that holds the lock but does not
// answer says whether that app was handed the file: one that took the line
// (it listens but is slow) may still open it; one that never listened will not.
TEST (SingleInstance, AStartThatGivesUpSaysWhetherTheRunningAppMayStillOpenTheFile)
{
    struct Case
    {
        const char* name;
        bool listens;
        const char* says;
    };

    const Case cases[] = {
        { "listening but slow", true, "It was handed the request and may still open '/a.reel'" },
        { "not listening", false, "It was not reached and will not open '/a.reel'" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder place;
        const auto folder = place.get();
        const auto lock =
            ::open (folder.getChildFile ("instance.lock").getFullPathName().toRawUTF8(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE (lock, 0);
        ASSERT_EQ (::flock (lock, LOCK_EX | LOCK_NB), 0);

        // The slow app: its socket takes connections into the queue, nobody reads them.
        auto listening = -1;

        if (c.listens)
        {
            const auto path = SingleInstance (folder, {}).getSocketFile().getFullPathName();
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
            listening = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_EQ (
                ::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)),
                0);
            ASSERT_EQ (::listen (listening, 4), 0);
        }

        SingleInstance later (folder, {});
        EXPECT_EQ (later.start ("/a.reel"), SingleInstance::Role::noAnswer);
        EXPECT_TRUE (later.getProblem().contains ("did not answer within 5 seconds"))
            << later.getProblem();
        EXPECT_TRUE (later.getProblem().contains (c.says)) << later.getProblem();

        if (listening >= 0)
            ::close (listening);

        ::close (lock);
    }
}
