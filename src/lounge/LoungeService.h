#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Where the listening room's service lives and which addresses the room may
    talk to. The room's paths sit under the configured service address, which
    may itself carry a path prefix ("https://example.org/tamberlo/"). */
namespace LoungeService
{
/** The service's paths below its base address. */
inline constexpr const char* libraryPath = "room/library.json";
inline constexpr const char* backgroundPath = "room/background.png";
inline constexpr const char* tapesPath = "room/tapes/"; // followed by a tape's file_path
inline constexpr const char* presencePath = "room/presence.json";
inline constexpr const char* uploadPath = "room/upload.json";

/** Largest replies read; a longer one is refused and reading stops there. */
inline constexpr juce::int64 maxLibraryBytes = 4 * 1024 * 1024;
inline constexpr juce::int64 maxPictureBytes = 16 * 1024 * 1024;
inline constexpr juce::int64 maxTapeBytes = 512 * 1024 * 1024;
inline constexpr juce::int64 maxReplyBytes = 1024 * 1024; // presence and upload answers

/** Time-outs to reach the service in milliseconds; 0 is the transport's default. */
inline constexpr int libraryTimeoutMs = 0;
inline constexpr int pictureTimeoutMs = 30000;
inline constexpr int tapeTimeoutMs = 15000;
inline constexpr int reportTimeoutMs = 15000;

/** How much of a reply is read, and how long and how slowly it may come: a
    reply that breaks a limit is cut there, so that an endless or dripping
    answer cannot hold a job (and a growing temporary file) for long. */
struct ReplyLimits
{
    juce::int64 maxBytes = 0;  // a longer body is refused
    int connectTimeoutMs = 0;  // to reach the service; 0: the transport's default
    int wholeReplyMs = 0;      // from the request to the body's last byte, redirects
                               // included; 0: no limit
    int minBytesPerSecond = 0; // a reply slower than this ...
    int slowSeconds = 0;       // ... for this many seconds on end is cut; 0: no limit
};

// A tape of ten minutes (an Ogg file of about 12 MB) comes whole in five
// minutes at 40 KB/s; one that plays needs about 20 KB/s.
inline constexpr ReplyLimits libraryLimits{ maxLibraryBytes, libraryTimeoutMs, 60000, 1024, 15 };
inline constexpr ReplyLimits pictureLimits{ maxPictureBytes, pictureTimeoutMs, 120000, 4096, 15 };
inline constexpr ReplyLimits tapeLimits{ maxTapeBytes, tapeTimeoutMs, 300000, 16384, 15 };
inline constexpr ReplyLimits reportLimits{ maxReplyBytes, reportTimeoutMs, 30000, 256, 15 };
// The upload's body goes out under the same minimum rate.
inline constexpr ReplyLimits uploadLimits{ maxReplyBytes, reportTimeoutMs, 300000, 4096, 15 };

/** An address as the transport reads it. */
struct Address
{
    juce::String url;          // the whole address as fetched, without its fragment
    juce::String scheme, host; // lower case; an IPv6 host in brackets
    juce::String port;         // the scheme's default when none is written
    juce::String path;
};

/** Reads `address` with the URL reader the transport fetches with, so that
    what is checked is what is asked; nothing when it is no address. The
    authority ends at the first "/", "?" or "#". Any thread. */
std::optional<Address> read (const juce::String& address);

/** `path` resolved under `base` (one slash between them); empty when the
    base is empty. Any thread. */
juce::String resolve (const juce::String& base, const juce::String& path);

/** An address the room may ask: https, or plain http to this machine's own
    loopback interface (a local test service). Any thread. */
bool isAllowedAddress (const juce::String& address);

/** Scheme, host and port of `address` ("https://example.org:443"); empty
    when it is no address. Any thread. */
juce::String originOf (const juce::String& address);

/** The address a "Location" header points to, taken relative to `from`;
    empty when it is no address. Any thread. */
juce::String redirectTarget (const juce::String& from, const juce::String& location);
} // namespace LoungeService
