/*
 * Explores the surroundings of a city over and over on its own thread, noting for each reached
 * cell the cheapest way found back to the start and reporting wanted tiles, items and creatures
 * near it. The thread runs one slice, then sleeps until a tick wakes it; the same tick hands the
 * queued finds to their callbacks. Three locks divide the shared state: waitMutex guards the
 * running flag, resultMutex the subscriptions and result queues, routeMutex the switch between the
 * two route maps. Path queries read the map of the last finished crawl, not the one being built.
 */
#include "cities/HexCityCrawler.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "cities/HexCity.h"
#include "cities/HexCityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/HexCreatureMovementHandler.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "random/HexRandom.h"
#include "terrain/HexDoorManager.h"
#include "terrain/HexLadderManager.h"
#include "terrain/HexRopeManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileListLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace {

// Door checks and walking checks get the same clearance and step height, so both judge a move for
// a walker of the same size.
constexpr int32_t CLEARANCE_HEIGHT = 2;
constexpr int32_t STEP_HEIGHT = 1;
constexpr uint64_t WALKING_MOVE_PROFILE = 0;
// Nesting beyond this many containers can only come from a corrupt save
// (a container inside itself); the crawl stops there rather than recurse
// without end on its own thread.
constexpr int32_t MAX_CONTAINER_DEPTH = 64;

HexCoord raised(const HexCoord& pos, int32_t levels) { return HexCoord(pos.q, pos.r, pos.z + levels); }

HexCoord neighbour(const HexCoord& pos, HexCoord2d::HexDirection direction, int32_t heightOffset = 0) {
    const HexCoord2d step = HexCoord2d::HexCoord2dFromDirection(direction);
    return HexCoord(pos.q + step.q, pos.r + step.r, pos.z + heightOffset);
}

} // namespace

HexCityCrawler::HexCityCrawler(HexWorld* world, HexCity* city)
    : world(world), city(city), crawlLimit(HexCityLibrary::DEFAULT_CRAWL_LIMIT),
      liveness(std::make_shared<Liveness>(Liveness{this})) {
    // Item type ids run from 1 without gaps.
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    // The set is filled before the crawl thread exists and only read afterwards, which is why the
    // crawl looks into it without a lock.
    for (uint64_t type = 1; items->getItemName(type) != "invalid"; ++type) {
        for (uint64_t abilityType : items->getItemAbilityTypes(type)) {
            if (HexAbilityLibrary::getInstance()->getAbilityKind(abilityType) == "STEP_TELEPORT") {
                teleporterTypes.insert(type);
            }
        }
    }
}

HexCityCrawler::~HexCityCrawler() {
    // The thread must have ended before anything else goes, since it works on this object's
    // members.
    stop();
    tickSubscription.reset();
    // Handles still held elsewhere find the crawler gone from here on.
    liveness->crawler = nullptr;
}

// ---- Lifecycle

