// Fixed-size memory blocks for events: the event objects themselves, the
// record areas of events that outgrow the room inside the object, and the
// subscription handles of the bus. Millions of
// events are made and destroyed per second, so each thread keeps its own list
// of free blocks and takes or gives back blocks without a lock; only a thread
// whose list runs dry or grows too long meets the shared list under a mutex.
// Blocks are carved from large slabs that live until the process ends, so a
// block freed on another thread than the one that made it is simply reused
// there.
//
// Taking and giving back a block from the thread's own list is inline: every
// event made and dropped goes through it.
#pragma once

#include <cstddef>
#include <cstring>

class EventBlockPool {
public:
    // The block sizes in use: one class per size, each with its own lists.
    enum SizeClass { EVENT_OBJECT = 0, SMALL_RECORDS = 1, SUBSCRIPTION_OBJECT = 2, NUM_SIZE_CLASSES = 3 };
    static constexpr std::size_t BLOCK_BYTES[NUM_SIZE_CLASSES] = {36, 176, 64};

    // A block of BLOCK_BYTES[sizeClass] bytes. Record blocks are aligned for
    // any scalar; event object blocks only to the 4 bytes their size allows.
    // Handle blocks are 8-byte aligned.
    static void* allocate(SizeClass sizeClass) {
        void* block = allocateCached(sizeClass);
        return block != nullptr ? block : allocateSlow(sizeClass);
    }
    // A block from the thread's own list, or null when that list is empty
    // (allocate then takes the slow way). A caller that has nothing else to
    // do before the slow way may so keep it out of its own path.
    static void* allocateCached(SizeClass sizeClass) {
        ThreadLists& lists = threadLists;
        // The lists of a thread not set up yet, or already handed back, are empty.
        void* block = lists.head[sizeClass];
        if (block == nullptr) return nullptr;
        lists.head[sizeClass] = nextOf(block);
        ++lists.room[sizeClass];
        return block;
    }
    // Gives back a block that allocate handed out for the same class.
    static void release(SizeClass sizeClass, void* block) noexcept {
        ThreadLists& lists = threadLists;
        // A thread's lists have no room until they are set up, nor once handed back.
        const std::size_t room = lists.room[sizeClass];
        if (room == 0 || block == nullptr) {
            releaseSlow(sizeClass, block);
            return;
        }
        void* next = lists.head[sizeClass];
        lists.head[sizeClass] = block;
        lists.room[sizeClass] = room - 1;
        if (room - 1 == MAX_CACHED_BLOCKS - KEPT_AFTER_SPILL - 1) lists.boundary[sizeClass] = block;
        // The link goes in last: a store into the block could be the lists'
        // bytes for all the compiler knows, and would make it read them again.
        setNext(block, next);
    }

private:
    // Blocks a thread keeps before it hands half of them to the shared list; a
    // thread that only frees (a consumer of another thread's events) so never
    // hoards more than this.
    static constexpr std::size_t MAX_CACHED_BLOCKS = std::size_t{1} << 15;
    // Blocks a thread keeps when it hands blocks to the shared list.
    static constexpr std::size_t KEPT_AFTER_SPILL = MAX_CACHED_BLOCKS / 2;

    // A thread's lists are FRESH until its first slow call sets them up (and
    // arranges for them to be handed back at thread exit), ACTIVE from then
    // on, and GONE once the thread has handed them back.
    enum State : unsigned char { FRESH = 0, ACTIVE = 1, GONE = 2 };
    // Plain data, zero at thread start, so that reaching it costs no
    // initialisation check.
    struct ThreadLists {
        void* head[NUM_SIZE_CLASSES];
        // MAX_CACHED_BLOCKS less the blocks on the list while the lists are
        // ACTIVE; 0 before and after, so that a release takes the slow call.
        std::size_t room[NUM_SIZE_CLASSES];
        // While a list holds more than KEPT_AFTER_SPILL blocks: the block that
        // the list's (KEPT_AFTER_SPILL + 1)-th release from the bottom put on
        // it, which has exactly KEPT_AFTER_SPILL blocks below it. Blocks are
        // taken and given back at the top, so it stays that block until the
        // list shrinks to KEPT_AFTER_SPILL again, and a spill cuts the list
        // there without walking the blocks above it.
        void* boundary[NUM_SIZE_CLASSES];
        State state;
    };
    static inline thread_local ThreadLists threadLists{};

    // A free block links to the next one through its first bytes. Blocks are
    // only as aligned as their size allows (event objects take 36 bytes), so
    // the link is read and written bytewise.
    static void* nextOf(const void* block) {
        void* next;
        std::memcpy(&next, block, sizeof(next));
        return next;
    }
    static void setNext(void* block, void* next) { std::memcpy(block, &next, sizeof(next)); }

    static void* allocateSlow(SizeClass sizeClass);
    static void releaseSlow(SizeClass sizeClass, void* block) noexcept;

    friend struct EventBlockPoolThreadExit;
};
