#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

namespace CaseRigDetail
{
struct Slot
{
    std::string key;
    std::shared_ptr<void> rig;
};

inline Slot& slot()
{
    static Slot kept;
    return kept;
}
} // namespace CaseRigDetail

/** Frees the rig caseRig() keeps; main does it while the framework is still up. */
inline void releaseCaseRig()
{
    auto& slot = CaseRigDetail::slot();
    slot.rig.reset();
    slot.key.clear();
}

/** Google Benchmark calls a benchmark's function once per trial: a few short
    runs to find the iteration count, then one per repetition. A rig that takes
    long to build (an engine with 24 long tapes, a reel on disk) is built once
    per case instead: caseRig<Rig> (args...) keeps the latest rig, keyed by its
    type and its constructor's arguments, and builds a new one only when a case
    asks for another. The old rig goes before the new one is built, so that only
    one rig's memory and files exist at a time.

    The constructor does the whole setup, so that equal arguments make equal
    rigs; state a trial must start from (a tape position) is set by the
    benchmark before its loop. The benchmark's thread, which is the message
    thread (bench/support/BenchMain.cpp). */
template <typename Rig, typename... Args>
Rig& caseRig (const Args&... args)
{
    std::ostringstream key;
    key.precision (17);
    key << typeid (Rig).name();
    ((key << '/' << args), ...);

    auto& slot = CaseRigDetail::slot();

    if (slot.rig == nullptr || slot.key != key.str())
    {
        releaseCaseRig();
        slot.rig = std::make_shared<Rig> (args...);
        slot.key = key.str();
    }

    return *static_cast<Rig*> (slot.rig.get());
}