void HexCityCrawler::initialize() {
    // A second call while the crawler runs does nothing.
    if (thread.joinable() || tickSubscription) {
        return;
    }
    const HexCityLibrary::CityDef& def = HexCityLibrary::getInstance()->getCityDef(city->getTypeId());
    usesRopes = def.usesRopes;
    crawlLimit = def.crawlLimit;
    // A city with neither roads nor floors (only a damaged save makes one)
    // has nowhere to start: it stays idle rather than stop the server start.
    if (city->getRoads().empty() && city->getFloors().empty()) {
        // Neither the thread nor the tick subscription exists yet, so the check at the top lets a
        // later call try again.
        return;
    }
    // The order matters: the frontier begins at the start position, and the thread expects a
    // filled frontier and a current route map. Once the thread runs, the frontier and the
    // inspected tiles belong to it alone.
    initializeStartPos();
    initializeFrontier();
    startThread();
    tickSubscription = EventHandler::subscribeToEvent(
        HexEvent::TICK_EVENT, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
}

void HexCityCrawler::initializeStartPos() {
    if (!city->getRoads().empty()) {
        // The first road's start wins over any floor. The random choice below is made only when
        // there are no roads, and initialize has already ruled out an empty floor set.
        startPos = city->getRoads().front().start;
    } else {
        startPos = HexRandom::randFromSet(city->getFloors());
    }
}

void HexCityCrawler::startThread() {
    // Assigning to a std::thread that is still joinable would end the whole program.
    if (thread.joinable()) {
        return;
    }
    {
        std::lock_guard lock(waitMutex);
        // Set before the thread is created, which would otherwise read false and return at once.
        running = true;
    }
    thread = std::thread([this] { crawlThread(); });
}

void HexCityCrawler::stop() {
    {
        std::lock_guard lock(waitMutex);
        // Changed under the lock that the crawl thread holds from its last check until it waits.
        // The thread therefore either sees false or is already waiting when the notification
        // comes, and cannot sleep through it.
        running = false;
    }
    wakeCondition.notify_all();
    if (thread.joinable()) {
        // Blocks until the slice in progress is done. A second call finds nothing to join.
        thread.join();
    }
}

// ---- The crawl

void HexCityCrawler::crawlThread() {
    thread_id = crawlerThreadId(city->getId());
    for (;;) {
        {
            std::lock_guard lock(waitMutex);
            if (!running) {
                return;
            }
        }
        // An empty frontier means the crawl has reached all it can. Starting the next one also
        // releases the finished map to the path queries.
        if (frontier.empty()) {
            initializeFrontier();
        }
        // Runs without waitMutex, so stop can clear the flag in the middle of a slice; the flag is
        // checked again afterwards.
        crawl(stepsPerSlice);
        std::unique_lock lock(waitMutex);
        if (!running) {
            return;
        }
        // One wake-up, spurious or not, starts the next slice.
        wakeCondition.wait(lock);
    }
}

// Begins a new crawl and swaps the two route maps. If map 0 was just finished, writeIndex becomes
// 1, queries read map 0, and map 1 is cleared and filled again. During the very first crawl
// queries find an empty map.
void HexCityCrawler::initializeFrontier() {
    frontier = {};
    frontier.push({startPos, 0});
    // Queries hold this lock for their whole walk through the finished map, so the map about to be
    // cleared has no reader left. The crawl later writes without the lock, because queries stay
    // away from the map being written.
    std::lock_guard lock(routeMutex);
    writeIndex = 1 - writeIndex;
    currentRoutes = &routes[writeIndex];
    currentRoutes->clear();
    (*currentRoutes)[startPos] = CrawlStepNode{0, startPos, HexSuperPathFinder::MOVE};
    // Forgetting the inspected tiles lets the new crawl report everything again, so subscribers
    // also learn of later changes.
    inspectedTiles.clear();
}

// Null means that the current crawl has not reached the cell.
HexCityCrawler::CrawlStepNode* HexCityCrawler::findCurrent(const HexCoord& pos) {
    auto found = currentRoutes->find(pos);
    return found == currentRoutes->end() ? nullptr : &found->second;
}

// Cells taken from the frontier have a node, as a cell is queued only together with its node; the
// 0 covers cells that were not reached.
int32_t HexCityCrawler::currentDistance(const HexCoord& pos) {
    const CrawlStepNode* node = findCurrent(pos);
    return node != nullptr ? node->distance : 0;
}

void HexCityCrawler::crawl(uint32_t stepCount) {
    // One snapshot for the whole slice: a rope change shows in the next one.
    std::shared_ptr<const RopeLinkSnapshot> ropes;
    if (usesRopes && world->getRopeManager() != nullptr) {
        ropes = world->getRopeManager()->getRopeLinks();
    }
    HexTerrain* terrain = world->getTerrain();
    for (uint32_t taken = 0; taken < stepCount && !frontier.empty(); ++taken) {
        // The distance queued with the cell is not used; the node's current one is looked up
        // instead. A cell queued twice after an improvement is therefore expanded with its best
        // distance both times.
        const HexCoord pos = frontier.top().first;
        frontier.pop();
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            // Doors and ladders are tried whether or not the walk in that direction succeeds. When
            // several ways lead to one cell, addCrawlStep keeps the cheapest.
            checkDoor(pos, direction, CLEARANCE_HEIGHT, STEP_HEIGHT);
            checkLadder(pos, direction);
            const MoveTarget target = HexCreatureMovementHandler::getMoveTargetTile(
                terrain, pos, direction, CLEARANCE_HEIGHT, STEP_HEIGHT, WALKING_MOVE_PROFILE);
            if (target.found) {
                // Tile definitions give walkable tiles a positive speed; a step
                // of speed 0 is not walked rather than divided by.
                if (target.speed > 0) {
                    // Slower tiles cost more: speed 100 adds 100 and speed 50 adds 200. The
                    // division drops the remainder, so speed 300 adds 33.
                    addCrawlStep(pos, target.pos, currentDistance(pos) + 10000 / target.speed,
                                 HexSuperPathFinder::MOVE);
                }
            } else {
                // A cell that cannot be entered is still looked at, with the two levels above it.
                // This is how walls and other solid tiles beside the route reach the subscribers.
                const int32_t distance = currentDistance(pos);
                const HexCoord blocked = neighbour(pos, direction);
                inspectTile(blocked, distance);
                inspectTile(raised(blocked, 1), distance);
                inspectTile(raised(blocked, 2), distance);
            }
        }
        if (ropes) {
            checkRope(pos, *ropes);
        }
    }
}

