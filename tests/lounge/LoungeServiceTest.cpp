/*
 * Checks the address rules of LoungeService through its static functions alone, so no server or
 * room is needed. Tables of literal addresses go through resolve, isAllowedAddress, originOf and
 * redirectTarget, and the answers are compared with fixed ones. Together they pin one policy:
 * https may go to a named host, plain http only to this machine, and an origin is scheme, host and
 * port with the default port written out.
 */
#include "lounge/LoungeService.h"

#include <gtest/gtest.h>

TEST (LoungeService, PathsGoUnderTheBaseAndOnlySafeAddressesAreAsked)
{
    EXPECT_EQ (LoungeService::resolve ("https://example.org", "room/library.json"),
               "https://example.org/room/library.json");
    EXPECT_EQ (LoungeService::resolve ("https://example.org/tamberlo/", "room/library.json"),
               "https://example.org/tamberlo/room/library.json");
    // An empty base gives an empty address and not the bare relative path, so a caller can tell
    // that there is nowhere to ask.
    EXPECT_EQ (LoungeService::resolve ("", "room/library.json"), "");

    // Plain http passes for the loopback host only as a whole: a longer host name that merely
    // starts like it is refused, as is a port with a letter in it.
    const std::pair<const char*, bool> addresses[] = {
        { "https://example.org/room", true },
        { "http://127.0.0.1:8080/x", true },
        { "http://localhost/x", true },
        { "http://example.org/room", false },
        { "ftp://example.org/room", false },
        { "file:///etc/passwd", false },
        { "http://127.0.0.1.example.org/", false },
        { "https://a.org:99x/", false },
    };
    for (const auto& [address, allowed] : addresses)
        EXPECT_EQ (LoungeService::isAllowedAddress (address), allowed) << address;

    EXPECT_EQ (LoungeService::redirectTarget ("http://127.0.0.1:5/room/a.ogg", "/room/b.ogg"),
               "http://127.0.0.1:5/room/b.ogg");
    EXPECT_EQ (LoungeService::redirectTarget ("http://127.0.0.1:5/room/a.ogg", "c.ogg"),
               "http://127.0.0.1:5/room/c.ogg");
    EXPECT_NE (LoungeService::originOf ("http://127.0.0.1:5/a"),
               LoungeService::originOf ("http://127.0.0.1:6/a"));
    // Host and port 443 agree here, so the scheme alone has to keep the two origins apart.
    EXPECT_NE (LoungeService::originOf ("https://example.org/a"),
               LoungeService::originOf ("http://example.org:443/a"));
}

TEST (LoungeService, ReadsEveryAddressAsTheTransportDoes)
{
    struct Case
    {
        const char* address;
        bool allowed;
        const char* origin; // empty: not an address
    };

    // Allowed and origin are separate answers: the ftp address is refused yet still has an origin,
    // with 21 filled in as its port. What stands before an @ in the host part is user data, so a
    // loopback address placed there does not make the host local.
    const Case cases[] = {
        { "https://example.org/room", true, "https://example.org:443" },
        { "HTTPS://Example.ORG/room", true, "https://example.org:443" },
        { "http://127.0.0.1:8080/x", true, "http://127.0.0.1:8080" },
        { "http://localhost/x", true, "http://localhost:80" },
        { "http://[::1]:9000/x", true, "http://[::1]:9000" },
        { "http://user@127.0.0.1/x", true, "http://127.0.0.1:80" },
        // The query and the fragment are cut before the host is read.
        { "http://127.0.0.1/x?next=http://evil.example/", true, "http://127.0.0.1:80" },
        { "http://127.0.0.1/x#@evil.example", true, "http://127.0.0.1:80" },
        { "http://evil.example#@127.0.0.1/", false, "http://evil.example:80" },
        { "http://evil.example?@127.0.0.1/", false, "http://evil.example:80" },
        { "http://evil.example/@127.0.0.1/", false, "http://evil.example:80" },
        { "http://127.0.0.1@evil.example/", false, "http://evil.example:80" },
        { "http://127.0.0.1:80@evil.example/", false, "http://evil.example:80" },
        { "http://example.org/room", false, "http://example.org:80" },
        { "http://127.0.0.1.example.org/", false, "http://127.0.0.1.example.org:80" },
        { "ftp://example.org/room", false, "ftp://example.org:21" },
        { "file:///etc/passwd", false, "" },
        { "https://a.org:99x/", false, "" },
        { "https://", false, "" },
        { "http:///room", false, "http://room:80" },
        // Other spellings of this machine, as the transport reads them and connects.
        { "http://2130706433/", true, "http://127.0.0.1:80" },
        { "http://[0:0::1]/", true, "http://[::1]:80" },
        { "http://evil.example\\@127.0.0.1/", true, "http://127.0.0.1:80" },
        { "example.org/room", false, "" },
        { "", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (LoungeService::isAllowedAddress (c.address), c.allowed);

        // An address that cannot be read is only shown to differ from one real origin; what
        // originOf gives back for it is left open.
        if (*c.origin != 0)
            EXPECT_EQ (LoungeService::originOf (c.address), juce::String (c.origin));
        else
            EXPECT_NE (LoungeService::originOf (c.address),
                       LoungeService::originOf ("https://example.org/"));
    }
}

TEST (LoungeService, ResolvesARedirectAgainstTheAddressItCameFrom)
{
    struct Case
    {
        const char *from, *location, *target;
    };

    // A path with a leading slash replaces the whole path, a bare name only the last segment, and
    // two slashes keep nothing but the scheme. The slashes in ?x=/y/z must not count as folders,
    // or c.ogg would replace only the z.
    const Case cases[] = {
        { "http://127.0.0.1:5/room/a.ogg", "/room/b.ogg", "http://127.0.0.1:5/room/b.ogg" },
        { "http://127.0.0.1:5/room/a.ogg", "c.ogg", "http://127.0.0.1:5/room/c.ogg" },
        { "http://127.0.0.1:5/room/a.ogg?x=/y/z", "c.ogg", "http://127.0.0.1:5/room/c.ogg" },
        { "http://127.0.0.1:5/room/a.ogg#/y/z", "c.ogg", "http://127.0.0.1:5/room/c.ogg" },
        { "http://127.0.0.1:5/room/a.ogg", "http://127.0.0.1:6/b", "http://127.0.0.1:6/b" },
        { "https://example.org/a", "//other.example/b", "https://other.example/b" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (LoungeService::redirectTarget (c.from, c.location), juce::String (c.target))
            << c.from << " + " << c.location;
}
