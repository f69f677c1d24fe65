/*
 * Checks that a buffer's pages arrive zeroed, can be written up to the last byte, and are unmapped
 * when the buffer ends or is overwritten by a move. The tests keep the raw address and ask the
 * kernel about it through mapped(), so the memory is not read after its release.
 */
#include "PageBuffer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Whether the page holding address is mapped in this process: mincore
// answers ENOMEM for an address outside every mapping.
bool mapped(const void* address) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // mincore takes only a page-aligned start, so the low bits are cleared: with 4096-byte pages,
    // 0x12345 becomes 0x12000.
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~(page - 1));
    unsigned char resident = 0;
    errno = 0;
    return mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

} // namespace

TEST(PageBufferTest, ABufferIsZeroedWritableAndGoesBackToTheSystem) {
    const std::size_t size = 3 * 1024 * 1024 + 5; // not a whole number of pages
    const uint8_t* address = nullptr;
    {
        PageBuffer buffer(size);
        ASSERT_NE(buffer.data(), nullptr);
        EXPECT_EQ(buffer.size(), size);
        address = buffer.data();
        std::size_t nonZero = 0;
        // A step below 4096 touches every page at least once without reading all bytes; the last
        // byte is checked apart.
        for (std::size_t i = 0; i < size; i += 4093) nonZero += buffer[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(buffer[size - 1], 0);
        buffer[0] = 7;
        buffer[size - 1] = 9;
        const PageBuffer& read = buffer;
        EXPECT_EQ(read[0], 7);
        EXPECT_EQ(read.data()[size - 1], 9);
        EXPECT_TRUE(mapped(address));
        EXPECT_TRUE(mapped(address + size - 1));
    }
    EXPECT_FALSE(mapped(address));
    EXPECT_FALSE(mapped(address + size - 1));
}

TEST(PageBufferTest, AMovedBufferHasOneOwnerAndAnEmptyOneHoldsNoBlock) {
    PageBuffer empty(0);
    EXPECT_EQ(empty.data(), nullptr);
    EXPECT_EQ(empty.size(), 0u);

    PageBuffer first(100);
    first[99] = 3;
    const uint8_t* address = first.data();
    PageBuffer second(std::move(first));
    // The moved-from buffer must give up its pointer, or both destructors would release the same
    // block.
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    EXPECT_EQ(second.data(), address);
    EXPECT_EQ(second[99], 3);

    PageBuffer third(200);
    const uint8_t* replaced = third.data();
    third = std::move(second);
    EXPECT_EQ(third.data(), address);
    EXPECT_EQ(third.size(), 100u);
    EXPECT_EQ(second.data(), nullptr);
    EXPECT_FALSE(mapped(replaced)); // the block it held went back
}
