/*
 * Checks which service and mail addresses are accepted, and whether the environment or the build
 * supplies one. A refused address comes back as an empty string, the same value that stands for a
 * service turned off.
 */
#include "engine/ProjectAddresses.h"

#include <gtest/gtest.h>

TEST (ProjectAddresses, TakesHttpsOrLoopbackHttpOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        { "https://example.org/tamberlo", "https://example.org/tamberlo" },
        { "http://127.0.0.1:8080/feed", "http://127.0.0.1:8080/feed" },
        { "http://localhost/feed", "http://localhost/feed" },
        { "http://example.org/feed", "" },
        { "ftp://example.org", "" },
        { "https://", "" },
        { "", "" },
    };

    for (const auto& [given, taken] : cases)
        EXPECT_EQ (ProjectAddresses::checkedServiceUrl (given), juce::String (taken)) << given;

    EXPECT_EQ (ProjectAddresses::checkedMailAddress ("beta@example.org"), "beta@example.org");
    EXPECT_EQ (ProjectAddresses::checkedMailAddress ("not an address"), "");
    EXPECT_EQ (ProjectAddresses::checkedMailAddress ("a@b@c"), "");
    EXPECT_EQ (ProjectAddresses::checkedMailAddress (""), "");
}

// The environment belongs to the whole process, so the test uses a variable of its own and unsets
// it at both ends. EXPECT, unlike ASSERT, lets a failing run reach the last unset.
TEST (ProjectAddresses, TheEnvironmentOverridesTheBuild)
{
    ::unsetenv ("TAMBERLO_TEST_ADDRESS");
    EXPECT_EQ (ProjectAddresses::pick ("TAMBERLO_TEST_ADDRESS", "https://build.example"),
               "https://build.example");

    ::setenv ("TAMBERLO_TEST_ADDRESS", "https://env.example", 1);
    EXPECT_EQ (ProjectAddresses::pick ("TAMBERLO_TEST_ADDRESS", "https://build.example"),
               "https://env.example");

    // Set but empty turns the service off.
    ::setenv ("TAMBERLO_TEST_ADDRESS", "", 1);
    EXPECT_EQ (ProjectAddresses::pick ("TAMBERLO_TEST_ADDRESS", "https://build.example"), "");
    ::unsetenv ("TAMBERLO_TEST_ADDRESS");
}