void HexCityCrawler::addCrawlStep(const HexCoord& from, const HexCoord& to, int32_t distance,
                                  HexSuperPathFinder::PathStepType stepType) {
    CrawlStepNode* node = findCurrent(to);
    if (node == nullptr) {
        // Checked only for cells new to this crawl, so routes do not lead over an item that would
        // carry the walker off. The start cell is entered without this check.
        if (holdsTeleporter(to)) {
            return;
        }
        // The limit holds for cells outside the city's floors. With a limit of 1000 and 1000 cells
        // known, a meadow cell is refused but a floor tile is still taken. Since new cells stop
        // coming, the frontier runs empty and the crawl ends.
        if (!city->getFloors().contains(to) && currentRoutes->size() >= crawlLimit) {
            return;
        }
        // Covers the cell and the two above it, the same three levels as for a blocked neighbour.
        inspectTile(to, distance);
        inspectTile(raised(to, 1), distance);
        inspectTile(raised(to, 2), distance);
        currentRoutes->emplace(to, CrawlStepNode{distance, from, stepType});
        frontier.push({to, distance});
    } else if (node->distance > distance) {
        *node = CrawlStepNode{distance, from, stepType};
        // Queued again so that its neighbours learn the shorter distance. Only a strictly shorter
        // way gets here; an equal one would keep cells going round the frontier without end.
        frontier.push({to, distance});
    }
}

void HexCityCrawler::checkDoor(const HexCoord& pos, HexCoord2d::HexDirection direction, int32_t clearanceHeight,
                               int32_t stepHeight) {
    const HexDoorManager::DoorTarget door =
        HexDoorManager::getMoveTargetDoor(pos, direction, clearanceHeight, stepHeight, world->getTerrain());
    if (door.found) {
        // The step type is stored with the cell being entered, so an OPEN_DOOR node marks the
        // door's own cell. The path methods rely on this.
        addCrawlStep(pos, door.pos, currentDistance(pos) + DOOR_STEP_COST, HexSuperPathFinder::OPEN_DOOR);
    }
}

void HexCityCrawler::checkLadder(const HexCoord& pos, HexCoord2d::HexDirection direction) {
    for (int32_t offset : {-1, 0, 1}) {
        // Looks for a ladder one level below, level with and one level above the cell; the first
        // one found ends the search in this direction.
        const HexLadderManager::LadderExtent ladder =
            HexLadderManager::getLadderBaseAndHeight(neighbour(pos, direction, offset), world->getTerrain());
        if (ladder.height > 0) {
            const int32_t distance = currentDistance(pos) + LADDER_STEP_COST;
            // Both ends are offered from the same cell at the same cost, so one of them may be
            // just a step away. With a base at level 5 and a height of 6, a walker on level 5
            // reaches the base without climbing and level 11 by climbing. The path methods tell
            // the two apart by the level difference.
            addCrawlStep(pos, ladder.base, distance, HexSuperPathFinder::USE_LADDER);
            addCrawlStep(pos, raised(ladder.base, ladder.height), distance, HexSuperPathFinder::USE_LADDER);
            return;
        }
    }
}

