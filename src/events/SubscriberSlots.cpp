#include "events/SubscriberSlots.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace {

// The entry of a label in a thread's table of recently met labels.
std::size_t recentIndex(std::string_view label, std::size_t entries) {
    // The first and last eight bytes tell apart the labels of different files and lines.
    const std::size_t size = label.size();
    uint64_t head = 0;
    uint64_t tail = 0;
    if (size >= 8) {
        std::memcpy(&head, label.data(), 8);
        std::memcpy(&tail, label.data() + size - 8, 8);
    } else {
        for (std::size_t i = 0; i < size; ++i) {
            head |= static_cast<uint64_t>(static_cast<unsigned char>(label[i])) << (8 * i);
        }
    }
    uint64_t h = head * 0x9E3779B97F4A7C15ULL + (tail ^ size);
    h *= 0xD6E8FEB86659FD93ULL;
    return static_cast<std::size_t>(h >> 32) % entries;
}

} // namespace

SubscriberSlots::~SubscriberSlots() { clear(); }

const std::string* SubscriberSlots::internLabel(std::string_view label) {
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Never destroyed: subscriptions may end during static destruction.
    static auto* labels = new std::unordered_set<std::string, Hash, std::equal_to<>>();
    static std::mutex mutex;
    // A crowd's watches come from a handful of lines, interleaved, so each
    // thread remembers the labels it met last in a small table found by a
    // cheap hash of the text; only a label new to its entry takes the lock.
    constexpr std::size_t RECENT_LABELS = 64;
    thread_local const std::string* recent[RECENT_LABELS] = {};
    const std::string*& cached = recent[recentIndex(label, RECENT_LABELS)];
    if (cached != nullptr && *cached == label) return cached;
    std::lock_guard<std::mutex> lock(mutex);
    auto found = labels->find(label);
    if (found == labels->end()) found = labels->emplace(label).first;
    cached = &*found;
    return cached;
}

uint32_t SubscriberSlots::makeList() {
    if (freeLists != NONE) {
        const uint32_t list = freeLists;
        freeLists = lists[list].first;
        lists[list] = List{};
        return list;
    }
    lists.emplace_back();
    return static_cast<uint32_t>(lists.size() - 1);
}

void SubscriberSlots::dropList(uint32_t list) {
    lists[list] = List{};
    lists[list].first = freeLists;
    freeLists = list;
}

uint32_t SubscriberSlots::takeSlot() {
    if (!freeSlots.empty()) {
        const uint32_t slot = freeSlots.back();
        freeSlots.pop_back();
        return slot;
    }
    if ((slotCount >> CHUNK_BITS) == chunks.size()) {
        // The room grows by doubling: reserving exactly one more chunk's
        // worth each time made a new block of the whole size for every 256
        // records, and with the heap on huge pages each such block's first
        // touch cleared a fresh 2 MB page (a crowd's first ticks make
        // millions of watches, a fifth of their main-thread time went so).
        const std::size_t needed = (chunks.size() + 1) << CHUNK_BITS;
        if (freeSlots.capacity() < needed) {
            freeSlots.reserve(std::max(needed, 2 * freeSlots.capacity()));
        }
        chunks.push_back(std::make_unique<Slot[]>(CHUNK_MASK + 1));
    }
    return slotCount++;
}

void SubscriberSlots::linkAfter(uint32_t slot, uint32_t previous) {
    Slot& record = (*this)[slot];
    List& owner = lists[record.list];
    record.previous = previous;
    if (previous == NONE) {
        record.next = owner.first;
    } else if (previous == owner.last) {
        record.next = NONE;
    } else {
        record.next = (*this)[previous].next;
    }
    if (previous == NONE) {
        owner.first = slot;
    } else {
        (*this)[previous].next = slot;
    }
    if (record.next == NONE) {
        owner.last = slot;
    } else {
        (*this)[record.next].previous = slot;
    }
    if (record.id > owner.idBound) owner.idBound = record.id;
    ++owner.count;
}

uint32_t SubscriberSlots::add(uint32_t list, uint64_t id, EventFunction function, const std::string* label,
                              bool& stored) {
    // Ids grow, so a new record almost always goes last; only a moved-back
    // id counter makes the search below walk.
    uint32_t previous = lists[list].last;
    if (id <= lists[list].idBound) {
        while (previous != NONE && (*this)[previous].id > id) previous = (*this)[previous].previous;
        if (previous != NONE && (*this)[previous].id == id) {
            stored = false;
            return previous;
        }
    }
    const uint32_t slot = takeSlot();
    Slot& record = (*this)[slot];
    // A slot not in use holds an empty callable, which has nothing to
    // destroy: the new one is built over it, so the record's cold line is
    // only written, where an assignment would first read the old one.
    std::construct_at(&record.function, std::move(function));
    record.label = label;
    record.id = id;
    record.list = list;
    record.removed = false;
    linkAfter(slot, previous);
    stored = true;
    return slot;
}

SubscriberSlots::EventFunction SubscriberSlots::erase(uint32_t slot) {
    Slot& record = (*this)[slot];
    List& owner = lists[record.list];
    if (record.previous == NONE) {
        owner.first = record.next;
    } else {
        (*this)[record.previous].next = record.next;
    }
    if (record.next == NONE) {
        owner.last = record.previous;
    } else {
        (*this)[record.next].previous = record.previous;
    }
    --owner.count;
    EventFunction function = std::move(record.function);
    record.function = nullptr;
    record.label = nullptr;
    record.id = 0;
    record.list = NONE;
    record.previous = NONE;
    record.removed = false;
    record.next = NONE;
    freeSlots.push_back(slot);
    return function;
}

uint32_t SubscriberSlots::find(uint32_t list, uint64_t id) const {
    for (uint32_t slot = lists[list].first; slot != NONE; slot = (*this)[slot].next) {
        if ((*this)[slot].id == id) return slot;
    }
    return NONE;
}

void SubscriberSlots::clear() {
    std::vector<std::unique_ptr<Slot[]>> old;
    old.swap(chunks);
    slotCount = 0;
    freeSlots.clear();
    lists.clear();
    freeLists = NONE;
    // old dies here, with the tables already empty.
}

static_assert(sizeof(SubscriberSlots::Slot) == 64, "a subscriber record fills one cache line");
