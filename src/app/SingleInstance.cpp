#include "SingleInstance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// In front of every command line: a connection without it is not one of our
// starts. Part of the socket's little protocol, with the answer.
const juce::String commandPrefix ("open:");
const juce::String acknowledgement ("ok");

juce::String osReason (int error)
{
    return juce::String (std::strerror (error));
}

/** Removes a socket file. The framework's file type takes a socket for a
    folder (its mode has the folder bit among its own) and would try rmdir. */
void removeSocketFile (const juce::File& socketFile)
{
    ::unlink (socketFile.getFullPathName().toRawUTF8());
}

/** The socket's address. The kernel takes at most 107 bytes of path; a longer
    one is reached through a descriptor of its folder under /proc. */
class SocketAddress
{
public:
    explicit SocketAddress (const juce::File& socketFile)
    {
        auto path = socketFile.getFullPathName();

        if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
        {
            folderDescriptor =
                ::open (socketFile.getParentDirectory().getFullPathName().toRawUTF8(),
                        O_PATH | O_DIRECTORY | O_CLOEXEC);
            path =
                "/proc/self/fd/" + juce::String (folderDescriptor) + "/" + socketFile.getFileName();
        }

        address.sun_family = AF_UNIX;
        valid = (folderDescriptor >= 0 || path == socketFile.getFullPathName())
                && (size_t) path.getNumBytesAsUTF8() < sizeof (address.sun_path);

        if (valid)
            std::memcpy (address.sun_path, path.toRawUTF8(), path.getNumBytesAsUTF8());
    }

    ~SocketAddress()
    {
        if (folderDescriptor >= 0)
            ::close (folderDescriptor);
    }

    const sockaddr* get() const noexcept { return reinterpret_cast<const sockaddr*> (&address); }
    static socklen_t size() noexcept { return sizeof (sockaddr_un); }

    bool valid = false;

private:
    sockaddr_un address{};
    int folderDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (SocketAddress)
};

juce::uint32 now() noexcept
{
    return juce::Time::getMillisecondCounter();
}

/** Milliseconds left until `deadline`, at least 0. */
int msLeft (juce::uint32 deadline) noexcept
{
    const auto t = now();
    return deadline > t ? (int) (deadline - t) : 0;
}

