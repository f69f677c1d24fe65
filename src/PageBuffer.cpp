/*
 * Maps one private block per buffer and unmaps it once; null bytes with length 0 is the empty
 * state.
 */
#include "PageBuffer.h"

#include <new>
#include <utility>

#include <sys/mman.h>

PageBuffer::PageBuffer(std::size_t size) {
    if (size == 0) return;
    // A fresh anonymous mapping reads as zeros; its pages are made as they
    // are first written.
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    if (block == MAP_FAILED) throw std::bad_alloc();
    bytes = static_cast<uint8_t*>(block);
    length = size;
}

PageBuffer::~PageBuffer() { release(); }

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)), length(std::exchange(other.length, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    // A self-move would otherwise unmap the block and leave the buffer empty.
    if (this != &other) {
        release();
        bytes = std::exchange(other.bytes, nullptr);
        length = std::exchange(other.length, 0);
    }
    return *this;
}

void PageBuffer::release() noexcept {
    // munmap needs the length, so both fields are cleared only afterwards.
    if (bytes != nullptr) munmap(bytes, length);
    bytes = nullptr;
    length = 0;
}
