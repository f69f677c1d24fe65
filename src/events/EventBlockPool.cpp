#include "events/EventBlockPool.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Blocks carved from a new slab at a time.
constexpr std::size_t REFILL_BLOCKS = 256;

// The shared list holds chains of free blocks as threads gave them back,
// each whole: a chain's first block links to the chain's second, as on a
// thread's list, and also holds the next chain and its own block count, so
// that a refill takes a whole chain without walking it (a walk misses the
// cache at every block). The last block of a chain links to nothing.
struct SharedList {
    std::mutex mutex;
    void* head = nullptr; // the first chain's first block
};

// The chain fields of a chain's first block, behind its link; every block
// class has room for them.
constexpr std::size_t NEXT_CHAIN_OFFSET = sizeof(void*);
constexpr std::size_t CHAIN_COUNT_OFFSET = 2 * sizeof(void*);
static_assert(CHAIN_COUNT_OFFSET + sizeof(std::size_t) <=
              EventBlockPool::BLOCK_BYTES[EventBlockPool::EVENT_OBJECT]);

void* nextChain(const void* first) {
    void* next;
    std::memcpy(&next, static_cast<const unsigned char*>(first) + NEXT_CHAIN_OFFSET, sizeof(next));
    return next;
}
std::size_t chainCount(const void* first) {
    std::size_t count;
    std::memcpy(&count, static_cast<const unsigned char*>(first) + CHAIN_COUNT_OFFSET, sizeof(count));
    return count;
}
void setChain(void* first, void* next, std::size_t count) {
    std::memcpy(static_cast<unsigned char*>(first) + NEXT_CHAIN_OFFSET, &next, sizeof(next));
    std::memcpy(static_cast<unsigned char*>(first) + CHAIN_COUNT_OFFSET, &count, sizeof(count));
}

// Every slab ever made, newest first: each slab begins with a header that
// holds the slab made before it. Free blocks link to each other inside the
// blocks, where event object blocks are only 4-byte aligned, and a leak
// checker follows no pointer that is not aligned; through this chain, rooted
// in a global, every slab stays reachable as the live memory it is.
struct SlabHeader {
    SlabHeader* previous;
};
// The header takes the room of a whole alignment unit, so blocks that follow
// it keep the slab's alignment.
constexpr std::size_t SLAB_HEADER_BYTES = alignof(std::max_align_t);
static_assert(sizeof(SlabHeader) <= SLAB_HEADER_BYTES);
std::atomic<SlabHeader*> newestSlab{nullptr};

// A slab of `bytes` usable bytes, put on the chain of slabs; it is never freed.
unsigned char* makeSlab(std::size_t bytes) {
    auto* raw = static_cast<unsigned char*>(::operator new(SLAB_HEADER_BYTES + bytes));
    auto* header = new (raw) SlabHeader{newestSlab.load(std::memory_order_relaxed)};
    while (!newestSlab.compare_exchange_weak(header->previous, header, std::memory_order_release,
                                             std::memory_order_relaxed)) {
    }
    return raw + SLAB_HEADER_BYTES;
}

SharedList& sharedList(EventBlockPool::SizeClass sizeClass) {
    // Never destroyed: events may be freed by static destructors at exit.
    static SharedList* lists = new SharedList[EventBlockPool::NUM_SIZE_CLASSES];
    return lists[sizeClass];
}

} // namespace

// Hands the thread's blocks to the shared list when the thread ends.
struct EventBlockPoolThreadExit {
    ~EventBlockPoolThreadExit() {
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        // Later frees on this thread go straight to the shared list.
        lists.state = EventBlockPool::GONE;
        for (int c = 0; c < EventBlockPool::NUM_SIZE_CLASSES; ++c) {
            const auto sizeClass = static_cast<EventBlockPool::SizeClass>(c);
            spill(sizeClass, count(sizeClass), 0);
            lists.room[sizeClass] = 0;
        }
    }

    // Blocks on the thread's list (ACTIVE lists only).
    static std::size_t count(EventBlockPool::SizeClass sizeClass) {
        return EventBlockPool::MAX_CACHED_BLOCKS - EventBlockPool::threadLists.room[sizeClass];
    }

    // Puts the chain of count blocks from first to last on the shared list.
    static void giveToShared(EventBlockPool::SizeClass sizeClass, void* first, void* last, std::size_t count) {
        EventBlockPool::setNext(last, nullptr);
        SharedList& shared = sharedList(sizeClass);
        std::lock_guard<std::mutex> lock(shared.mutex);
        setChain(first, shared.head, count);
        shared.head = first;
    }

