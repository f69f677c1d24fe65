#include "terrain/HexColumn.h"

#include "TickHandler.h"
#include "terrain/HexTile.h"

#include <algorithm>
#include <bit>

static_assert(std::endian::native == std::endian::little,
              "TilesState is sent as raw bytes; its free mask must be little-endian");

std::array<std::mutex, 64> g_tile_mutexes;

const HexColumn::CreatureSet HexColumn::EMPTY_CREATURES;
const HexColumn::ItemList HexColumn::EMPTY_ITEMS;
const std::vector<uint64_t> HexColumn::empty_vector;

namespace {

// Type bytes and the free mask are written by the main thread and read by
// path-finding workers without locks; every access goes through atomic_ref
// so that both sides see whole values.
unsigned char loadByte(const unsigned char& b) {
    return std::atomic_ref<unsigned char>(const_cast<unsigned char&>(b)).load(std::memory_order_relaxed);
}

void storeByte(unsigned char& b, unsigned char v) {
    std::atomic_ref<unsigned char>(b).store(v, std::memory_order_relaxed);
}

std::atomic_ref<uint64_t> maskRef(const uint64_t& m) {
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(m));
}

bool inStorage(int h) { return h >= 0 && h < HexColumn::TILES_PER_COLUMN; }

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

// The column mutexes live apart from the sets they guard, so that the sets can
// be freed while a worker waits for the mutex. Neighbouring columns take
// neighbouring entries, each on a cache line of its own.
struct alignas(64) ColumnMutex {
    std::recursive_mutex mutex;
};
constexpr std::size_t COLUMN_MUTEXES = 256;
std::array<ColumnMutex, COLUMN_MUTEXES> g_column_mutexes;

} // namespace

HexColumn::HexColumn() = default;

HexColumn::HexColumn(uint32_t placeholderHeight, unsigned char type)
    : height(static_cast<uint16_t>(placeholderHeight)) {
    std::fill(std::begin(state.types), std::end(state.types), type);
}

HexColumn::~HexColumn() {
    delete column_sets.load(std::memory_order_acquire);
    ContentsArray* array = tile_contents.load(std::memory_order_acquire);
    if (!array) return;
    for (auto& entry : *array) delete entry.load(std::memory_order_relaxed);
    delete array;
}

HexColumn& HexColumn::getInvalidColumn() {
    static HexColumn column(0, 0);
    return column;
}

HexColumn& HexColumn::getInvalidTileColumn() {
    static HexColumn column(TILES_PER_COLUMN, HexTile::INVALID_TYPE_BYTE);
    return column;
}

HexTile HexColumn::operator[](int h) {
    if (h < 0 || h >= static_cast<int>(height)) return HexTile::getInvalidTile();
    return HexTile(this, h);
}

unsigned char HexColumn::getTileTypeByte(int h) const {
    if (!inStorage(h)) return HexTile::INVALID_TYPE_BYTE;
    return loadByte(state.types[h]);
}

void HexColumn::setTileType(int h, unsigned char id) {
    if (!inStorage(h)) return;
    storeByte(state.types[h], id);
    maskRef(state.freeMask).fetch_or(uint64_t{1} << h, std::memory_order_relaxed);
}

void HexColumn::setTileTypes(int first, int end, unsigned char id) {
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(TILES_PER_COLUMN));
    if (first >= end) return;
    for (int h = first; h < end; ++h) storeByte(state.types[h], id);
    const int count = end - first;
    const uint64_t bits = (count == 64 ? ~uint64_t{0} : ((uint64_t{1} << count) - 1)) << first;
    maskRef(state.freeMask).fetch_or(bits, std::memory_order_relaxed);
}

void HexColumn::setTileTypes(uint64_t heights, const unsigned char* ids) {
    // A whole column, as world generation writes it, without the bit walk.
    if (heights == ~uint64_t{0}) {
        for (int h = 0; h < TILES_PER_COLUMN; ++h) storeByte(state.types[h], ids[h]);
        maskRef(state.freeMask).fetch_or(heights, std::memory_order_relaxed);
        return;
    }
    for (uint64_t rest = heights; rest != 0; rest &= rest - 1) {
        const int h = std::countr_zero(rest);
        storeByte(state.types[h], ids[h]);
    }
    if (heights != 0) maskRef(state.freeMask).fetch_or(heights, std::memory_order_relaxed);
}

