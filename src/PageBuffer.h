// A zero-filled block of bytes taken straight from the system and given back
// to it when the buffer goes. For large scratch buffers that are used now and
// then, such as the autosave's grid of tile keys: a block from the heap keeps
// its pages with the process once it is freed, and the small records that
// settle around its hole keep the next one from reusing it, so each save left
// the server a few megabytes larger. Any thread may own one.
#pragma once

#include <cstddef>
#include <cstdint>

class PageBuffer {
public:
    // size bytes, all zero; an empty buffer (no block) for 0. Throws
    // std::bad_alloc when the system has no memory to give.
    explicit PageBuffer(std::size_t size);
    ~PageBuffer();
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;

    uint8_t* data() { return bytes; }
    const uint8_t* data() const { return bytes; }
    std::size_t size() const { return length; }
    uint8_t& operator[](std::size_t index) { return bytes[index]; }
    const uint8_t& operator[](std::size_t index) const { return bytes[index]; }

private:
    void release() noexcept;

    uint8_t* bytes = nullptr; // the mapped block, null when empty
    std::size_t length = 0;   // in bytes
};
