#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The replacement pair is malloc and free, which GCC cannot see to match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> s_allocations;
}

long allocations_so_far() {
    return s_allocations;
}

void* operator new(size_t size) {
    ++s_allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, size_t) noexcept {
    std::free(memory);
}
