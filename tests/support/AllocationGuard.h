#pragma once

#include <cstddef>

/** Counts heap allocations made on this thread while a guard is alive, so that
    tests can prove the audio callback never allocates. */
class AllocationGuard
{
public:
    AllocationGuard() noexcept;
    ~AllocationGuard();

    /** Allocations on this thread since the guard was made. */
    std::size_t count() const noexcept;

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

private:
    std::size_t startCount;
};
