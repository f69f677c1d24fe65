// Fixed-size memory blocks for events: the event objects themselves, the
// record areas of events that outgrow the room inside the object, and the
// subscription handles of the bus. Millions of
// events are made and destroyed per second, so each thread keeps its own list
// of free blocks and takes or gives back blocks without a lock; only a thread
// whose list runs dry or grows too long meets the shared list under a mutex.
// Blocks are carved from large slabs that live until the process ends, so a
// block freed on another thread than the one that made it is simply reused
// there.
#pragma once

#include <cstddef>

class EventBlockPool {
public:
    // The block sizes in use: one class per size, each with its own lists.
    enum SizeClass { EVENT_OBJECT = 0, SMALL_RECORDS = 1, SUBSCRIPTION_OBJECT = 2, NUM_SIZE_CLASSES = 3 };
    static constexpr std::size_t BLOCK_BYTES[NUM_SIZE_CLASSES] = {38, 176, 64};

    // A block of BLOCK_BYTES[sizeClass] bytes. Record blocks are aligned for
    // any scalar; event object blocks only to the 2 bytes their size allows.
    // Handle blocks are 8-byte aligned.
    static void* allocate(SizeClass sizeClass);
    // Gives back a block that allocate handed out for the same class.
    static void release(SizeClass sizeClass, void* block) noexcept;
};