void HexCityCrawler::checkRope(const HexCoord& pos, const RopeLinkSnapshot& links) {
    auto found = links.find(pos);
    if (found == links.end()) {
        return;
    }
    for (const HexCoord& linked : found->second) {
        // The cost is the same for any rope, however long.
        addCrawlStep(pos, linked, currentDistance(pos) + ROPE_STEP_COST, HexSuperPathFinder::USE_ROPE);
    }
}

bool HexCityCrawler::holdsTeleporter(const HexCoord& pos) const {
    // Spares the copy of the tile's item list when no item type teleports.
    if (teleporterTypes.empty()) {
        return false;
    }
    for (uint64_t itemId : world->getTerrain()->getTile(pos).getItemsCopy()) {
        const auto type = static_cast<uint64_t>(world->getItemThreadSafe(itemId)->getProperty(HexItem::TYPE));
        if (teleporterTypes.contains(type)) {
            return true;
        }
    }
    return false;
}

// ---- Inspection

void HexCityCrawler::inspectTile(const HexCoord& coord, int32_t distance) {
    // A cell is inspected once per crawl, so its finds carry the distance known at that moment,
    // even if a shorter way turns up later.
    if (!inspectedTiles.insert(coord).second) {
        return;
    }
    const HexTile tile = world->getTerrain()->getTile(coord);
    // Held through the helpers below, which read the subscriptions and fill the queues without
    // locking themselves.
    std::lock_guard lock(resultMutex);
    if (tile.getProperty(HexTile::ITEM_TILE) != 0) {
        // The tile stands for items lying on the tile below it.
        inspectTileItems(world->getTerrain()->getTile(raised(coord, -1)), distance);
    }
    inspectTileType(tile, coord, distance);
    inspectTileCreatures(tile, distance);
    inspectTileItems(tile, distance);
}

void HexCityCrawler::inspectTileType(const HexTile& tile, const HexCoord& coord, int32_t distance) {
    const auto typeId = static_cast<uint64_t>(tile.getProperty(HexTile::TYPE_ID));
    auto wanted = tileSubscriptions.typeSubscriptions.find(typeId);
    if (wanted == tileSubscriptions.typeSubscriptions.end()) {
        return;
    }
    for (uint64_t subscriptionId : wanted->second) {
        // Each interested subscription gets its own entry, so one tile may be queued several
        // times.
        tileResults.push_back({coord, subscriptionId, typeId, distance});
    }
}

void HexCityCrawler::inspectTileCreatures(const HexTile& tile, int32_t distance) {
    // Unsubscribing removes emptied type entries, so this test is true as soon as nobody wants
    // creatures, and the tile's creature list is not copied.
    if (creatureSubscriptions.typeSubscriptions.empty()) {
        return;
    }
    for (uint64_t creatureId : tile.getCreaturesCopy()) {
        const auto typeId = static_cast<uint64_t>(world->getCreatureThreadSafe(creatureId)->getProperty(
            HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES));
        auto wanted = creatureSubscriptions.typeSubscriptions.find(typeId);
        if (wanted == creatureSubscriptions.typeSubscriptions.end()) {
            continue;
        }
        for (uint64_t subscriptionId : wanted->second) {
            creatureResults.push_back({subscriptionId, creatureId, distance});
        }
    }
}

void HexCityCrawler::inspectTileItems(const HexTile& tile, int32_t distance) {
    if (itemSubscriptions.typeSubscriptions.empty()) {
        return;
    }
    for (uint64_t itemId : tile.getItemsCopy()) {
        inspectItem(itemId, distance);
    }
}

void HexCityCrawler::inspectItem(uint64_t itemId, int32_t distance) { inspectItemAt(itemId, distance, 0); }