void HexColumn::getTileTypeBytes(unsigned char* out) const {
    for (int h = 0; h < TILES_PER_COLUMN; ++h) out[h] = loadByte(state.types[h]);
}

bool HexColumn::isTileFree(int h) const {
    if (!inStorage(h)) return false;
    return (maskRef(state.freeMask).load(std::memory_order_relaxed) >> h) & 1;
}

void HexColumn::setTileFree(int h, bool free) {
    if (!inStorage(h)) return;
    uint64_t bit = uint64_t{1} << h;
    if (free)
        maskRef(state.freeMask).fetch_or(bit, std::memory_order_relaxed);
    else
        maskRef(state.freeMask).fetch_and(~bit, std::memory_order_relaxed);
}

uint64_t HexColumn::getFreeMask() const {
    return maskRef(state.freeMask).load(std::memory_order_relaxed);
}

void HexColumn::setTilesState(const TilesState& s) {
    for (int h = 0; h < TILES_PER_COLUMN; ++h) storeByte(state.types[h], s.types[h]);
    maskRef(state.freeMask).store(s.freeMask, std::memory_order_relaxed);
}

HexColumn::TileState HexColumn::getTileState(int h) const {
    if (!inStorage(h)) return TileState{HexTile::INVALID_TYPE_BYTE, 0, NO_OVERLAY};
    TileState s;
    s.type = getTileTypeByte(h);
    s.free = isTileFree(h) ? 1 : 0;
    s.overlay = getTileOverlay(h);
    return s;
}

void HexColumn::setTileState(int h, const TileState& s) {
    if (!inStorage(h)) return;
    storeByte(state.types[h], s.type);
    setTileFree(h, s.free != 0);
    std::lock_guard lock(tileMutex(h));
    applyOverlay(h, s.overlay);
}

uint64_t HexColumn::getHeightsOfType(uint64_t id) const {
    if (id >= static_cast<uint64_t>(HexTile::NUM_TYPES)) return 0;
    uint64_t mask = 0;
    for (int h = 0; h < TILES_PER_COLUMN; ++h)
        if (loadByte(state.types[h]) == static_cast<unsigned char>(id)) mask |= uint64_t{1} << h;
    if (height < static_cast<uint32_t>(TILES_PER_COLUMN)) mask &= (uint64_t{1} << height) - 1;
    return mask;
}

// --- column-wide sets ---

std::recursive_mutex& HexColumn::columnMutex() const {
    const auto index = reinterpret_cast<std::uintptr_t>(this) / sizeof(HexColumn);
    return g_column_mutexes[index % COLUMN_MUTEXES].mutex;
}

HexColumn::ColumnSets& HexColumn::columnSets() {
    ColumnSets* sets = column_sets.load(std::memory_order_acquire);
    if (sets) return *sets;
    // Published under the column mutex: a reader holding it sees no sets or
    // whole ones.
    sets = new ColumnSets;
    column_sets.store(sets, std::memory_order_release);
    return *sets;
}

namespace {

void refreshRecentTick(std::vector<uint64_t>& recent, std::atomic<uint32_t>& recentTick, uint32_t now) {
    if (recentTick.load(std::memory_order_relaxed) != now) {
        recent.clear();
        recentTick.store(now, std::memory_order_release);
    }
}

} // namespace

const HexColumn::CreatureSet& HexColumn::getCreatures() const {
    const ColumnSets* sets = findColumnSets();
    return sets ? sets->creatures : EMPTY_CREATURES;
}

const HexColumn::ItemSet& HexColumn::getItems() const {
    static const ItemSet noItems;
    const ColumnSets* sets = findColumnSets();
    return sets ? sets->items : noItems;
}

