// A fuzz program of one reel reader: libFuzzer's entry points over the target
// that the build names (TAMBERLO_FUZZ_READER). libFuzzer brings main().

#include "ReelReaderTargets.h"

#include <juce_events/juce_events.h>

// libFuzzer's entry points; it ships no header that declares them.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
const ReelReaderTargets::Target* target = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The inputs are read on this thread, which the readers take as the
    // message thread, as the application's loads do. Never shut down:
    // libFuzzer leaves through exit(), after the framework's own statics.
    juce::initialiseJuce_GUI();
    target = ReelReaderTargets::find (TAMBERLO_FUZZ_READER);

    if (target == nullptr)
        ReelReaderTargets::harnessFault ("no fuzz target named " TAMBERLO_FUZZ_READER);

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    return target->run (data, size);
}
