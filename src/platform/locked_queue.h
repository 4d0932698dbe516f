#pragma once
// A small queue that any thread may append to and one thread drains: a fixed array under an
// exclusive lock, so that neither side ever allocates or waits for long.

#include "platform/platform.h"

#include <cstring>
#include <type_traits>

template <typename Item, int capacity> struct LockedQueue {
    static_assert(std::is_trivially_copyable_v<Item>);

    // Any thread. False, and the item is dropped, when `capacity` items are waiting.
    bool push(const Item& item) {
        platform_lock(lock);
        bool taken = count < capacity;
        if (taken) items[count++] = item;
        platform_unlock(lock);
        return taken;
    }

    // The draining thread: moves every waiting item into `out` (room for `capacity`) and
    // answers how many.
    int take_all(Item (&out)[capacity]) {
        platform_lock(lock);
        int taken = count;
        std::memcpy(out, items, sizeof(Item) * static_cast<size_t>(taken));
        count = 0;
        platform_unlock(lock);
        return taken;
    }

    void clear() {
        platform_lock(lock);
        count = 0;
        platform_unlock(lock);
    }

    ExclusiveLock lock;
    Item items[capacity];
    int count;
};