void HexColumn::addCreature(uint64_t id) {
    uint32_t now = currentTick();
    std::lock_guard lock(columnMutex());
    ColumnSets& sets = columnSets();
    sets.creatures.insert(id);
    refreshRecentTick(sets.recent_creatures, sets.recent_tick, now);
    creature_activity.store(static_cast<int32_t>(sets.creatures.size() + sets.recent_creatures.size()),
                            std::memory_order_relaxed);
}

void HexColumn::removeCreature(uint64_t id) {
    ColumnSets* sets = findColumnSets();
    if (!sets) return; // never held a creature
    uint32_t now = currentTick();
    std::lock_guard lock(columnMutex());
    if (sets->creatures.erase(id) == 0) return;
    refreshRecentTick(sets->recent_creatures, sets->recent_tick, now);
    sets->recent_creatures.push_back(id);
    creature_activity.store(static_cast<int32_t>(sets->creatures.size() + sets->recent_creatures.size()),
                            std::memory_order_relaxed);
}

void HexColumn::clearCreatures() {
    if (ColumnSets* sets = findColumnSets()) {
        std::lock_guard lock(columnMutex());
        sets->creatures.clear();
        sets->recent_creatures.clear();
    }
    creature_activity.store(0, std::memory_order_relaxed);
}

const std::vector<uint64_t>& HexColumn::getRecentCreatures() {
    ColumnSets* sets = findColumnSets();
    if (!sets) return empty_vector; // no creature ever left it
    uint32_t now = currentTick();
    if (sets->recent_tick.load(std::memory_order_acquire) == now) return sets->recent_creatures;
    std::unique_lock lock(columnMutex(), std::try_to_lock);
    if (!lock.owns_lock()) return empty_vector;
    sets->recent_creatures.clear();
    sets->recent_tick.store(now, std::memory_order_release);
    creature_activity.store(static_cast<int32_t>(sets->creatures.size()), std::memory_order_relaxed);
    return sets->recent_creatures;
}

void HexColumn::addItem(uint64_t id) {
    std::lock_guard lock(columnMutex());
    ColumnSets& sets = columnSets();
    sets.items.insert(id);
    item_count.store(static_cast<int32_t>(sets.items.size()), std::memory_order_relaxed);
}

void HexColumn::removeItem(uint64_t id) {
    ColumnSets* sets = findColumnSets();
    if (!sets) return; // never held an item
    std::lock_guard lock(columnMutex());
    sets->items.erase(id);
    item_count.store(static_cast<int32_t>(sets->items.size()), std::memory_order_relaxed);
}

void HexColumn::clearItems() {
    if (ColumnSets* sets = findColumnSets()) {
        std::lock_guard lock(columnMutex());
        sets->items.clear();
    }
    item_count.store(0, std::memory_order_relaxed);
}

std::unique_lock<std::recursive_mutex> HexColumn::lockColumn() const {
    // A column without sets reads as empty under the lock as well: only the
    // main thread makes them, holding this mutex.
    return std::unique_lock<std::recursive_mutex>(columnMutex());
}

HexColumn::ColumnSetsRelease HexColumn::releaseColumnSetsIfEmpty() {
    ColumnSets* sets = findColumnSets();
    if (!sets) return ColumnSetsRelease::GONE;
    {
        std::lock_guard lock(columnMutex());
        if (!sets->creatures.empty()) return ColumnSetsRelease::IN_USE;
        // Who left during this tick is read by this tick's proximity checks.
        if (!sets->recent_creatures.empty() && sets->recent_tick.load(std::memory_order_relaxed) == currentTick()) {
            return ColumnSetsRelease::RECENT;
        }
        if (!sets->items.empty()) {
            // Items keep the sets for as long as they lie here, and items
            // pile up over a game. Who left on an earlier tick is read by no
            // one any more, so that list gives its block back: kept, it held
            // a few dozen bytes in every such column creatures had crossed.
            if (sets->recent_creatures.capacity() != 0) {
                std::vector<uint64_t>().swap(sets->recent_creatures);
                creature_activity.store(0, std::memory_order_relaxed);
            }
            return ColumnSetsRelease::IN_USE;
        }
        column_sets.store(nullptr, std::memory_order_release);
        // What is left of the activity are creatures that left on an
        // earlier tick, which no reader is given any more.
        creature_activity.store(0, std::memory_order_relaxed);
        item_count.store(0, std::memory_order_relaxed);
    }
    delete sets;
    return ColumnSetsRelease::GONE;
}

