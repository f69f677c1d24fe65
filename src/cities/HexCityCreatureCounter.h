// Answers, for the task system, how many creatures of a creature list live
// within reach of a city right now. The first question for a (city, list)
// pair subscribes to that list on the city's crawler and answers 0; from then
// on every creature the crawler reports counts until 2000 ticks after its
// latest report. The task conditions "creature count less / more than" ask it.
//
// One per server world (HexWorld::getCityCreatureCounter). Pairs are never
// forgotten while the world lives; the counter is not saved.
//
// Threads: main thread only. Queries come from the task conditions, reports
// from the crawler's delivery on the tick, time-outs from tick events.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

class EventSubscription;
class HexWorld;

class HexCityCreatureCounter {
public:
    // Ticks a reported creature stays counted after its latest report.
    static constexpr uint32_t COUNT_TIMEOUT_TICKS = 2000;

    struct CreatureListData {
        CreatureListData();
        ~CreatureListData();
        CreatureListData(CreatureListData&&) noexcept;
        CreatureListData& operator=(CreatureListData&&) noexcept;

        // Drops the time-outs before the crawler subscription.
        std::unique_ptr<EventSubscription> crawlerSubscription; // the list on the city's crawler
        // creature id -> the one-shot tick subscription that ends its count
        std::unordered_map<uint64_t, std::unique_ptr<EventSubscription>> creatureTimeouts;
    };

    explicit HexCityCreatureCounter(HexWorld* world);
    virtual ~HexCityCreatureCounter();
    HexCityCreatureCounter(const HexCityCreatureCounter&) = delete;
    HexCityCreatureCounter& operator=(const HexCityCreatureCounter&) = delete;

    // The number of creatures counted for the pair; the first question for a
    // pair starts counting it and answers 0.
    int32_t getCreatureCount(uint64_t cityId, uint64_t creatureListId);
    // Starts counting the pair; nothing when it is counted already.
    void addCreatureList(uint64_t cityId, uint64_t creatureListId);
    // The crawler's report of one creature of the pair (distance unused).
    void processCrawlerCreature(uint64_t cityId, uint64_t creatureListId, uint64_t creatureId, int32_t distance);
    // The end of one creature's count.
    void processTimeoutEvent(uint64_t cityId, uint64_t creatureListId, uint64_t creatureId);

private:
    // The pair's data, or null when it is not counted.
    CreatureListData* findPair(uint64_t cityId, uint64_t creatureListId);

    HexWorld* world; // not owned
    // city id -> creature list id -> what is counted for the pair
    std::unordered_map<uint64_t, std::unordered_map<uint64_t, CreatureListData>> creatureLists;
};
