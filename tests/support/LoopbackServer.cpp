/*
 * Runs a small HTTP server on a thread of its own, so that tests can exercise networking code and
 * then check what it asked for. The thread accepts one connection at a time, parses the request,
 * logs it, signals `requested` and only then answers. Test threads may change routes and read the
 * log meanwhile, so `lock` guards both. An answer is sent outside the lock, from a shared route
 * that is not modified once published.
 */
#include "LoopbackServer.h"

#include <cerrno>
#include <csignal>

LoopbackServer::LoopbackServer() : juce::Thread ("loopback http")
{
    // A client that hangs up mid-answer makes the next write fail, not end
    // the test program.
    std::signal (SIGPIPE, SIG_IGN);
    answer.signal(); // open until a test closes it

    // Port 0 lets the system pick a free port, which url() reads back. The thread starts only when
    // the socket listens.
    if (listener.createListener (0, "127.0.0.1"))
        startThread();
}

// The exit flag goes up before the two wake-ups, so that a thread leaving answer.wait() or
// waitForNextConnection() finds it set and returns instead of serving on.
LoopbackServer::~LoopbackServer()
{
    signalThreadShouldExit();
    answer.signal();
    listener.close();
    stopThread (4000);
}

juce::String LoopbackServer::url() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

void LoopbackServer::serve (int status, const juce::String& body)
{
    auto page = std::make_shared<Route>();
    page->status = status;
    // The size counts UTF-8 bytes, not characters, because it becomes the Content-Length: "é"
    // counts as 2.
    page->body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
    const juce::ScopedLock sl (lock);
    // Swapping the pointer leaves the old page untouched, so an answer under way keeps it alive
    // through its own reference.
    fallback = std::move (page);
}

void LoopbackServer::route (const juce::String& path, Route r)
{
    auto shared = std::make_shared<const Route> (std::move (r));
    const juce::ScopedLock sl (lock);
    routes[path] = std::move (shared);
}

void LoopbackServer::route (const juce::String& path, int status, const juce::String& body)
{
    route (path, status, juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));
}

void LoopbackServer::route (const juce::String& path, int status, const juce::MemoryBlock& body)
{
    Route r;
    r.status = status;
    r.body = body;
    route (path, std::move (r));
}

void LoopbackServer::redirect (const juce::String& path, const juce::String& location, int status)
{
    Route r;
    r.status = status;
    r.headers.set ("Location", location);
    route (path, std::move (r));
}

juce::StringArray LoopbackServer::requests() const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray lines;
    for (const auto& r : requestLog)
        lines.add (r.method + " " + r.target + " HTTP/1.1");
    return lines;
}

std::vector<LoopbackServer::Request> LoopbackServer::log() const
{
    const juce::ScopedLock sl (lock);
    return requestLog;
}

int LoopbackServer::count (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);
    int n = 0;
    for (const auto& r : requestLog)
        n += r.path() == path ? 1 : 0;
    return n;
}

// Collects bytes up to the blank line that ends the head, then reads as much body as
// Content-Length announces. False means that no complete head came, because the client hung up or
// stayed silent for 4 seconds; run() then neither logs nor answers. A body that breaks off still
// gives true, with the bytes that arrived.
bool LoopbackServer::readRequest (juce::StreamingSocket& client, Request& request)
{
    juce::MemoryBlock received;
    char buffer[16384];
    int headEnd = -1;

    const auto findHeadEnd = [&received]
    {
        const auto* data = static_cast<const char*> (received.getData());
        // Adding to i, rather than subtracting from the unsigned size, keeps fewer than 4 received
        // bytes from wrapping round.
        for (size_t i = 0; i + 3 < received.getSize(); ++i)
            if (data[i] == '\r' && data[i + 1] == '\n' && data[i + 2] == '\r'
                && data[i + 3] == '\n')
                return (int) i;
        return -1;
    };

    while (headEnd < 0 && client.waitUntilReady (true, 4000) == 1)
    {
        const auto n = client.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            return false;
        received.append (buffer, (size_t) n);
        // Searches everything received so far, since the blank line may be split between two
        // reads.
        headEnd = findHeadEnd();
    }

    if (headEnd < 0)
        return false;

    request.head = juce::String::fromUTF8 (static_cast<const char*> (received.getData()), headEnd);
    const auto line = request.head.upToFirstOccurrenceOf ("\r\n", false, false);
    request.method = line.upToFirstOccurrenceOf (" ", false, false);
    // "GET /a?b=1 HTTP/1.1" gives "/a?b=1": what lies between the first and the last space.
    request.target =
        line.fromFirstOccurrenceOf (" ", false, false).upToLastOccurrenceOf (" ", false, false);

    juce::int64 length = 0;
    bool expectsContinue = false;

    for (const auto& header : juce::StringArray::fromLines (request.head))
    {
        const auto name = header.upToFirstOccurrenceOf (":", false, false).trim();
        const auto value = header.fromFirstOccurrenceOf (":", false, false).trim();
        if (name.equalsIgnoreCase ("Content-Length"))
            length = value.getLargeIntValue();
        if (name.equalsIgnoreCase ("Expect") && value.equalsIgnoreCase ("100-continue"))
            expectsContinue = true;
    }

    // The read that completed the head may have brought body bytes too. With 120 bytes received
    // and headEnd at 96, the 4 bytes of the blank line are skipped and 20 go to the body.
    request.body.append (static_cast<const char*> (received.getData()) + headEnd + 4,
                         received.getSize() - (size_t) headEnd - 4);

    // Such a client may hold its body back until it gets this interim answer; if the whole body is
    // already here, none is needed.
    if (expectsContinue && (juce::int64) request.body.getSize() < length)
    {
        const char* goOn = "HTTP/1.1 100 Continue\r\n\r\n";
        client.write (goOn, (int) strlen (goOn));
    }

    while ((juce::int64) request.body.getSize() < length && client.waitUntilReady (true, 4000) == 1)
    {
        const auto n = client.read (buffer, (int) sizeof (buffer), false);
        if (n <= 0)
            break;
        request.body.append (buffer, (size_t) n);
    }

    return true;
}

