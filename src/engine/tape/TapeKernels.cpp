#include "TapeKernels.h"

#include <cstdlib>
#include <string>
#include <utility>

// The model's source compiled once per instruction set (TapeModelKernels.cpp);
// the build defines which sets it made, for the processors that build it ran on.
namespace TapeKernels
{
namespace baselineSet
{
extern const Table table;
}
#if TAMBERLO_TAPE_AVX2
namespace avx2Set
{
extern const Table table;
}
#endif
#if TAMBERLO_TAPE_AVX512
namespace avx512Set
{
extern const Table table;
}
#endif

namespace
{
bool processorHas (InstructionSet set) noexcept
{
    switch (set)
    {
    case InstructionSet::baseline:
        return true;
    case InstructionSet::avx2:
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    case InstructionSet::avx512:
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
               && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_supports ("avx512bw");
    }

    return false;
}

const Table* builtTable (InstructionSet set) noexcept
{
    if (set == InstructionSet::baseline)
        return &baselineSet::table;
#if TAMBERLO_TAPE_AVX2
    if (set == InstructionSet::avx2)
        return &avx2Set::table;
#endif
#if TAMBERLO_TAPE_AVX512
    if (set == InstructionSet::avx512)
        return &avx512Set::table;
#endif
    return nullptr;
}
} // namespace

const Table* tableFor (InstructionSet set) noexcept
{
    return processorHas (set) ? builtTable (set) : nullptr;
}

std::array<bool, 3> available() noexcept
{
    return { tableFor (InstructionSet::baseline) != nullptr,
             tableFor (InstructionSet::avx2) != nullptr,
             tableFor (InstructionSet::avx512) != nullptr };
}

InstructionSet best() noexcept
{
    // TAMBERLO_TAPE_SET=baseline, avx2 or avx512 holds the model to a smaller
    // set, so that the tests can run every set built through the whole engine.
    static const auto chosen = []
    {
        const auto* wanted = std::getenv ("TAMBERLO_TAPE_SET");
        const std::string name = wanted != nullptr ? wanted : "";

        for (auto [set, setName] : { std::pair{ InstructionSet::baseline, "baseline" },
                                     std::pair{ InstructionSet::avx2, "avx2" },
                                     std::pair{ InstructionSet::avx512, "avx512" } })
            if (name == setName && tableFor (set) != nullptr)
                return set;

        for (auto set : { InstructionSet::avx512, InstructionSet::avx2 })
            if (tableFor (set) != nullptr)
                return set;

        return InstructionSet::baseline;
    }();

    return chosen;
}
} // namespace TapeKernels
