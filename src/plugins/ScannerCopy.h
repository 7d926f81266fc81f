#pragma once

#include <juce_core/juce_core.h>

/** The scanner program as a scan runs it: a copy in the application-data
    folder of the one installed beside the application, made afresh for every
    scan so that it always belongs to the running application. Any thread. */
namespace ScannerCopy
{
/** The installed program's name beside the executable. */
static constexpr const char* installedName = "kvl_scanner";

/** The copy's name in the application-data folder. */
static constexpr const char* copyName = "KVL Scanner";

/** `kvl_scanner` in the running executable's folder. */
juce::File installedScanner();

/** Copies `source` to `target` through a temporary file beside it, makes it
    executable and checks that the copy equals the source before it takes the
    target's name. On failure the result names the file and the reason. */
juce::Result install (const juce::File& source, const juce::File& target);
} // namespace ScannerCopy