void HexCityCrawler::inspectItemAt(uint64_t itemId, int32_t distance, int32_t depth) {
    const HexItem* item = world->getItemThreadSafe(itemId);
    const auto typeId = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    const auto containerId = static_cast<uint64_t>(item->getProperty(HexItem::CONTAINER_ID));
    if (auto wanted = itemSubscriptions.typeSubscriptions.find(typeId);
        wanted != itemSubscriptions.typeSubscriptions.end()) {
        for (uint64_t subscriptionId : wanted->second) {
            itemResults.push_back({subscriptionId, itemId, distance});
        }
    }
    // The item itself has been reported by now, so one at depth 64 still counts and only its
    // contents are skipped. A container id of 0 means that the item holds nothing.
    if (containerId == 0 || depth >= MAX_CONTAINER_DEPTH || world->getContainerManager() == nullptr) {
        return;
    }
    const auto container = world->getContainerManager()->getContainerSnapshot(containerId);
    if (!container) {
        return;
    }
    for (uint64_t slotItem : container->slots) {
        if (slotItem != 0) {
            // Contents are reported at the distance of the tile on which the outermost container
            // lies.
            inspectItemAt(slotItem, distance, depth + 1);
        }
    }
}

// ---- Subscriptions

template <typename Callback>
std::unique_ptr<EventSubscription> HexCityCrawler::subscribe(SubscriptionKind<Callback>& kind,
                                                             const std::set<uint64_t>& types, uint64_t listId,
                                                             Callback callback,
                                                             void (HexCityCrawler::*unsubscribe)(uint64_t)) {
    // Refused here, because an empty callback would otherwise fail only later, during a tick.
    if (!callback) {
        throw std::invalid_argument("Error. A city crawler subscription needs a callback.");
    }
    // The handle may outlive the crawler, so it holds only a weak link to it. Once the crawler is
    // gone, giving up the handle does nothing.
    std::weak_ptr<Liveness> alive = liveness;
    auto handle = std::make_unique<EventSubscription>([alive, unsubscribe](uint64_t id) {
        if (auto token = alive.lock(); token && token->crawler != nullptr) {
            (token->crawler->*unsubscribe)(id);
        }
    });
    const uint64_t id = handle->getId();
    std::lock_guard lock(resultMutex);
    // Kept so that unsubscribing can find the same set of types again from the id alone.
    kind.lists[id] = listId;
    // Shared ownership lets drain keep the callback alive while it runs.
    kind.callbacks[id] = std::make_shared<Callback>(std::move(callback));
    for (uint64_t type : types) {
        kind.typeSubscriptions[type].insert(id);
    }
    return handle;
}

// The caller must hold resultMutex, and the types must be those of the list subscribed to. Results
// already queued for the id stay in the queue and are dropped by drain.
template <typename Callback>
void HexCityCrawler::unsubscribe(SubscriptionKind<Callback>& kind, const std::set<uint64_t>& types,
                                 uint64_t subscriptionId) {
    for (uint64_t type : types) {
        auto entry = kind.typeSubscriptions.find(type);
        if (entry != kind.typeSubscriptions.end()) {
            entry->second.erase(subscriptionId);
            // An empty entry must not stay behind, or the early exits of the inspection would no
            // longer work.
            if (entry->second.empty()) {
                kind.typeSubscriptions.erase(entry);
            }
        }
    }
    kind.callbacks.erase(subscriptionId);
    kind.lists.erase(subscriptionId);
}

std::unique_ptr<EventSubscription> HexCityCrawler::subscribeToTileList(uint64_t tileListId, TileCallback callback) {
    return subscribe(tileSubscriptions, HexTileListLibrary::getInstance()->getTileList(tileListId), tileListId,
                     std::move(callback), &HexCityCrawler::unsubscribeToTileList);
}

std::unique_ptr<EventSubscription> HexCityCrawler::subscribeToItemList(uint64_t itemListId, IdCallback callback) {
    return subscribe(itemSubscriptions, HexItemListLibrary::getInstance()->getItemList(itemListId), itemListId,
                     std::move(callback), &HexCityCrawler::unsubscribeToItemList);
}

