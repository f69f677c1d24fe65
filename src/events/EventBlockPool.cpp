#include "events/EventBlockPool.h"

#include <cstring>
#include <mutex>
#include <new>

namespace {

// A free block links to the next one through its first bytes. Blocks are only
// as aligned as their size allows (event objects take 38 bytes), so the link
// is read and written bytewise.
struct FreeBlock;

FreeBlock* nextOf(const FreeBlock* block) {
    FreeBlock* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

void setNext(FreeBlock* block, FreeBlock* next) { std::memcpy(block, &next, sizeof(next)); }

// Blocks a thread keeps before it hands half of them to the shared list; a
// thread that only frees (a consumer of another thread's events) so never
// hoards more than this.
constexpr std::size_t MAX_CACHED_BLOCKS = 1u << 15;
// Blocks taken from the shared list, or carved from a new slab, at a time.
constexpr std::size_t REFILL_BLOCKS = 256;

struct SharedList {
    std::mutex mutex;
    FreeBlock* head = nullptr;
};

SharedList& sharedList(EventBlockPool::SizeClass sizeClass) {
    // Never destroyed: events may be freed by static destructors at exit.
    static SharedList* lists = new SharedList[EventBlockPool::NUM_SIZE_CLASSES];
    return lists[sizeClass];
}

struct ThreadCache {
    FreeBlock* head[EventBlockPool::NUM_SIZE_CLASSES] = {};
    std::size_t count[EventBlockPool::NUM_SIZE_CLASSES] = {};
    ~ThreadCache();
};

// Set once this thread's cache is gone (thread exit): later frees on the
// thread go straight to the shared list.
thread_local bool cacheGone = false;
thread_local ThreadCache cache;

void giveToShared(EventBlockPool::SizeClass sizeClass, FreeBlock* first, FreeBlock* last) {
    SharedList& shared = sharedList(sizeClass);
    std::lock_guard<std::mutex> lock(shared.mutex);
    setNext(last, shared.head);
    shared.head = first;
}

// Moves blocks off the thread's list until keep remain.
void spill(EventBlockPool::SizeClass sizeClass, std::size_t keep) {
    std::size_t& count = cache.count[sizeClass];
    if (count <= keep) return;
    FreeBlock* first = cache.head[sizeClass];
    FreeBlock* last = first;
    for (std::size_t i = 1; i < count - keep; ++i) last = nextOf(last);
    cache.head[sizeClass] = nextOf(last);
    count = keep;
    giveToShared(sizeClass, first, last);
}

ThreadCache::~ThreadCache() {
    cacheGone = true;
    for (int c = 0; c < EventBlockPool::NUM_SIZE_CLASSES; ++c) spill(static_cast<EventBlockPool::SizeClass>(c), 0);
}

void refill(EventBlockPool::SizeClass sizeClass) {
    SharedList& shared = sharedList(sizeClass);
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        std::size_t taken = 0;
        while (shared.head != nullptr && taken < REFILL_BLOCKS) {
            FreeBlock* block = shared.head;
            shared.head = nextOf(block);
            setNext(block, cache.head[sizeClass]);
            cache.head[sizeClass] = block;
            ++taken;
        }
        cache.count[sizeClass] += taken;
        if (taken > 0) return;
    }
    // A new slab; it stays until the process ends.
    const std::size_t blockBytes = EventBlockPool::BLOCK_BYTES[sizeClass];
    auto* slab = static_cast<unsigned char*>(::operator new(blockBytes * REFILL_BLOCKS));
    for (std::size_t i = REFILL_BLOCKS; i-- > 0;) {
        auto* block = reinterpret_cast<FreeBlock*>(slab + i * blockBytes);
        setNext(block, cache.head[sizeClass]);
        cache.head[sizeClass] = block;
    }
    cache.count[sizeClass] += REFILL_BLOCKS;
}

} // namespace

static_assert(EventBlockPool::BLOCK_BYTES[EventBlockPool::SMALL_RECORDS] % alignof(std::max_align_t) == 0);
static_assert(EventBlockPool::BLOCK_BYTES[EventBlockPool::SUBSCRIPTION_OBJECT] % 8 == 0);

void* EventBlockPool::allocate(SizeClass sizeClass) {
    if (cacheGone) return ::operator new(BLOCK_BYTES[sizeClass]);
    if (cache.head[sizeClass] == nullptr) refill(sizeClass);
    FreeBlock* block = cache.head[sizeClass];
    cache.head[sizeClass] = nextOf(block);
    --cache.count[sizeClass];
    return block;
}

void EventBlockPool::release(SizeClass sizeClass, void* block) noexcept {
    if (block == nullptr) return;
    auto* freed = static_cast<FreeBlock*>(block);
    if (cacheGone) {
        // Blocks taken after the cache went come from the heap, others from a
        // slab; both may go on the shared list, which only ever reuses them.
        giveToShared(sizeClass, freed, freed);
        return;
    }
    setNext(freed, cache.head[sizeClass]);
    cache.head[sizeClass] = freed;
    if (++cache.count[sizeClass] > MAX_CACHED_BLOCKS) spill(sizeClass, MAX_CACHED_BLOCKS / 2);
}