// --- per-height contents ---

std::mutex& HexColumn::tileMutex(int h) const {
    auto address = reinterpret_cast<std::uintptr_t>(this);
    return g_tile_mutexes[((address >> 4) + static_cast<std::uintptr_t>(h)) & 63];
}

HexColumn::TileContents* HexColumn::findTileContents(int h) const {
    if (!inStorage(h)) return nullptr;
    ContentsArray* array = tile_contents.load(std::memory_order_acquire);
    if (!array) return nullptr;
    return (*array)[h].load(std::memory_order_acquire);
}

HexColumn::TileContents* HexColumn::getOrCreateTileContents(int h) {
    if (!inStorage(h)) return nullptr;
    ContentsArray* array = tile_contents.load(std::memory_order_acquire);
    if (!array) {
        auto* fresh = new ContentsArray;
        for (auto& entry : *fresh) entry.store(nullptr, std::memory_order_relaxed);
        // Different heights are guarded by different tile mutexes, so two
        // of them may race to create the array: the first one wins.
        if (tile_contents.compare_exchange_strong(array, fresh, std::memory_order_acq_rel)) {
            array = fresh;
        } else {
            delete fresh;
        }
    }
    TileContents* contents = (*array)[h].load(std::memory_order_acquire);
    if (!contents) {
        contents = new TileContents;
        (*array)[h].store(contents, std::memory_order_release);
    }
    return contents;
}

void HexColumn::addTileCreature(int h, uint64_t id) {
    if (!inStorage(h)) return;
    std::lock_guard lock(tileMutex(h));
    getOrCreateTileContents(h)->creatures.insert(id);
}

void HexColumn::removeTileCreature(int h, uint64_t id) {
    if (!inStorage(h)) return;
    std::lock_guard lock(tileMutex(h));
    if (TileContents* c = findTileContents(h)) c->creatures.erase(id);
}

void HexColumn::clearTileCreatures(int h) {
    if (!inStorage(h)) return;
    std::lock_guard lock(tileMutex(h));
    if (TileContents* c = findTileContents(h)) c->creatures.clear();
}

const HexColumn::CreatureSet& HexColumn::getTileCreatures(int h) const {
    TileContents* c = findTileContents(h);
    return c ? c->creatures : EMPTY_CREATURES;
}

HexColumn::CreatureSet HexColumn::getTileCreaturesCopy(int h) const {
    if (!inStorage(h)) return {};
    std::lock_guard lock(tileMutex(h));
    TileContents* c = findTileContents(h);
    return c ? c->creatures : CreatureSet{};
}

bool HexColumn::addTileItem(int h, uint64_t id, int index) {
    if (!inStorage(h)) return false;
    std::lock_guard lock(tileMutex(h));
    ItemList& list = getOrCreateTileContents(h)->items;
    if (std::find(list.begin(), list.end(), id) != list.end()) return false;
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        list.push_back(id);
    else
        list.insert(list.begin() + index, id);
    return true;
}

bool HexColumn::removeTileItem(int h, uint64_t id) {
    if (!inStorage(h)) return false;
    std::lock_guard lock(tileMutex(h));
    TileContents* c = findTileContents(h);
    if (!c) return false;
    auto it = std::find(c->items.begin(), c->items.end(), id);
    if (it == c->items.end()) return false;
    c->items.erase(it);
    return true;
}

void HexColumn::clearTileItems(int h) {
    if (!inStorage(h)) return;
    std::lock_guard lock(tileMutex(h));
    if (TileContents* c = findTileContents(h)) c->items.clear();
}

void HexColumn::setTileItems(int h, const ItemList& list) {
    if (!inStorage(h)) return;
    std::lock_guard lock(tileMutex(h));
    TileContents* c = findTileContents(h);
    if (!c && list.empty()) return;
    if (!c) c = getOrCreateTileContents(h);
    c->items = list;
}

