#include "terrain/HexRopeManager.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/JumpAbility.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "creatures/HexMoveProfileLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemReachabilityCalculator.h"
#include "terrain/HexColumn.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The body the rope search assumes: two levels of headroom, a reach of six
// levels, no move profile. A link needs at least two levels of rise; one
// level is an ordinary step.
constexpr int ROPE_CLEARANCE = 2;
constexpr int ROPE_REACH = 6;
constexpr int MIN_ROPE_RISE = 2;
// How far above and below a changed cell an anchor's links may depend on it.
constexpr int UPDATE_WINDOW = 9;

MoveTarget ropeSearch(HexTerrain* terrain, const HexCoord& from, HexCoord2d::HexDirection direction) {
    return HexCreatureMovementHandler::getMoveTargetTileReversed(terrain, from, direction, ROPE_CLEARANCE, ROPE_REACH,
                                                                 0);
}

// The search takes the first landing it accepts, and every landing is a
// walkable cell; a neighbouring column without one between two and six
// levels up can give no link, and most columns have none there.
bool mayRise(HexTerrain* terrain, const HexCoord& from, HexCoord2d::HexDirection direction) {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    for (int rise = MIN_ROPE_RISE; rise <= ROPE_REACH; ++rise) {
        if (terrain->isTileWalkable(HexCoord(from.q + step.q, from.r + step.r, from.z + rise))) {
            return true;
        }
    }
    return false;
}

// A rope is climbed by a creature standing on its anchor: the anchor must be a
// cell such a creature can stand on, with the rope's headroom above it, like
// the ledge at its other end. Buried cells of an anchor type (the rock under
// every cliff of the surface) would otherwise each link up to the ledges
// above the cliff's foot, although no creature ever stands there.
bool standsOn(HexTerrain* terrain, const HexCoord& cell) {
    const HexMoveProfileLibrary::MoveProfile& profile = HexMoveProfileLibrary::getInstance()->getMoveProfile(0);
    return HexCreatureMovementHandler::isTileWalkableForHeight(terrain, cell, ROPE_CLEARANCE, profile).first;
}

bool isJump(const HexAbility* ability) { return dynamic_cast<const JumpAbility*>(ability) != nullptr; }

} // namespace

HexRopeManager::HexRopeManager(HexWorld* world) : world(world), links(std::make_shared<const RopeLinkSnapshot>()) {
    const HexTileLibrary* tiles = HexTileLibrary::getInstance();
    for (uint64_t id = 0; id < static_cast<uint64_t>(HexTile::NUM_TYPES); ++id) {
        if (tiles->isTileRopeAnchor(id)) {
            anchorTileTypes.push_back(id);
            anchorBytes[static_cast<std::size_t>(id)] = true;
        }
    }
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint32_t>(
        HexEvent::TILE_UPDATE_EVENT, HexEvent::TILE_UPDATE_TYPE, static_cast<uint32_t>(HexTile::TYPE_CHANGED),
        [this](HexEvent* event) { processTileTypeUpdateEvent(event); }, subscriptionLabel()));
}

HexRopeManager::~HexRopeManager() = default;

void HexRopeManager::initialize() {
    anchorLinks.clear();
    HexTerrain* terrain = world->getTerrain();
    const HexCoord2d size = terrain->getSize();
    for (int32_t q = 0; q < size.q; ++q) {
        for (int32_t r = 0; r < size.r; ++r) {
            const uint64_t heights = getAnchorHeights(HexCoord2d(q, r));
            for (int32_t h = 0; h < HexTerrain::TERRAIN_HEIGHT; ++h) {
                if ((heights >> h) & 1u) {
                    updateAnchor(HexCoord(q, r, h));
                }
            }
        }
    }
    initialized = true;
    publishRopeLinks();
}

std::shared_ptr<const RopeLinkSnapshot> HexRopeManager::getRopeLinks() const {
    std::lock_guard<std::mutex> lock(mutex);
    return links;
}

