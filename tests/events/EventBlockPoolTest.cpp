#include "events/EventBlockPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
namespace {

// Takes many slabs' worth of blocks of every size and gives them back in the
// reverse order: the free list then runs from each slab's last block (only
// 4-byte aligned for event objects) into the next slab.
void takeAndGiveBackInReverse(std::size_t count) {
    for (int c = 0; c < EventBlockPool::NUM_SIZE_CLASSES; ++c) {
        const auto sizeClass = static_cast<EventBlockPool::SizeClass>(c);
        std::vector<void*> blocks;
        for (std::size_t i = 0; i < count; ++i) blocks.push_back(EventBlockPool::allocate(sizeClass));
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) EventBlockPool::release(sizeClass, *block);
    }
}

} // namespace
#endif

// The slabs live until the process ends, and a leak checker must see them as
// the live memory they are, however the free blocks are linked: free blocks
// held by the main thread's list and by the shared list (a worker's, handed
// over when it ended) are all reachable.
TEST(EventBlockPoolTest, FreeBlocksStayReachableForTheLeakChecker) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "needs the leak checker of the address sanitizer build (QUILLMARSH_ASAN)";
#else
    std::thread worker([] { takeAndGiveBackInReverse(3000); });
    worker.join();
    takeAndGiveBackInReverse(3000);
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the leak checker lost slabs (report above)";
#endif
}
