/*
 * Keeps one ring buffer of log lines per creature, made by the first line written for it and
 * erased by the creature's destroyed event; a line written after that begins a new log.
 */
#include "behavior/HexCreaturePathLogger.h"

#include "TickHandler.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

HexCreaturePathLogger::HexCreaturePathLogger(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_DESTROYED_EVENT, [this](HexEvent* event) { processCreatureDestroyedEvent(event); },
        subscriptionLabel()));
}

HexCreaturePathLogger::~HexCreaturePathLogger() = default;

void HexCreaturePathLogger::addPathLog(uint64_t creatureId, uint64_t moverId, std::string info) {
    auto found = creatureLogs.find(creatureId);
    if (found == creatureLogs.end()) {
        // The whole capacity is reserved once, when the creature's log begins.
        found = creatureLogs.emplace(creatureId, CreatureLog(LOG_CAPACITY)).first;
    }
    ++orderCount;
    found->second.push_back(PathLogEntry{orderCount, static_cast<int32_t>(TickHandler::getInstance()->getTick()),
                                         moverId, std::move(info)});
}

// The shared empty log has capacity 0. A reference to a real log stays valid while others are
// added, until its creature is destroyed.
const HexCreaturePathLogger::CreatureLog& HexCreaturePathLogger::getCreatureLog(uint64_t creatureId) const {
    static const CreatureLog invalid_log(0);
    auto found = creatureLogs.find(creatureId);
    return found != creatureLogs.end() ? found->second : invalid_log;
}

void HexCreaturePathLogger::processCreatureDestroyedEvent(HexEvent* event) {
    creatureLogs.erase(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
}
