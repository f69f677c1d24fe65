/*
 * Keeps an event's fields as packed records, each a key byte, two length bytes and the value, in
 * an area that starts inside the object and moves to a separate block when outgrown. Setting a
 * field goes through prepareField, which reuses a record of equal size or removes the old one and
 * appends. usedBytes, numFields and flags describe the area and have to change together with it.
 * Pointers into the area hold only until the event next changes.
 */
#include "events/HexEvent.h"

#include "Diagnostics.h"
#include "HexUtf8.h"
#include "events/EventBlockPool.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// Low byte first: the bytes 0x2C and 0x01 give 44 + 256 = 300. The header's three bytes are not
// included.
uint16_t readLength(const uint8_t* record) {
    return static_cast<uint16_t>(record[1] | (record[2] << 8));
}

} // namespace

// Starts as an empty event because the assignment reads this object's own capacity and flags.
HexEvent::HexEvent(const HexEvent& other) : HexEvent(NO_EVENT) { *this = other; }

HexEvent& HexEvent::operator=(const HexEvent& other) {
    if (this == &other) return *this;
    // Has to come before the flags are merged below, as growing may set OUTSIDE.
    if (areaBytes() < other.usedBytes) growArea(other.usedBytes);
    std::memcpy(area(), other.area(), other.usedBytes);
    usedBytes = other.usedBytes;
    numFields = other.numFields;
    // OUTSIDE tells where this object's own bytes lie, so it stays; the other flags describe the
    // copied records and come from the source.
    flags = static_cast<uint8_t>((other.flags & ~OUTSIDE) | (flags & OUTSIDE));
    // The kind's places are places inside the object.
    if ((flags & OUTSIDE) != 0) flags &= static_cast<uint8_t>(~KIND_LAYOUT);
    return *this;
}

static_assert(sizeof(HexEvent) == EventBlockPool::BLOCK_BYTES[EventBlockPool::EVENT_OBJECT],
              "the event object fills one pool block");
// Blocks are carved from a slab at multiples of their size, so that is all the
// alignment a block has.
static_assert(EventBlockPool::BLOCK_BYTES[EventBlockPool::EVENT_OBJECT] % alignof(HexEvent) == 0,
              "an event block is aligned for the event object");
// growArea records LOCAL_BYTES as the capacity of such a block, so a smaller block would be
// overrun.
static_assert(HexEvent::LOCAL_BYTES == EventBlockPool::BLOCK_BYTES[EventBlockPool::SMALL_RECORDS],
              "the small-event record area is one pool block");

void HexEvent::growArea(uint64_t needed) {
    // The callers keep the record area within the record layout's bound; the
    // capacity field holds no more.
    if (needed > MAX_USED_BYTES) {
        throw std::runtime_error("Error: event is too large to store. Size: " + std::to_string(needed));
    }
    uint8_t* grown;
    uint64_t grownCapacity;
    // A capacity of exactly LOCAL_BYTES marks a pool block. The other branch allocates more than
    // that, so releaseArea can tell the two apart by capacity alone.
    if (needed <= LOCAL_BYTES) {
        grown = static_cast<uint8_t*>(EventBlockPool::allocate(EventBlockPool::SMALL_RECORDS));
        grownCapacity = LOCAL_BYTES;
    } else {
        // Geometric growth keeps repeated appends cheap.
        grownCapacity = std::max<uint64_t>(needed, std::min<uint64_t>(2 * uint64_t{areaBytes()}, MAX_USED_BYTES));
        grown = static_cast<uint8_t*>(::operator new(grownCapacity));
    }
    // The records are copied while area() still leads to the old place. After that the old block
    // can go, and the inside bytes can be reused for the new block's particulars.
    std::memcpy(grown, area(), usedBytes);
    releaseArea();
    setOutside(grown);
    const uint16_t bytes = static_cast<uint16_t>(grownCapacity);
    std::memcpy(inside + sizeof(uint8_t*), &bytes, sizeof(bytes));
    flags = static_cast<uint8_t>((flags & ~KIND_LAYOUT) | OUTSIDE);
}