/** Waits until `fd` has one of `events` or the deadline passes. */
bool waitFor (int fd, short events, juce::uint32 deadline)
{
    for (;;)
    {
        pollfd p{ fd, events, 0 };
        const auto ready = ::poll (&p, 1, msLeft (deadline));

        if (ready > 0)
            return true;

        if (ready == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

/** The first start's end: accepts later starts on a thread of its own and
    answers each on its connection once its command line has arrived whole.
    Each connection has its own deadline, so a start that stalls holds up no
    other one; the thread sleeps while nobody connects. */
class SingleInstance::Listener : private juce::Thread
{
public:
    using Handler = std::function<void (const juce::String&)>;

    Listener (int listening, std::weak_ptr<Handler> h)
        : juce::Thread ("Hand-over"), socket (listening), handler (std::move (h))
    {
        int ends[2];

        if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) == 0)
        {
            wakeRead = ends[0];
            wakeWrite = ends[1];
            startThread();
        }
    }

    ~Listener() override
    {
        signalThreadShouldExit();

        if (wakeWrite >= 0)
        {
            const char wake = 0;
            [[maybe_unused]] const auto written = ::write (wakeWrite, &wake, 1);
        }

        // The loop waits for nothing but the wake and its sockets.
        stopThread (-1);

        for (auto fd : { socket, wakeRead, wakeWrite })
            if (fd >= 0)
                ::close (fd);
    }

    bool isListening() const noexcept { return wakeRead >= 0; }

private:
    /** A start that connected and is still sending. */
    struct Pending
    {
        int fd;
        juce::uint32 deadline;
        juce::MemoryBlock bytes;
    };

    static constexpr int maxPending = 16;
    static constexpr size_t maxBytes = (size_t) maxMessageBytes + 16;

    void run() override
    {
        std::vector<Pending> pending;
        std::vector<pollfd> watched;

        while (! threadShouldExit())
        {
            watched.clear();
            watched.push_back ({ wakeRead, POLLIN, 0 });
            watched.push_back ({ socket, POLLIN, 0 });
            auto timeoutMs = -1;

            for (const auto& p : pending)
            {
                watched.push_back ({ p.fd, POLLIN, 0 });
                const auto left = msLeft (p.deadline);
                timeoutMs = timeoutMs < 0 ? left : juce::jmin (timeoutMs, left);
            }

            if (::poll (watched.data(), (nfds_t) watched.size(), timeoutMs) < 0 && errno != EINTR)
                break;

            if (watched[0].revents != 0)
                break;

            // From the last, so that removing one keeps the others' indices.
            for (auto i = (int) pending.size(); --i >= 0;)
            {
                const auto events = watched[(size_t) i + 2].revents;

                if ((events != 0 && ! readFrom (pending[(size_t) i]))
                    || msLeft (pending[(size_t) i].deadline) == 0)
                {
                    ::close (pending[(size_t) i].fd);
                    pending.erase (pending.begin() + i);
                }
            }

            if ((watched[1].revents & POLLIN) != 0)
                acceptAll (pending);
        }

        for (const auto& p : pending)
            ::close (p.fd);
    }

    void acceptAll (std::vector<Pending>& pending)
    {
        for (;;)
        {
            const auto fd = ::accept4 (socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);

            if (fd < 0)
                return;

            if ((int) pending.size() >= maxPending)
            {
                ::close (fd);
                continue;
            }

            pending.push_back ({ fd, now() + (juce::uint32) answerTimeoutMs, {} });
        }
    }

    /** Reads what arrived; false once the connection is done with (answered,
        closed early, or sending more than a command line). */
    bool readFrom (Pending& p)
    {
        char buffer[1024];

        for (;;)
        {
            const auto got = ::recv (p.fd, buffer, sizeof (buffer), 0);

            if (got > 0)
            {
                p.bytes.append (buffer, (size_t) got);

                if (p.bytes.getSize() > maxBytes)
                    return false;

                continue;
            }

            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return true;

            // The start sent its whole line and closed its side.
            if (got == 0)
                answer (p);

            return false;
        }
    }

    void answer (const Pending& p)
    {
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (p.bytes.getData()),
                                                  (int) p.bytes.getSize());

        if (! text.startsWith (commandPrefix))
            return;

        // Queued before the answer, so that it is there when the start ends.
        juce::MessageManager::callAsync (
            [weak = handler, line = text.substring (commandPrefix.length())]
            {
                if (auto h = weak.lock(); h != nullptr && *h != nullptr)
                    (*h) (line);
            });

        // A start that has gone meanwhile simply misses it.
        [[maybe_unused]] const auto sent =
            ::send (p.fd, acknowledgement.toRawUTF8(), acknowledgement.getNumBytesAsUTF8(),
                    MSG_NOSIGNAL | MSG_DONTWAIT);
    }

    int socket;
    std::weak_ptr<Handler> handler;
    int wakeRead = -1, wakeWrite = -1;
};

