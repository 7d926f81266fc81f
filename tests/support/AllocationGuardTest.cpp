#include "support/AllocationGuard.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <thread>

// A scope of the file's own: its short names meet other test files' in a
// unity build.
namespace AllocationGuardTests
{
namespace
{
/** One way into the heap, called through a pointer the compiler cannot see
    through, so that a paired allocation and release is not optimised away.
    `allocate` gets what `before` made outside the guard (realloc's block). */
struct Allocator
{
    const char* name;
    void* (*allocate) (void* before);
    void (*release) (void*);
    void* (*before)() = [] { return (void*) nullptr; };
};

template <typename Function>
Function opaque (Function f)
{
    static Function volatile held;
    held = f;
    return held;
}

void freeIt (void* p)
{
    opaque (&std::free) (p);
}

constexpr std::size_t size = 1000; // bytes

const Allocator allocators[] = {
    { "malloc", [] (void*) { return opaque (&std::malloc) (size); }, freeIt },
    { "calloc", [] (void*) { return opaque (&std::calloc) (10, size); }, freeIt },
    { "realloc from nothing", [] (void*) { return opaque (&std::realloc) (nullptr, size); },
      freeIt },
    { "realloc to grow", [] (void* small) { return opaque (&std::realloc) (small, 100 * size); },
      freeIt, [] { return opaque (&std::malloc) (16); } },
    { "posix_memalign",
      [] (void*)
      {
          void* p = nullptr;
          return opaque (&posix_memalign) (&p, 64, size) == 0 ? p : nullptr;
      },
      freeIt },
    { "aligned_alloc", [] (void*) { return opaque (&std::aligned_alloc) (64, 1024); }, freeIt },
    { "memalign", [] (void*) { return opaque (&memalign) (64, size); }, freeIt },
    { "valloc", [] (void*) { return opaque (&valloc) (size); }, freeIt },
    { "pvalloc", [] (void*) { return opaque (&pvalloc) (size); }, freeIt },
    { "operator new",
      [] (void*) { return opaque (static_cast<void* (*) (std::size_t)> (&::operator new)) (size); },
      [] (void* p) { ::operator delete (p); } },
    { "operator new[]",
      [] (void*)
      { return opaque (static_cast<void* (*) (std::size_t)> (&::operator new[])) (size); },
      [] (void* p) { ::operator delete[] (p); } },
    { "operator new, nothrow",
      [] (void*)
      {
          return opaque (static_cast<void* (*) (std::size_t, const std::nothrow_t&) noexcept> (
              &::operator new)) (size, std::nothrow);
      },
      [] (void* p) { ::operator delete (p); } },
    { "operator new, aligned",
      [] (void*)
      {
          return opaque (static_cast<void* (*) (std::size_t, std::align_val_t)> (&::operator new)) (
              size, std::align_val_t (64));
      },
      [] (void* p) { ::operator delete (p, std::align_val_t (64)); } },
};
} // namespace

TEST (AllocationGuard, CountsEachAllocatorFunctionOnce)
{
    for (const auto& a : allocators)
    {
        SCOPED_TRACE (a.name);
        auto* before = a.before();
        std::size_t counted = 0;
        void* p = nullptr;

        {
            AllocationGuard guard;
            p = a.allocate (before);
            counted = guard.allocations();
        }

        ASSERT_NE (p, nullptr);
        a.release (p);
        EXPECT_EQ (counted, 1u);
    }
}

// A release can take the allocator's lock as an allocation does: a planted
// one on the guarded thread is reported, whichever way it comes.
TEST (AllocationGuard, CountsEachReleaseOnce)
{
    for (const auto& a : allocators)
    {
        SCOPED_TRACE (a.name);
        auto* p = a.allocate (a.before());
        ASSERT_NE (p, nullptr);
        AllocationGuard guard;
        a.release (p);
        EXPECT_EQ (guard.releases(), 1u);
        EXPECT_EQ (guard.allocations(), 0u);
        EXPECT_EQ (guard.count(), 1u) << "a release fails a test that asks for no heap use";
    }

    AllocationGuard guard;
    freeIt (nullptr);
    EXPECT_EQ (guard.count(), 0u) << "freeing nothing takes no lock";
}

TEST (AllocationGuard, SeesABufferGrowingButNotOneResizedWithinItsAllocation)
{
    // The framework's buffers live in malloc's heap, not operator new's. Sized
    // by setSize, as a preparation does: the constructor reckons its
    // allocation a few bytes smaller, and growing back to the constructed
    // size would allocate again.
    juce::AudioBuffer<float> buffer;
    buffer.setSize (2, 512);

    {
        AllocationGuard guard;
        buffer.setSize (2, 256, false, false, true);
        buffer.setSize (2, 512, false, false, true);
        EXPECT_EQ (guard.count(), 0u) << "within its allocation";
    }

#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's malloc hooks do not report this growth; the
    // address sanitizer's tree, which runs every sweep too, does.
    GTEST_SKIP() << "the growth is checked in the address sanitizer's tree";
#endif

    AllocationGuard guard;
    buffer.setSize (2, 4096);
    EXPECT_GE (guard.count(), 1u) << "a planted resize on the audio thread is reported";
}

TEST (AllocationGuard, CountsOnlyItsOwnThread)
{
    // The threads meet through atomics and yields, which allocate nothing.
    std::atomic<int> stage{ 0 };
    std::size_t otherCounted = 0, otherReleased = 0;
    std::thread other (
        [&]
        {
            while (stage.load() != 1)
                std::this_thread::yield();

            AllocationGuard guard;
            for (int i = 0; i < 10; ++i)
                freeIt (opaque (&std::malloc) (size));
            otherCounted = guard.allocations();
            otherReleased = guard.releases();
            stage = 2;
        });

    {
        AllocationGuard guard;
        stage = 1;

        while (stage.load() != 2)
            std::this_thread::yield();

        EXPECT_EQ (guard.count(), 0u);
    }

    other.join();
    EXPECT_EQ (otherCounted, 10u);
    EXPECT_EQ (otherReleased, 10u);
}
} // namespace AllocationGuardTests
