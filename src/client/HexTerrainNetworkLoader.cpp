#include "client/HexTerrainNetworkLoader.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"

#include <cstdlib>

HexTerrainNetworkLoader::HexTerrainNetworkLoader(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_CONTROL_EVENT, [this](HexEvent* event) { processCreatureControlEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::COLUMN_INFO_EVENT, [this](HexEvent* event) { processColumnInfoEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::TERRAIN_SIZE_EVENT, [this](HexEvent*) { processTerrainSizeEvent(); }, subscriptionLabel()));
    gridBuilds = world->getTerrain()->getGridBuilds();
}

HexTerrainNetworkLoader::~HexTerrainNetworkLoader() = default;

std::set<HexCoord2d> HexTerrainNetworkLoader::getPending() const {
    std::set<HexCoord2d> columns;
    for (const auto& [column, asked] : pending) {
        columns.insert(column);
    }
    return columns;
}

const std::vector<HexCoord2d>& HexTerrainNetworkLoader::loadArea() {
    static const std::vector<HexCoord2d> area = HexCoord2d::generateAreaCoords(LOAD_RADIUS, HexCoord2d(0, 0));
    return area;
}

void HexTerrainNetworkLoader::queueArea(const HexCoord& centre) {
    HexTerrain* terrain = world->getTerrain();
    for (const HexCoord2d& offset : loadArea()) {
        const HexCoord pos(centre.q + offset.q, centre.r + offset.r, centre.z);
        if (terrain->checkInBounds(pos)) {
            queueColumn(HexCoord2d(pos.q, pos.r));
        }
    }
}

void HexTerrainNetworkLoader::queueColumn(const HexCoord2d& column) {
    if (held.count(column) == 0 && pending.count(column) == 0) {
        requestQueue.push_back(column);
    }
}

void HexTerrainNetworkLoader::forgetFarColumns(const HexCoord& centre) {
    const HexCoord2d middle(centre.q, centre.r);
    std::erase_if(held, [&](const HexCoord2d& column) { return column.getDistance(middle) > HOLD_RADIUS; });
}

void HexTerrainNetworkLoader::scheduleRequestStep() {
    // Steady ticks: a paused world (its game tick stands) still fills the
    // copy its player looks at.
    nextRequestTick = TickHandler::getInstance()->getSteadyTick() + STEP_TICKS;
    requestTickSubscription = EventHandler::subscribeToSteadyTickEvent(
        nextRequestTick, [this](HexEvent*) { processTickEvent(); }, subscriptionLabel());
}

void HexTerrainNetworkLoader::processCreatureControlEvent(HexEvent* event) {
    DiagnosticLine("HexTerrainNetworkLoader", "processCreatureControlEvent", __LINE__);
    (void)event->getValue<uint64_t>(HexEvent::CONNECTION_ID); // required, not used here
    controlledCreatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const HexCoord pos = world->getCreature(controlledCreatureId)->getPos();
    centre = pos;
    // Another creature, or the same one taken again: its surroundings are asked anew.
    held.clear();
    positionSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, controlledCreatureId,
        [this](HexEvent* update) { processCreatureUpdatePosEvent(update); }, subscriptionLabel());
    queueArea(pos);
    scheduleRequestStep();
}

void HexTerrainNetworkLoader::processCreatureUpdatePosEvent(HexEvent* event) {
    const auto now = event->getValue<HexCoord>(HexEvent::POS);
    (void)event->getValue<HexCoord>(HexEvent::OLD_POS); // required, though the move is taken from centre
    // From where this loader last had the creature: a move it never saw
    // (news lost on the way) brought columns near as well.
    const HexCoord old = centre;
    centre = now;
    const HexCoord2d from(old.q, old.r);
    const HexCoord2d to(now.q, now.r);
    const HexCoord2d::HexDirection direction = HexCoord2d::directionFromHexCoord2d(to - from);
    const int32_t steps = now.getDistance2d(old) + std::abs(now.z - old.z);
    forgetFarColumns(now);
    if (steps > LOAD_RADIUS - 1) {
        queueArea(now);
    } else {
        // One column at a time towards the new column, so that each step
        // uncovers exactly one side of the ring however the move runs (a
        // position set from a record or a blink moves several columns off
        // the six directions); a change of height steps on in the move's
        // direction once the column is reached.
        HexTerrain* terrain = world->getTerrain();
        HexCoord2d at = from;
        for (int32_t i = 1; i <= steps; ++i) {
            const HexCoord2d::HexDirection towards =
                at == to ? direction : HexCoord2d::directionFromHexCoord2d(to - at);
            at = at + HexCoord2d::HexCoord2dFromDirection(towards);
            for (const HexCoord2d& column : HexCoord2d::generateEdgeCoords(LOAD_RADIUS, towards, at)) {
                if (terrain->checkInBounds(column)) {
                    queueColumn(column);
                }
            }
        }
    }
    if (nextRequestTick == 0 || nextRequestTick < TickHandler::getInstance()->getSteadyTick()) {
        scheduleRequestStep();
    }
}