void HexRopeManager::publishRopeLinks() {
    RopeLinks snapshot;
    for (const auto& [anchor, anchorLinkList] : anchorLinks) {
        for (const RopeLink& link : anchorLinkList) {
            snapshot[link.from].push_back(link.to);
        }
    }
    setSnapshot(std::make_shared<const RopeLinkSnapshot>(snapshot));
    publishedFromAnchors = true;
    changedCells.clear();
}

void HexRopeManager::publishRopeLinks(const RopeLinks& newLinks) {
    setSnapshot(std::make_shared<const RopeLinkSnapshot>(newLinks));
    publishedFromAnchors = false;
    changedCells.clear();
}

void HexRopeManager::setSnapshot(std::shared_ptr<const RopeLinkSnapshot> snapshot) {
    std::shared_ptr<const RopeLinkSnapshot> previous;
    {
        std::lock_guard<std::mutex> lock(mutex);
        previous = std::exchange(links, std::move(snapshot));
    }
    // The old snapshot, when this was its last holder, is freed outside the lock.
}

void HexRopeManager::noteChanged(const std::vector<RopeLink>& changed) {
    for (const RopeLink& link : changed) {
        changedCells.push_back(link.from);
    }
}

void HexRopeManager::publishChangedCells() {
    if (!publishedFromAnchors) {
        publishRopeLinks();
        return;
    }
    std::sort(changedCells.begin(), changedCells.end());
    changedCells.erase(std::unique(changedCells.begin(), changedCells.end()), changedCells.end());
    std::vector<RopeLinkSnapshot::Change> changes;
    changes.reserve(changedCells.size());
    for (const HexCoord& from : changedCells) {
        changes.emplace_back(from, collectLinksFrom(from));
    }
    changedCells.clear();
    // Only the main thread replaces the pointer, so it reads it without the lock.
    setSnapshot(std::make_shared<const RopeLinkSnapshot>(*links, changes));
}

std::vector<HexCoord> HexRopeManager::collectLinksFrom(const HexCoord& from) const {
    // A link starts at its anchor (the way up) or at a ledge one column away
    // and two to six levels above its anchor (the way down): its anchors lie
    // in the cell's column and the six around it, at most ROPE_REACH below.
    using Stored = std::pair<const HexCoord, std::vector<RopeLink>>;
    std::vector<const Stored*> anchors;
    const HexCoord2d centre(from);
    auto collectColumn = [&](const HexCoord2d& column) {
        auto it = anchorLinks.lower_bound(HexCoord(column.q, column.r, from.z - ROPE_REACH));
        const auto stop = anchorLinks.upper_bound(HexCoord(column.q, column.r, from.z));
        for (; it != stop; ++it) {
            anchors.push_back(&*it);
        }
    };
    collectColumn(centre);
    for (const HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        collectColumn(centre + HexCoord2d::HexCoord2dFromDirection(direction));
    }
    std::sort(anchors.begin(), anchors.end(), [](const Stored* a, const Stored* b) { return a->first < b->first; });
    std::vector<HexCoord> reached;
    for (const Stored* anchor : anchors) {
        for (const RopeLink& link : anchor->second) {
            if (link.from == from) {
                reached.push_back(link.to);
            }
        }
    }
    return reached;
}

std::vector<HexRopeManager::RopeLink> HexRopeManager::findAnchorLinks(const HexCoord& anchor) const {
    std::vector<RopeLink> found;
    HexTerrain* terrain = world->getTerrain();
    if (!standsOn(terrain, anchor)) {
        return found;
    }
    for (const HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        if (!mayRise(terrain, anchor, direction)) {
            continue;
        }
        const MoveTarget up = ropeSearch(terrain, anchor, direction);
        if (!up.found || up.pos.z - anchor.z < MIN_ROPE_RISE) {
            continue;
        }
        found.push_back({anchor, up.pos});
        // The way down exists only where a jump from the ledge lands on the anchor itself.
        const HexCoord2d back = HexCoord2d(anchor) - HexCoord2d(up.pos);
        const MoveTarget down = ropeSearch(terrain, up.pos, HexCoord2d::directionFromHexCoord2d(back));
        if (down.found && down.pos == anchor) {
            found.push_back({up.pos, anchor});
        }
    }
    return found;
}