void HexEvent::releaseArea() noexcept {
    if ((flags & OUTSIDE) == 0) return;
    // The capacity is read before OUTSIDE is cleared, while it still describes the block being
    // freed.
    if (areaBytes() == LOCAL_BYTES) {
        EventBlockPool::release(EventBlockPool::SMALL_RECORDS, outside());
    } else {
        ::operator delete(outside());
    }
    flags &= static_cast<uint8_t>(~OUTSIDE);
}

// Returns the place for size value bytes under key, which the caller must fill. A replaced field
// of another size moves to the back, so field order can change.
uint8_t* HexEvent::prepareField(DataType key, uint64_t size) {
    if (size > MAX_FIELD_SIZE) {
        throw std::runtime_error("Error: event field is too large to store. Size: " + std::to_string(size));
    }
    const uint8_t keyByte = static_cast<uint8_t>(key);
    uint8_t* bytes = area();
    bool replaced = false;
    flags &= static_cast<uint8_t>(~KIND_LAYOUT);
    // A key whose summary bit is clear has no record to replace.
    const uint64_t scanned = mayHold(keyByte) ? usedBytes : 0;
    // Steps from header to header: a record with a 4-byte value is 7 bytes long.
    for (uint64_t offset = 0; offset < scanned;) {
        const uint16_t length = readLength(bytes + offset);
        if (bytes[offset] == keyByte) {
            // The record keeps its place, and neither usedBytes nor numFields changes.
            if (length == size) return bytes + offset + 3;
            eraseField(offset, length + 3u);
            replaced = true;
            break;
        }
        offset += 3u + length;
    }
    // Replacing is allowed in a full event, because the erase has already freed one field.
    if (!replaced && numFields == MAX_FIELDS) throw std::runtime_error("Error: event has too many fields.");
    return appendField(key, size);
}

uint8_t* HexEvent::appendFieldSlow(DataType key, uint64_t size) {
    if (numFields == MAX_FIELDS) throw std::runtime_error("Error: event has too many fields.");
    const uint8_t keyByte = static_cast<uint8_t>(key);
    // The header counts too: an 8-byte value takes 11 bytes. The limits are checked before any
    // room is made, so a refused append leaves the records as they were.
    const uint64_t total = usedBytes + size + 3;
    if (total > MAX_USED_BYTES) {
        throw std::runtime_error("Error: event is too large to store. Size: " + std::to_string(total));
    }
    // Making room can move the whole area, so the write position is taken from the result and not
    // from an earlier area() pointer.
    uint8_t* record = reserveBytes(size + 3);
    flags &= static_cast<uint8_t>(~KIND_LAYOUT);
    writeHeader(record, keyByte, size);
    usedBytes = static_cast<uint16_t>(total);
    ++numFields;
    flags |= keyBit(keyByte);
    return record + 3;
}

void HexEvent::setField(DataType key, const void* data, uint64_t size) {
    // The caller may pass bytes of this very event (a field copied onto another
    // key); removing the old record or moving to the heap would shift or free
    // them before they are copied, so such values are copied out first.
    const uint8_t* source = static_cast<const uint8_t*>(data);
    // Comparing pointers into unrelated objects with < has no specified result, while std::less
    // orders them consistently.
    const std::less<const uint8_t*> before;
    if (size > 0 && !before(source, area()) && before(source, area() + usedBytes)) {
        const std::vector<uint8_t> copy(source, source + size);
        std::memcpy(prepareField(key, size), copy.data(), size);
        return;
    }
    uint8_t* value = prepareField(key, size);
    // An empty value may come with a null pointer, which memcpy must not get even for zero bytes.
    if (size > 0) std::memcpy(value, source, size);
}

bool HexEvent::hasField(DataType key) const {
    const uint8_t* data;
    uint16_t size;
    return findField(key, data, size);
}

// Walks the records from the front, so the cost grows with the index. The returned value pointer
// leads into the event's own area.
HexEvent::FieldData HexEvent::getField(uint64_t index) const {
    if (index >= numFields) {
        throw std::runtime_error("Error: event field index out of range. Index: " + std::to_string(index));
    }
    const uint8_t* bytes = area();
    uint64_t offset = 0;
    for (uint64_t i = 0; i < index; ++i) offset += 3u + readLength(bytes + offset);
    return FieldData{static_cast<DataType>(bytes[offset]), bytes + offset + 3, readLength(bytes + offset)};
}