void HexTerrainNetworkLoader::processTickEvent() {
    for (int sent = 0; sent < REQUESTS_PER_STEP; ++sent) {
        if (requestQueue.empty()) {
            nextRequestTick = 0;
            scheduleConfirmation();
            return;
        }
        const HexCoord2d column = requestQueue.front();
        requestQueue.pop_front();
        if (held.count(column) != 0) {
            // Answered while it waited here to be asked again.
            --sent;
            continue;
        }
        EventHandler::addEvent(HexEvent::makeColumnInfoRequestEvent(column));
        pending[column] = TickHandler::getInstance()->getSteadyTick();
    }
    scheduleConfirmation();
    scheduleRequestStep();
}

void HexTerrainNetworkLoader::scheduleConfirmation() {
    if (confirmationTickSubscription || pending.empty()) {
        return;
    }
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    uint32_t due = now + CONFIRMATION_TICKS;
    for (const auto& [column, asked] : pending) {
        // Steady ticks wrap: compared by difference, never by size.
        if (static_cast<int32_t>(asked + CONFIRMATION_TICKS - due) < 0) {
            due = asked + CONFIRMATION_TICKS;
        }
    }
    if (static_cast<int32_t>(due - now) <= 0) {
        due = now + 1;
    }
    confirmationTickSubscription = EventHandler::subscribeToSteadyTickEvent(
        due, [this](HexEvent*) { processConfirmationTickEvent(); }, subscriptionLabel());
}

void HexTerrainNetworkLoader::processColumnInfoEvent(HexEvent* event) {
    const auto column = event->getValue<HexCoord2d>(HexEvent::POS2D);
    pending.erase(column);
    held.insert(column);
}

void HexTerrainNetworkLoader::processTerrainSizeEvent() {
    const uint32_t builds = world->getTerrain()->getGridBuilds();
    if (builds == gridBuilds) {
        return; // the size the copy had: every column it held is still there
    }
    gridBuilds = builds;
    // The grid was built anew: every column held or asked for is gone, and
    // the queue may name columns off the new grid. What was held is asked
    // for again now, not after a resync's wait: nothing else would.
    held.clear();
    pending.clear();
    requestQueue.clear();
    if (controlledCreatureId == 0) {
        return; // taking control asks for the whole area
    }
    DiagnosticLine("HexTerrainNetworkLoader", "processTerrainSizeEvent", __LINE__)
        << "The terrain was built anew: asking again for the area around the player.";
    queueArea(centre);
    if (nextRequestTick == 0 || nextRequestTick < TickHandler::getInstance()->getSteadyTick()) {
        scheduleRequestStep();
    }
}

void HexTerrainNetworkLoader::processConfirmationTickEvent() {
    // The handle whose callback runs stays alive until it returns.
    std::unique_ptr<EventSubscription> running = std::move(confirmationTickSubscription);
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    bool queued = false;
    for (auto it = pending.begin(); it != pending.end();) {
        if (now - it->second < CONFIRMATION_TICKS) {
            ++it;
            continue;
        }
        // Unanswered for the whole wait: the request or its answer was lost.
        requestQueue.push_back(it->first);
        it = pending.erase(it);
        queued = true;
    }
    scheduleConfirmation();
    if (!queued || (nextRequestTick != 0 && nextRequestTick >= now)) {
        return;
    }
    scheduleRequestStep();
}

void HexTerrainNetworkLoader::requestResync() {
    if (controlledCreatureId == 0 || resyncSubscription) {
        return;
    }
    // Steady ticks: the game tick follows the server's and may jump.
    const uint32_t now = TickHandler::getInstance()->getSteadyTick();
    uint32_t due = now + RESYNC_DELAY_STEADY_TICKS;
    if (resyncCount > 0 && static_cast<int32_t>(lastResyncSteadyTick + RESYNC_STEADY_TICKS - due) > 0) {
        due = lastResyncSteadyTick + RESYNC_STEADY_TICKS;
    }
    resyncSubscription = EventHandler::subscribeToSteadyTickEvent(
        due, [this](HexEvent*) { processResyncTickEvent(); }, subscriptionLabel());
}

void HexTerrainNetworkLoader::processResyncTickEvent() {
    // The handle whose callback runs stays alive until it returns.
    std::unique_ptr<EventSubscription> running = std::move(resyncSubscription);
    lastResyncSteadyTick = TickHandler::getInstance()->getSteadyTick();
    ++resyncCount;
    DiagnosticLine("HexTerrainNetworkLoader", "processResyncTickEvent", __LINE__)
        << "Packets from the server were lost: asking again for the area around the player.";
    // What was lost is not known: every column is asked anew, held or not.
    held.clear();
    pending.clear();
    centre = world->getCreature(controlledCreatureId)->getPos();
    queueArea(centre);
    if (nextRequestTick == 0 || nextRequestTick < TickHandler::getInstance()->getSteadyTick()) {
        scheduleRequestStep();
    }
}