std::unique_ptr<EventSubscription> HexCityCrawler::subscribeToCreatureList(uint64_t creatureListId,
                                                                           IdCallback callback) {
    return subscribe(creatureSubscriptions, HexCreatureListLibrary::getInstance()->getCreatureList(creatureListId),
                     creatureListId, std::move(callback), &HexCityCrawler::unsubscribeToCreatureList);
}

void HexCityCrawler::unsubscribeToTileList(uint64_t subscriptionId) {
    std::lock_guard lock(resultMutex);
    auto found = tileSubscriptions.lists.find(subscriptionId);
    // An id that is unknown or already unsubscribed is ignored.
    if (found != tileSubscriptions.lists.end()) {
        unsubscribe(tileSubscriptions, HexTileListLibrary::getInstance()->getTileList(found->second), subscriptionId);
    }
}

void HexCityCrawler::unsubscribeToItemList(uint64_t subscriptionId) {
    std::lock_guard lock(resultMutex);
    auto found = itemSubscriptions.lists.find(subscriptionId);
    if (found != itemSubscriptions.lists.end()) {
        unsubscribe(itemSubscriptions, HexItemListLibrary::getInstance()->getItemList(found->second), subscriptionId);
    }
}

void HexCityCrawler::unsubscribeToCreatureList(uint64_t subscriptionId) {
    std::lock_guard lock(resultMutex);
    auto found = creatureSubscriptions.lists.find(subscriptionId);
    if (found != creatureSubscriptions.lists.end()) {
        unsubscribe(creatureSubscriptions, HexCreatureListLibrary::getInstance()->getCreatureList(found->second),
                    subscriptionId);
    }
}

// ---- Delivery

void HexCityCrawler::processTickEvent(HexEvent*) {
    // Delivers what earlier slices found before the next one is woken. A tick that comes while a
    // slice is still running wakes nobody, so a slow crawl simply skips it.
    sendResults();
    wakeCondition.notify_one();
}

// Expects the lock to be held and returns with it held, but releases it around each callback. The
// callback can therefore subscribe or unsubscribe, which takes the same mutex, and the crawl
// thread can add results, which this loop then delivers too.
template <typename Result, typename Callback, typename Call>
void HexCityCrawler::drain(std::unique_lock<std::mutex>& lock, std::deque<Result>& queue,
                           SubscriptionKind<Callback>& kind, Call call) {
    while (!queue.empty()) {
        // Copied and removed while the lock is held, since the queue may change as soon as it is
        // released.
        const Result result = queue.front();
        queue.pop_front();
        auto found = kind.callbacks.find(result.subscriptionId);
        if (found == kind.callbacks.end()) {
            // The subscription ended after this result was queued.
            continue;
        }
        // Held by this call, so the callback may drop its own subscription.
        const std::shared_ptr<Callback> callback = found->second;
        lock.unlock();
        call(*callback, result);
        lock.lock();
    }
}

void HexCityCrawler::sendResults() {
    std::unique_lock lock(resultMutex);
    drain(lock, tileResults, tileSubscriptions, [](const TileCallback& callback, const TileResult& result) {
        callback(result.coord, result.tileTypeId, result.distance);
    });
    const auto callId = [](const IdCallback& callback, const IdResult& result) { callback(result.id, result.distance); };
    drain(lock, creatureResults, creatureSubscriptions, callId);
    drain(lock, itemResults, itemSubscriptions, callId);
}

// ---- Routes and paths

HexCoord HexCityCrawler::getPathStartPos(const HexCoord& target, const RouteMap* routeMap) {
    // The caller must hold routeMutex. A target that was not reached itself, such as a solid
    // block, is replaced by a reached neighbour, looked for on the same level first, then one
    // above, then one below.
    if (routeMap->contains(target)) {
        return target;
    }
    for (int32_t offset : {0, 1, -1}) {
        for (HexCoord2d::HexDirection direction : HexCoord2d::DIRECTIONS) {
            const HexCoord candidate = neighbour(target, direction, offset);
            if (routeMap->contains(candidate)) {
                return candidate;
            }
        }
    }
    // With no reached neighbour either, the caller's look-up of this cell fails and its route
    // stays empty.
    return target;
}

