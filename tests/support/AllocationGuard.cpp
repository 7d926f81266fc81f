#include "AllocationGuard.h"

#include <cerrno>
#include <cstdlib>
#include <malloc.h>

#if defined(__SANITIZE_THREAD__)
#define TAMBERLO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAMBERLO_THREAD_SANITIZER 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || TAMBERLO_THREAD_SANITIZER
#define TAMBERLO_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMBERLO_ALLOCATION_HOOKS 1
#endif
#endif

namespace
{
// Zero-initialised and in the program itself: touching it from inside the
// allocator never allocates.
thread_local std::size_t allocationsOnThisThread = 0;
thread_local std::size_t releasesOnThisThread = 0;
thread_local int guardsOnThisThread = 0;

void countAllocation() noexcept
{
    ++allocationsOnThisThread;
}

void countRelease() noexcept
{
    ++releasesOnThisThread;
}
} // namespace

AllocationGuard::AllocationGuard() noexcept
    : startAllocations (allocationsOnThisThread), startReleases (releasesOnThisThread)
{
    ++guardsOnThisThread;
}

AllocationGuard::~AllocationGuard()
{
    --guardsOnThisThread;
}

std::size_t AllocationGuard::allocations() const noexcept
{
    return allocationsOnThisThread - startAllocations;
}

std::size_t AllocationGuard::releases() const noexcept
{
    return releasesOnThisThread - startReleases;
}

#if TAMBERLO_ALLOCATION_HOOKS
//==============================================================================
// The sanitizers own malloc and operator new and call these hooks for each
// allocation, in our code or not (but see the aligned functions below).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*,
                                                                              std::size_t),
                                                          void (*freeHook) (const volatile void*));
extern "C" void __sanitizer_print_stack_trace();

namespace
{
// TAMBERLO_ALLOCATION_TRACE=1 prints where each allocation under a guard was
// made, to find the one a failing test reports.
const bool traceGuardedAllocations = std::getenv ("TAMBERLO_ALLOCATION_TRACE") != nullptr;

void countAndTrace() noexcept
{
    countAllocation();

    if (traceGuardedAllocations && guardsOnThisThread > 0)
        __sanitizer_print_stack_trace();
}

void onMalloc (const volatile void*, std::size_t) noexcept
{
    countAndTrace();
}

// Not called for a null pointer, which the allocator never takes.
void onFree (const volatile void*) noexcept
{
    countRelease();

    if (traceGuardedAllocations && guardsOnThisThread > 0)
        __sanitizer_print_stack_trace();
}

// Installed before main, so that no test runs uncounted.
[[maybe_unused]] const int hooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

#if TAMBERLO_THREAD_SANITIZER
// ThreadSanitizer runs the hooks from its malloc, calloc, realloc and operator
// new only, not from its aligned C functions: these stand in front of its own,
// hand the call on, and count it when no hook did.
extern "C"
{
    void* __interceptor_memalign (std::size_t, std::size_t);
    void* __interceptor_aligned_alloc (std::size_t, std::size_t);
    int __interceptor_posix_memalign (void**, std::size_t, std::size_t);
    void* __interceptor_valloc (std::size_t);
    void* __interceptor_pvalloc (std::size_t);
}

namespace
{
template <typename Call>
auto countedOnce (Call&& call) noexcept
{
    const auto before = allocationsOnThisThread;
    auto result = call();

    if (allocationsOnThisThread == before)
        countAndTrace();

    return result;
}
} // namespace

extern "C"
{
    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        return countedOnce ([=] { return __interceptor_memalign (alignment, size); });
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        return countedOnce ([=] { return __interceptor_aligned_alloc (alignment, size); });
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        return countedOnce ([=] { return __interceptor_posix_memalign (result, alignment, size); });
    }

    void* valloc (std::size_t size) noexcept
    {
        return countedOnce ([=] { return __interceptor_valloc (size); });
    }

    void* pvalloc (std::size_t size) noexcept
    {
        return countedOnce ([=] { return __interceptor_pvalloc (size); });
    }
}
#endif

#else
//==============================================================================
// Without a sanitizer the program's own allocation functions stand in front of
// the C library's and hand every call on to it; the library and every shared
// library call these too. operator new comes through malloc, operator
// delete through free.
extern "C"
{
    // The C library's own allocator under its second names.
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void* __libc_valloc (std::size_t) noexcept;
    void* __libc_pvalloc (std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        // realloc (p, 0) only frees.
        if (size != 0 || p == nullptr)
            countAllocation();
        else
            countRelease();

        return __libc_realloc (p, size);
    }

    void free (void* p) noexcept
    {
        // free (nullptr) does nothing, nor takes a lock.
        if (p != nullptr)
            countRelease();

        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        countAllocation();

        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* p = __libc_memalign (alignment, size);

        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (std::size_t size) noexcept
    {
        countAllocation();
        return __libc_pvalloc (size);
    }
}
#endif
