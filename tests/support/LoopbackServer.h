#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <vector>

/** An HTTP server on the loopback interface (127.0.0.1, a free port) that
    stands in for the project's web service. Each path may have its own
    route (status, headers and where they stand, body bytes, a delay, a
    hold until `answer` is signalled, a body that drips); other paths get the
    page set by `serve`. It answers one connection at a time, reads request bodies
    (answering "Expect: 100-continue") and logs every request. */
class LoopbackServer : private juce::Thread
{
public:
    /** Where a route's own headers stand in its answer's head. */
    enum class OwnHeaders
    {
        last,  // after Content-Type, Content-Length and Connection
        first, // right after the status line
        alone  // the only headers; the body ends when the connection closes
    };

    struct Route
    {
        int status = 200;
        juce::StringPairArray headers;
        OwnHeaders place = OwnHeaders::last;
        juce::MemoryBlock body;
        int delayMs = 0;   // before the answer
        bool hold = false; // the answer waits for `answer` (or the server's end)
        int dripBytes = 0; // above 0: the body goes this many bytes at a time ...
        int dripMs = 0;    // ... with this pause after each
    };

    struct Request
    {
        juce::String method, target, head; // target: the path with its query
        juce::MemoryBlock body;

        juce::String path() const { return target.upToFirstOccurrenceOf ("?", false, false); }
    };

    LoopbackServer();
    ~LoopbackServer() override;

    /** "http://127.0.0.1:<port>". */
    juce::String url() const;
    int port() const { return listener.getBoundPort(); }

    /** The answer for every path without a route. */
    void serve (int status, const juce::String& body);
    /** The answer for `path` (without the query). */
    void route (const juce::String& path, Route r);
    void route (const juce::String& path, int status, const juce::String& body);
    void route (const juce::String& path, int status, const juce::MemoryBlock& body);
    /** `path` answers `status` with "Location: location". */
    void redirect (const juce::String& path, const juce::String& location, int status = 302);

    /** The request lines so far ("GET /x HTTP/1.1"). */
    juce::StringArray requests() const;
    /** Every request so far, in order. */
    std::vector<Request> log() const;
    /** How many requests asked for `path`. */
    int count (const juce::String& path) const;

    /** Signalled on each request; `answer` is open until a test closes it
        and gates every answer (held routes wait for it in any case). */
    juce::WaitableEvent requested, answer{ true };

private:
    void run() override;
    bool readRequest (juce::StreamingSocket& client, Request& request);
    void reply (juce::StreamingSocket& client, const Request& request);

    juce::StreamingSocket listener;
    mutable juce::CriticalSection lock;
    // Shared, so that an answer takes no copy of a large body.
    std::shared_ptr<const Route> fallback = std::make_shared<Route>();
    std::map<juce::String, std::shared_ptr<const Route>> routes;
    std::vector<Request> requestLog;
};