bool HexRopeManager::updateAnchor(const HexCoord& anchor) {
    std::vector<RopeLink> found = findAnchorLinks(anchor);
    auto stored = anchorLinks.find(anchor);
    if (stored == anchorLinks.end()) {
        if (found.empty()) {
            return false;
        }
        noteChanged(found);
        anchorLinks.emplace(anchor, std::move(found));
        return true;
    }
    if (found.empty()) {
        noteChanged(stored->second);
        anchorLinks.erase(stored);
        return true;
    }
    if (stored->second == found) {
        return false;
    }
    noteChanged(stored->second);
    noteChanged(found);
    stored->second = std::move(found);
    return true;
}

void HexRopeManager::processTileTypeUpdateEvent(HexEvent* event) {
    if (!initialized) {
        return;
    }
    const HexCoord pos = event->getValue<HexCoord>(HexEvent::POS);
    bool changed = false;
    if (const auto stored = anchorLinks.find(pos); stored != anchorLinks.end()) {
        noteChanged(stored->second);
        anchorLinks.erase(stored);
        changed = true;
    }

    uint64_t window = 0;
    for (int64_t h = static_cast<int64_t>(pos.z) - UPDATE_WINDOW; h <= static_cast<int64_t>(pos.z) + UPDATE_WINDOW;
         ++h) {
        if (h >= 0 && h < HexTerrain::TERRAIN_HEIGHT) {
            window |= uint64_t{1} << h;
        }
    }
    if (window == 0) {
        if (changed) {
            publishChangedCells();
        }
        return;
    }

    HexTerrain* terrain = world->getTerrain();
    const HexCoord2d centre(pos);
    std::vector<HexCoord2d> columns{centre};
    for (const HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
        columns.push_back(centre + HexCoord2d::HexCoord2dFromDirection(direction));
    }
    for (const HexCoord2d& column : columns) {
        if (!terrain->checkInBounds(column)) {
            continue;
        }
        const uint64_t heights = getAnchorHeights(column) & window;
        for (int32_t h = 0; h < HexTerrain::TERRAIN_HEIGHT; ++h) {
            if ((heights >> h) & 1u) {
                changed = updateAnchor(HexCoord(column.q, column.r, h)) || changed;
            }
        }
    }
    if (changed) {
        publishChangedCells();
    }
}

uint64_t HexRopeManager::getAnchorHeights(const HexCoord2d& column) const {
    // One read of the column's bytes for every anchor type: the start-up
    // asks this of every column of the world.
    const HexColumn& cells = world->getTerrain()->getColumn(column);
    unsigned char bytes[HexColumn::TILES_PER_COLUMN];
    cells.getTileTypeBytes(bytes);
    const int height = std::min(static_cast<int>(cells.getHeight()), HexColumn::TILES_PER_COLUMN);
    uint64_t heights = 0;
    for (int h = 0; h < height; ++h) {
        if (anchorBytes[bytes[h]]) {
            heights |= uint64_t{1} << h;
        }
    }
    return heights;
}

uint64_t HexRopeManager::findRopeAbility(HexWorld* world, uint64_t creatureId) {
    const HexCreature* creature = world->getCreature(creatureId);
    for (const uint64_t abilityId : creature->getAbilities()) {
        if (isJump(world->getAbility(abilityId))) {
            return abilityId;
        }
    }
    const auto inventory = static_cast<uint64_t>(
        static_cast<int64_t>(creature->getProperty(HexCreature::INVENTORY_ID, HexCreature::EFFECTIVE_PROPERTIES)));
    if (inventory == 0) {
        return 0;
    }
    uint64_t found = 0;
    HexItemReachabilityCalculator::iterateContainer(world, inventory, [&](HexItem* item) {
        for (const uint64_t abilityId : item->getAbilities()) {
            const HexAbility* ability = world->getAbility(abilityId);
            if (ability->isUsableFromInventory() && isJump(ability)) {
                found = abilityId;
                return true;
            }
        }
        return false;
    });
    return found;
}