    // Moves blocks off the thread's list, which holds count of them, until
    // keep remain. They go in chains of at most KEPT_AFTER_SPILL blocks, so
    // that a refill may take a chain whole: the odd part first, then whole
    // chains of that size.
    static void spill(EventBlockPool::SizeClass sizeClass, std::size_t count, std::size_t keep) {
        constexpr std::size_t CHAIN = EventBlockPool::KEPT_AFTER_SPILL;
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        if (count <= keep) return;
        while (count > keep) {
            const std::size_t give = count - keep - CHAIN * ((count - keep - 1) / CHAIN);
            void* first = lists.head[sizeClass];
            void* last = first;
            if (count > CHAIN && count - give == CHAIN) {
                // A walk here would miss the cache at every one of the thousands of blocks.
                last = lists.boundary[sizeClass];
            } else {
                for (std::size_t i = 1; i < give; ++i) last = EventBlockPool::nextOf(last);
            }
            lists.head[sizeClass] = EventBlockPool::nextOf(last);
            count -= give;
            giveToShared(sizeClass, first, last, give);
        }
        lists.room[sizeClass] = EventBlockPool::MAX_CACHED_BLOCKS - keep;
    }

    static void refill(EventBlockPool::SizeClass sizeClass) {
        // A refill fills an empty list, which then holds no spill boundary
        // yet: a chain or a slab holds at most KEPT_AFTER_SPILL blocks.
        static_assert(REFILL_BLOCKS <= EventBlockPool::KEPT_AFTER_SPILL);
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        SharedList& shared = sharedList(sizeClass);
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            void* chain = shared.head;
            if (chain != nullptr) {
                // The chain's last block links to nothing, as the empty list's head did.
                shared.head = nextChain(chain);
                lists.head[sizeClass] = chain;
                lists.room[sizeClass] -= chainCount(chain);
                return;
            }
        }
        // A new slab; it stays until the process ends.
        const std::size_t blockBytes = EventBlockPool::BLOCK_BYTES[sizeClass];
        unsigned char* slab = makeSlab(blockBytes * REFILL_BLOCKS);
        for (std::size_t i = REFILL_BLOCKS; i-- > 0;) {
            void* block = slab + i * blockBytes;
            EventBlockPool::setNext(block, lists.head[sizeClass]);
            lists.head[sizeClass] = block;
        }
        lists.room[sizeClass] -= REFILL_BLOCKS;
    }

    // Sets the thread's lists up on its first slow call; false once they are gone.
    static bool activate() {
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        if (lists.state == EventBlockPool::ACTIVE) return true;
        if (lists.state == EventBlockPool::GONE) return false;
        // Touching it registers its destructor for this thread's exit.
        thread_local EventBlockPoolThreadExit exitHook;
        (void)exitHook;
        lists.state = EventBlockPool::ACTIVE;
        for (std::size_t& room : lists.room) room = EventBlockPool::MAX_CACHED_BLOCKS;
        return true;
    }
};

static_assert(EventBlockPool::BLOCK_BYTES[EventBlockPool::SMALL_RECORDS] % alignof(std::max_align_t) == 0);
static_assert(EventBlockPool::BLOCK_BYTES[EventBlockPool::SUBSCRIPTION_OBJECT] % 8 == 0);

void* EventBlockPool::allocateSlow(SizeClass sizeClass) {
    // A thread whose lists are gone takes a slab of one block: it too may end
    // on the shared list, where the leak checker must still find it.
    if (!EventBlockPoolThreadExit::activate()) return makeSlab(BLOCK_BYTES[sizeClass]);
    ThreadLists& lists = threadLists;
    if (lists.head[sizeClass] == nullptr) EventBlockPoolThreadExit::refill(sizeClass);
    void* block = lists.head[sizeClass];
    lists.head[sizeClass] = nextOf(block);
    ++lists.room[sizeClass];
    return block;
}

void EventBlockPool::releaseSlow(SizeClass sizeClass, void* block) noexcept {
    if (block == nullptr) return;
    if (!EventBlockPoolThreadExit::activate()) {
        // Every block comes from a slab (one of a single block when taken
        // after the lists went); the shared list only ever reuses them.
        EventBlockPoolThreadExit::giveToShared(sizeClass, block, block, 1);
        return;
    }
    ThreadLists& lists = threadLists;
    setNext(block, lists.head[sizeClass]);
    lists.head[sizeClass] = block;
    if (lists.room[sizeClass] == 0) {
        // The list is full: it holds one block more than it may keep now.
        EventBlockPoolThreadExit::spill(sizeClass, MAX_CACHED_BLOCKS + 1, KEPT_AFTER_SPILL);
        return;
    }
    if (--lists.room[sizeClass] == MAX_CACHED_BLOCKS - KEPT_AFTER_SPILL - 1) lists.boundary[sizeClass] = block;
}