// Here size covers the header as well as the value. The key's summary bit stays set, so a set bit
// means only that the key may be present.
void HexEvent::eraseField(uint64_t offset, uint64_t size) {
    flags &= static_cast<uint8_t>(~KIND_LAYOUT);
    uint8_t* bytes = area();
    // The ranges can overlap, hence memmove. With 20 bytes used, erasing 6 at offset 7 moves the 7
    // bytes from offset 13 down and leaves 14.
    std::memmove(bytes + offset, bytes + offset + size, usedBytes - offset - size);
    usedBytes = static_cast<uint16_t>(usedBytes - size);
    --numFields;
}

// Makes room behind the last record and returns its start. usedBytes is not advanced; the caller
// does that after writing.
uint8_t* HexEvent::reserveBytes(uint64_t size) {
    // The caller writes records behind the kind's.
    flags &= static_cast<uint8_t>(~KIND_LAYOUT);
    const uint64_t needed = usedBytes + size;
    if (needed > areaBytes()) growArea(needed);
    // Depends on the bytes needed, not on where they lie: an area in a pool block is OUTSIDE
    // without being ON_HEAP.
    if (needed > LOCAL_BYTES) flags |= ON_HEAP;
    return area() + usedBytes;
}

// Steps back while the first byte cut off continues a UTF-8 character. For the bytes 61 C3 A9 and
// a maxSize of 2, A9 is a continuation, so n drops to 1 and the split character goes entirely.
uint64_t HexEvent::cutString(std::string_view text, uint64_t maxSize) {
    uint64_t n = std::min<uint64_t>(text.size(), maxSize);
    while (n > 0 && n < text.size() && HexUtf8::isContinuationByte(static_cast<unsigned char>(text[n]))) --n;
    return n;
}

// The layout is an 8-byte length in machine byte order, then the text without a terminator: "abc"
// gives 11 bytes.
std::vector<uint8_t> HexEvent::convertFromString(std::string_view text, uint64_t maxSize) {
    const uint64_t n = cutString(text, maxSize);
    std::vector<uint8_t> bytes(8 + n);
    std::memcpy(bytes.data(), &n, 8);
    if (n > 0) std::memcpy(bytes.data() + 8, text.data(), n);
    return bytes;
}

void HexEvent::addString(DataType key, std::string_view text) {
    const uint64_t n = cutString(text, key == TEXT ? MAX_TEXT_LENGTH : MAX_STRING_LENGTH);
    // Written straight into the record in the layout of convertFromString, without a temporary
    // vector.
    uint8_t* value = prepareField(key, 8 + n);
    std::memcpy(value, &n, 8);
    if (n > 0) std::memcpy(value + 8, text.data(), n);
}

void HexEvent::addList(DataType key, const void* items, uint64_t count, uint64_t itemSize, bool warn) {
    const uint8_t* first = static_cast<const uint8_t*>(items);
    // If the limit were 100, a list of 103 four-byte items would skip its first 12 bytes.
    if (count > MAX_LIST_LENGTH) {
        if (warn) warnListTruncated(count);
        // The newest entries are at the back: keep the last ones.
        first += (count - MAX_LIST_LENGTH) * itemSize;
        // Lowered last, since the warning and the skip both need the full count.
        count = MAX_LIST_LENGTH;
    }
    // The stored count is the shortened one, so it matches the items that follow it.
    uint8_t* value = prepareField(key, 8 + count * itemSize);
    std::memcpy(value, &count, 8);
    if (count > 0) std::memcpy(value + 8, first, count * itemSize);
}

void HexEvent::warnListTruncated(uint64_t count) {
    DiagnosticLine::warning("HexEvent", 111) << "Truncating list " << "length: " << count << " MAX_LIST_LENGTH: "
                                             << MAX_LIST_LENGTH << ' ';
}

void HexEvent::throwNotEnoughBytes(const char* typeCode, uint64_t available) {
    throw std::runtime_error(std::string("Error: available bytes not enough to create type. Type: ") + typeCode +
                             " available bytes: " + std::to_string(available));
}