void LoopbackServer::reply (juce::StreamingSocket& client, const Request& request)
{
    // Holding a reference of its own lets the lock go before the waits and writes below, so tests
    // can call route() or requests() while an answer is held.
    std::shared_ptr<const Route> chosen;
    {
        const juce::ScopedLock sl (lock);
        const auto found = routes.find (request.path());
        chosen = found != routes.end() ? found->second : fallback;
    }
    const auto& r = *chosen;

    // A held route waits without limit, in slices of 50 ms so that it notices the exit flag. Other
    // routes wait at most 10 seconds for a closed gate and then answer anyway.
    if (r.hold)
        while (! threadShouldExit() && ! answer.wait (50))
        {
        }
    else
        answer.wait (10000);

    // This is the thread's own wait, which stopThread() cuts short by notifying it.
    if (r.delayMs > 0)
        wait (r.delayMs);

    if (threadShouldExit())
        return;

    juce::String own;
    for (const auto& key : r.headers.getAllKeys())
        own << key << ": " << r.headers[key] << "\r\n";

    const auto standard = "Content-Type: application/octet-stream\r\nContent-Length: "
                          + juce::String ((juce::int64) r.body.getSize())
                          + "\r\nConnection: close\r\n";

    // Only the hundreds of the status choose the reason phrase: 204 gives "OK", 302 "Moved" and
    // 404 "Error".
    const auto head = "HTTP/1.1 " + juce::String (r.status)
                      + (r.status / 100 == 2   ? " OK\r\n"
                         : r.status / 100 == 3 ? " Moved\r\n"
                                               : " Error\r\n")
                      + (r.place == OwnHeaders::first   ? own + standard
                         : r.place == OwnHeaders::alone ? own
                                                        : standard + own)
                      + "\r\n";
    client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

    const auto* data = static_cast<const char*> (r.body.getData());
    const auto piece = r.dripBytes > 0 ? (size_t) r.dripBytes : (size_t) 65536;

    // Sends the body piece by piece: 25 bytes with dripBytes 10 go as 10, 10 and 5 if each write
    // takes all it is offered. A shorter write moves `sent` on by just what was taken. An empty
    // body skips the loop.
    for (size_t sent = 0; sent < r.body.getSize() && ! threadShouldExit();)
    {
        const auto n =
            client.write (data + sent, (int) juce::jmin (piece, r.body.getSize() - sent));

        // The accepted socket does not block: a full send buffer waits here;
        // any other failure means the client went.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)
            && client.waitUntilReady (false, 4000) == 1 && ! threadShouldExit())
            continue;
        if (n <= 0)
            break;
        sent += (size_t) n;

        if (r.dripMs > 0)
            wait (r.dripMs);
    }
}

void LoopbackServer::run()
{
    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());

        // No client means that the listener was closed or failed, which ends the thread.
        if (client == nullptr || threadShouldExit())
            return;

        Request request;

        if (! readRequest (*client, request))
            continue;

        {
            const juce::ScopedLock sl (lock);
            requestLog.push_back (request);
        }

        // Signalled after the log entry is in place, so a test woken by it finds the request
        // there, and before the answer, so it can act while the answer is held.
        requested.signal();
        reply (*client, request);
        client->close();
    }
}
