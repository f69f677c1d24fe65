#include "events/EventBlockPool.h"

#include <mutex>
#include <new>

namespace {

// Blocks taken from the shared list, or carved from a new slab, at a time.
constexpr std::size_t REFILL_BLOCKS = 256;

struct SharedList {
    std::mutex mutex;
    void* head = nullptr;
};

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

    static void giveToShared(EventBlockPool::SizeClass sizeClass, void* first, void* last) {
        SharedList& shared = sharedList(sizeClass);
        std::lock_guard<std::mutex> lock(shared.mutex);
        EventBlockPool::setNext(last, shared.head);
        shared.head = first;
    }

    // Moves blocks off the thread's list, which holds count of them, until keep remain.
    static void spill(EventBlockPool::SizeClass sizeClass, std::size_t count, std::size_t keep) {
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        if (count <= keep) return;
        void* first = lists.head[sizeClass];
        void* last = first;
        if (keep == EventBlockPool::KEPT_AFTER_SPILL) {
            // A walk here would miss the cache at every one of the thousands of blocks.
            last = lists.boundary[sizeClass];
        } else {
            for (std::size_t i = 1; i < count - keep; ++i) last = EventBlockPool::nextOf(last);
        }
        lists.head[sizeClass] = EventBlockPool::nextOf(last);
        lists.room[sizeClass] = EventBlockPool::MAX_CACHED_BLOCKS - keep;
        giveToShared(sizeClass, first, last);
    }

    static void refill(EventBlockPool::SizeClass sizeClass) {
        // A refill fills an empty list, which then holds no spill boundary yet.
        static_assert(REFILL_BLOCKS <= EventBlockPool::KEPT_AFTER_SPILL);
        EventBlockPool::ThreadLists& lists = EventBlockPool::threadLists;
        SharedList& shared = sharedList(sizeClass);
        {
            std::lock_guard<std::mutex> lock(shared.mutex);
            std::size_t taken = 0;
            while (shared.head != nullptr && taken < REFILL_BLOCKS) {
                void* block = shared.head;
                shared.head = EventBlockPool::nextOf(block);
                EventBlockPool::setNext(block, lists.head[sizeClass]);
                lists.head[sizeClass] = block;
                ++taken;
            }
            lists.room[sizeClass] -= taken;
            if (taken > 0) return;
        }
        // A new slab; it stays until the process ends.
        const std::size_t blockBytes = EventBlockPool::BLOCK_BYTES[sizeClass];
        auto* slab = static_cast<unsigned char*>(::operator new(blockBytes * REFILL_BLOCKS));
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
    if (!EventBlockPoolThreadExit::activate()) return ::operator new(BLOCK_BYTES[sizeClass]);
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
        // Blocks taken after the lists went come from the heap, others from a
        // slab; both may go on the shared list, which only ever reuses them.
        EventBlockPoolThreadExit::giveToShared(sizeClass, block, block);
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