juce::File SingleInstance::privateFolder (const juce::File& appData)
{
    juce::File folder = appData;

    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR"))
        if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
            folder = juce::File (runtime).getChildFile ("tamberlo");

    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

SingleInstance::SingleInstance (const juce::File& f,
                                std::function<void (const juce::String&)> handler)
    : folder (f), onCommandLine (std::make_shared<Listener::Handler> (std::move (handler)))
{
}

SingleInstance::~SingleInstance()
{
    // Hand-overs still queued find the handler gone.
    onCommandLine.reset();

    if (listener != nullptr)
    {
        listener.reset();
        // Removed while the lock is still held, so it is never a newer start's.
        removeSocketFile (getSocketFile());
    }

    // Closing the descriptor releases the lock.
    if (lockDescriptor >= 0)
        ::close (lockDescriptor);
}

SingleInstance::Role SingleInstance::start (const juce::String& commandLine)
{
    const auto lockPath = folder.getChildFile ("instance.lock").getFullPathName();
    lockDescriptor = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);

    // Without a lock file there is no way to tell; run.
    if (lockDescriptor < 0)
        return Role::first;

    if (::flock (lockDescriptor, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (lockDescriptor);
        lockDescriptor = -1;
        return handOver (commandLine);
    }

    // A socket that cannot be made only costs the hand-over, not the start.
    // A file left by a crashed instance is replaced: the lock says it is stale.
    const auto socketFile = getSocketFile();
    removeSocketFile (socketFile);
    const SocketAddress address (socketFile);
    const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    juce::String reason;

    if (fd < 0)
        reason = osReason (errno);
    else if (! address.valid)
        reason = "the folder's path cannot be reached";
    else if (::bind (fd, address.get(), SocketAddress::size()) != 0 || ::listen (fd, 16) != 0)
        reason = osReason (errno);

    if (reason.isEmpty())
    {
        listener = std::make_unique<Listener> (fd, onCommandLine);

        if (! listener->isListening())
        {
            listener.reset();
            reason = "its thread could not start";
            removeSocketFile (socketFile);
        }
    }
    else if (fd >= 0)
    {
        ::close (fd);
    }

    if (reason.isNotEmpty())
        problem = "Tamberlo cannot listen for later starts, which will not be handed over ("
                  + socketFile.getFullPathName() + ": " + reason + ").";

    return Role::first;
}

SingleInstance::Role SingleInstance::handOver (const juce::String& commandLine)
{
    const auto socketFile = getSocketFile();
    // Once the line has left, the running app holds it: a slow one (a reel
    // loading) still acts on it after this start has given up waiting.
    auto handed = false;
    const auto fail = [this, &socketFile, &handed, &commandLine] (const juce::String& reason)
    {
        const auto what = commandLine.isEmpty() ? juce::String ("come to the front")
                                                : "open '" + commandLine + "'";
        problem =
            "Tamberlo is already running but did not answer within "
            + juce::String (answerTimeoutMs / 1000) + " seconds (" + socketFile.getFullPathName()
            + (reason.isNotEmpty() ? ": " + reason : "") + ")."
            + (handed ? " It was handed the request and may still " + what + " once it is free."
                      : " It was not reached and will not " + what + ".");
        return Role::noAnswer;
    };

    if (commandLine.getNumBytesAsUTF8() > (size_t) maxMessageBytes)
    {
        problem = "The command line is longer than " + juce::String (maxMessageBytes)
                  + " bytes; Tamberlo is already running and was not given it.";
        return Role::noAnswer;
    }

    const auto deadline = now() + (juce::uint32) answerTimeoutMs;
    const SocketAddress address (socketFile);

    if (! address.valid)
        return fail ("the folder's path cannot be reached");

    // The running one may be between taking the lock and listening, or have
    // its queue full for a moment: tried again until the deadline.
    int fd = -1;
    juce::String reason;

    for (;;)
    {
        fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);

        if (fd < 0)
            return fail (osReason (errno));

        if (::connect (fd, address.get(), SocketAddress::size()) == 0)
            break;

        const auto error = errno;
        reason = osReason (error);
        ::close (fd);
        fd = -1;

        if ((error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR)
            || msLeft (deadline) == 0)
            return fail (reason);

        juce::Thread::sleep (juce::jmin (20, msLeft (deadline)));
    }

    const auto text = commandPrefix + commandLine;
    const auto* data = text.toRawUTF8();
    auto left = text.getNumBytesAsUTF8();
    juce::String reply;
    auto complete = false;

    while (left > 0 && waitFor (fd, POLLOUT, deadline))
    {
        const auto sent = ::send (fd, data, left, MSG_NOSIGNAL);

        if (sent < 0 && errno != EAGAIN && errno != EINTR)
            break;

        if (sent > 0)
        {
            data += sent;
            left -= (size_t) sent;
            handed = true;
        }
    }

    // The end of the line is the end of the sending side.
    if (left == 0 && ::shutdown (fd, SHUT_WR) == 0)
    {
        while (waitFor (fd, POLLIN, deadline))
        {
            char buffer[16];
            const auto got = ::recv (fd, buffer, sizeof (buffer), 0);

            if (got > 0)
            {
                reply += juce::String::fromUTF8 (buffer, (int) got);
                continue;
            }

            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;

            complete = got == 0;
            break;
        }
    }

    ::close (fd);

    if (complete && reply == acknowledgement)
        return Role::handedOver;

    return fail (msLeft (deadline) == 0 ? juce::String()
                                        : juce::String ("it closed the connection"));
}
