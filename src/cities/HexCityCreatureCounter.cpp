/*
 * Counts creatures by holding one pending time-out per creature, so the size of a pair's time-out
 * map is the answer and no separate number has to be kept in step. A crawler report adds or renews
 * an entry, and a tick event takes it out again. The callbacks carry ids and look the pair up anew
 * through findPair, so a report or time-out for an unknown pair does nothing.
 */
#include "cities/HexCityCreatureCounter.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "cities/HexCity.h"
#include "cities/HexCityCrawler.h"
#include "cities/HexCityManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/SubscriptionLabel.h"

// Defined here because the header only forward-declares EventSubscription, and deleting one
// through unique_ptr needs the complete type.
HexCityCreatureCounter::CreatureListData::CreatureListData() = default;

HexCityCreatureCounter::CreatureListData::~CreatureListData() {
    creatureTimeouts.clear();
    crawlerSubscription.reset();
}

HexCityCreatureCounter::CreatureListData::CreatureListData(CreatureListData&&) noexcept = default;
HexCityCreatureCounter::CreatureListData& HexCityCreatureCounter::CreatureListData::operator=(
    CreatureListData&&) noexcept = default;

HexCityCreatureCounter::HexCityCreatureCounter(HexWorld* world) : world(world) {}

HexCityCreatureCounter::~HexCityCreatureCounter() = default;

HexCityCreatureCounter::CreatureListData* HexCityCreatureCounter::findPair(uint64_t cityId,
                                                                          uint64_t creatureListId) {
    auto city = creatureLists.find(cityId);
    if (city == creatureLists.end()) {
        return nullptr;
    }
    auto pair = city->second.find(creatureListId);
    return pair == city->second.end() ? nullptr : &pair->second;
}

int32_t HexCityCreatureCounter::getCreatureCount(uint64_t cityId, uint64_t creatureListId) {
    if (const CreatureListData* pair = findPair(cityId, creatureListId)) {
        return static_cast<int32_t>(pair->creatureTimeouts.size());
    }
    addCreatureList(cityId, creatureListId);
    return 0;
}

void HexCityCreatureCounter::addCreatureList(uint64_t cityId, uint64_t creatureListId) {
    // Without a city manager nothing is stored, so a later question for the pair tries to
    // subscribe again.
    if (findPair(cityId, creatureListId) != nullptr || world->getCityManager() == nullptr) {
        return;
    }
    HexCityCrawler* crawler = world->getCityManager()->getCity(cityId)->getCityCrawler();
    CreatureListData data;
    data.crawlerSubscription = crawler->subscribeToCreatureList(
        creatureListId, [this, cityId, creatureListId](uint64_t creatureId, int32_t distance) {
            processCrawlerCreature(cityId, creatureListId, creatureId, distance);
        });
    creatureLists[cityId].emplace(creatureListId, std::move(data));
}

void HexCityCreatureCounter::processCrawlerCreature(uint64_t cityId, uint64_t creatureListId, uint64_t creatureId,
                                                    int32_t) {
    CreatureListData* pair = findPair(cityId, creatureListId);
    if (pair == nullptr) {
        return;
    }
    // A report at tick 5000 sets the end to 7000; another at 6500 moves it to 8500, and the
    // creature still counts once because the map is keyed by its id.
    const uint32_t endTick = TickHandler::getInstance()->getTick() + COUNT_TIMEOUT_TICKS;
    // Replacing an earlier handle cancels that time-out.
    pair->creatureTimeouts[creatureId] = EventHandler::subscribeToTickEvent(
        endTick,
        [this, cityId, creatureListId, creatureId](HexEvent*) {
            processTimeoutEvent(cityId, creatureListId, creatureId);
        },
        subscriptionLabel());
}

void HexCityCreatureCounter::processTimeoutEvent(uint64_t cityId, uint64_t creatureListId, uint64_t creatureId) {
    if (CreatureListData* pair = findPair(cityId, creatureListId)) {
        // Erasing the entry is what lowers the count; a later report adds the creature again.
        pair->creatureTimeouts.erase(creatureId);
    }
}
