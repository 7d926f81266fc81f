#pragma once

#include <cstddef>

/** Counts heap allocations and releases made on this thread while a guard is
    alive, so that tests can prove the audio callback never touches the heap:
    a free can take the allocator's lock as surely as a malloc.

    Every way into the heap is seen: operator new in all its forms and malloc,
    calloc, realloc, posix_memalign, aligned_alloc, memalign, valloc and
    pvalloc, whoever calls them (our code, the framework's buffers and arrays,
    the standard library, hosted plug-ins). Under the sanitizers their
    allocator reports allocations to a hook (under ThreadSanitizer the aligned
    C functions are counted in front of it); elsewhere the test programs put
    their own allocation functions in front of the C library's. A release is
    free (of anything but a null pointer), operator delete in all its forms
    and realloc to nothing. */
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    /** Allocations and releases on this thread since the guard was made. */
    std::size_t count() const noexcept { return allocations() + releases(); }

    /** Allocations alone (a realloc that moves its block counts here once). */
    std::size_t allocations() const noexcept;
    /** Releases alone. */
    std::size_t releases() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t startAllocations, startReleases;
};