const HexColumn::ItemList& HexColumn::getTileItems(int h) const {
    TileContents* c = findTileContents(h);
    return c ? c->items : EMPTY_ITEMS;
}

HexColumn::ItemList HexColumn::getTileItemsCopy(int h) const {
    if (!inStorage(h)) return {};
    std::lock_guard lock(tileMutex(h));
    TileContents* c = findTileContents(h);
    return c ? c->items : ItemList{};
}

int HexColumn::getTileNumItems(int h) const {
    TileContents* c = findTileContents(h);
    return c ? static_cast<int>(c->items.size()) : 0;
}

bool HexColumn::applyOverlay(int h, unsigned char overlay) {
    TileContents* c = findTileContents(h);
    if (!c) {
        if (overlay == NO_OVERLAY) return false;
        c = getOrCreateTileContents(h);
    }
    unsigned char old = c->overlay.load(std::memory_order_relaxed);
    if (old == overlay) return false;
    c->overlay.store(overlay, std::memory_order_relaxed);
    if (old == NO_OVERLAY) {
        // Marked before the count is raised: a reader that sees the raised
        // count (getTileOverlay) reads records that are no longer released.
        overlay_seen.store(1, std::memory_order_release);
        overlay_count.fetch_add(1, std::memory_order_release);
    } else if (overlay == NO_OVERLAY) {
        overlay_count.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}

bool HexColumn::setTileOverlay(int h, unsigned char overlay) {
    if (!inStorage(h)) return false;
    std::lock_guard lock(tileMutex(h));
    return applyOverlay(h, overlay);
}

unsigned char HexColumn::getTileOverlay(int h) const {
    // Without a lock: records are released only in columns whose count was
    // never raised (overlay_seen), so a raised count means they all stay.
    if (overlay_count.load(std::memory_order_acquire) <= 0) return NO_OVERLAY;
    TileContents* c = findTileContents(h);
    return c ? c->overlay.load(std::memory_order_relaxed) : NO_OVERLAY;
}

// --- giving back empty records ---

bool HexColumn::releaseTileContentsIfEmpty(int h) {
    if (!inStorage(h) || overlay_seen.load(std::memory_order_acquire) != 0) return false;
    ContentsArray* array = tile_contents.load(std::memory_order_acquire);
    if (!array) return false;
    TileContents* contents = nullptr;
    {
        // Every other thread reads a record only while it holds this mutex.
        std::lock_guard lock(tileMutex(h));
        contents = (*array)[h].load(std::memory_order_acquire);
        if (!contents || !contents->creatures.empty() || !contents->items.empty() ||
            contents->overlay.load(std::memory_order_relaxed) != NO_OVERLAY) {
            return false;
        }
        (*array)[h].store(nullptr, std::memory_order_release);
    }
    delete contents;
    // Only the main thread adds records, so the others stay as they are read.
    for (const auto& entry : *array) {
        if (entry.load(std::memory_order_relaxed) != nullptr) return false;
    }
    return true;
}

std::size_t HexColumn::releaseEmptyContentsArrays(const std::vector<HexColumn*>& columns) {
    if (columns.empty()) return 0;
    // A reader finds the table while it holds the mutex of one height; the
    // heights of a column spread over all 64 mutexes. Nobody holding one of
    // them waits for another, so taking them in order cannot deadlock.
    for (std::mutex& m : g_tile_mutexes) m.lock();
    std::size_t freed = 0;
    for (HexColumn* column : columns) {
        if (column->overlay_seen.load(std::memory_order_acquire) != 0) continue;
        ContentsArray* array = column->tile_contents.load(std::memory_order_acquire);
        if (!array) continue; // already freed through an earlier entry
        bool empty = true;
        for (const auto& entry : *array) {
            if (entry.load(std::memory_order_relaxed) != nullptr) {
                empty = false;
                break;
            }
        }
        if (!empty) continue;
        column->tile_contents.store(nullptr, std::memory_order_release);
        delete array;
        ++freed;
    }
    for (auto it = g_tile_mutexes.rbegin(); it != g_tile_mutexes.rend(); ++it) it->unlock();
    return freed;
}
