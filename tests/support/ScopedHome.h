#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

/** Points HOME at a folder for the scope: the framework finds the home
    folder, the Desktop and "~" from it. The HOME before (or its absence)
    comes back at the end. */
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        if (const auto* old = std::getenv ("HOME"))
            before = old;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (before.has_value())
            ::setenv ("HOME", before->c_str(), 1);
        else
            ::unsetenv ("HOME");
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    std::optional<std::string> before;
};