// Lists the cells from the target back to the crawl's start, each with the kind of step that
// entered it from the cell after it in the list. The route is empty if the target was not reached
// or no crawl has finished yet.
HexCityCrawler::CrawledRoute HexCityCrawler::getCrawledRoute(const HexCoord& target) {
    std::lock_guard lock(routeMutex);
    const RouteMap& finished = routes[1 - writeIndex];
    CrawledRoute route;
    HexCoord pos = getPathStartPos(target, &finished);
    // A finished crawl's map always leads back to its start; the bound only
    // guards against a map that does not.
    for (auto found = finished.find(pos); found != finished.end() && route.size() <= finished.size();
         found = finished.find(pos)) {
        route.emplace_back(pos, found->second.stepType);
        // The start is its own predecessor, which marks the end of the route.
        if (found->second.previous == pos) {
            break;
        }
        pos = found->second.previous;
    }
    return route;
}

// The route already runs the way the walker goes, from the given position to the start. It is
// reversed at the end because paths here are stored with the first step at the back.
HexSuperPathFinder::PathSteps HexCityCrawler::getPathToCity(const HexCoord& from) {
    const CrawledRoute route = getCrawledRoute(from);
    HexSuperPathFinder::PathSteps path;
    for (std::size_t i = 0; i < route.size(); ++i) {
        path.push_back({HexSuperPathFinder::MOVE, route[i].first});
        if (i + 1 == route.size()) {
            break;
        }
        const auto& [pos, type] = route[i];
        const auto& [nextPos, nextType] = route[i + 1];
        if (type == HexSuperPathFinder::USE_ROPE) {
            // The rope belongs to the link between the two cells, so its kind is read from this
            // cell, while the destination is the next one.
            path.push_back({HexSuperPathFinder::USE_ROPE, nextPos});
        } else if (type == HexSuperPathFinder::USE_LADDER && std::abs(pos.z - nextPos.z) > 1) {
            // Names the ladder's own end, where the walker stands now. With a level difference of
            // 0 or 1 the plain move is enough.
            path.push_back({HexSuperPathFinder::USE_LADDER, pos});
        } else if (nextType == HexSuperPathFinder::OPEN_DOOR) {
            // Going back, the door is the cell about to be entered, so the type of the next cell
            // decides and not that of this one.
            path.push_back({HexSuperPathFinder::OPEN_DOOR, nextPos});
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// The walker goes against the route's order, from the start to the target. The route therefore
// already has the first step at the back and needs no reversing.
HexSuperPathFinder::PathSteps HexCityCrawler::getPathFromCity(const HexCoord& to) {
    const CrawledRoute route = getCrawledRoute(to);
    HexSuperPathFinder::PathSteps path;
    for (std::size_t i = 0; i < route.size(); ++i) {
        path.push_back({HexSuperPathFinder::MOVE, route[i].first});
        if (i + 1 == route.size()) {
            break;
        }
        const auto& [pos, type] = route[i];
        if (type == HexSuperPathFinder::OPEN_DOOR || type == HexSuperPathFinder::USE_ROPE) {
            // In this direction the cell entered is the one that carries the step type, so door
            // and rope steps both name it.
            path.push_back({type, pos});
        } else if (type == HexSuperPathFinder::USE_LADDER && std::abs(route[i + 1].first.z - pos.z) > 1) {
            path.push_back({HexSuperPathFinder::USE_LADDER, pos});
        }
    }
    return path;
}

HexSuperPathFinder::PathSteps HexCityCrawler::getPathFromCity(const HexCoord& from, const HexCoord& to) {
    HexSuperPathFinder::PathSteps path = getPathFromCity(to);
    const HexSuperPathFinder::PathSteps back = getPathToCity(from);
    // The way to the start goes behind the way out because steps are taken from the back. For a
    // walk from A over the start S to B the list reads B, S, S, A, so S appears twice where the
    // two halves meet. A half whose end was not reached adds nothing.
    path.insert(path.end(), back.begin(), back.end());
    return path;
}
