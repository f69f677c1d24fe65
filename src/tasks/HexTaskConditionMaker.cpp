/*
 * Builds yes-or-no conditions that compare a city's current count with a fixed amount. Each maker
 * finds the manager once and returns a closure holding a raw pointer to it, with ids and amount
 * copied; the count is read anew on every call, so the answer follows the game. The manager must
 * therefore outlive the condition. Where a less-than and a more-than maker exist for the same
 * count, they are exact opposites, as the latter includes equality.
 */
#include "tasks/HexTaskConditionMaker.h"

#include "HexWorld.h"
#include "cities/HexCity.h"
#include "cities/HexCityCreatureCounter.h"
#include "cities/HexCityFurnitureManager.h"
#include "cities/HexCityManager.h"
#include "cities/HexCityStockManager.h"

namespace {

// The result is dereferenced at once by the stock and furniture makers, so the city manager must
// exist when a condition is built.
HexCity* cityOf(uint64_t cityId, HexWorld* world) { return world->getCityManager()->getCity(cityId); }

} // namespace

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeStockLessThanItemCondition(uint64_t itemTypeId,
                                                                                       int32_t amount,
                                                                                       uint64_t cityId,
                                                                                       HexWorld* world) {
    HexCityStockManager* stock = cityOf(cityId, world)->getStockManager();
    // The test is strict: with an amount of 10, a stock of 9 holds and a stock of 10 does not. An
    // amount of 0 holds only for a negative count.
    return [stock, itemTypeId, amount] { return stock->getCurrentStock(itemTypeId) < amount; };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeStockMoreThanItemCondition(uint64_t itemTypeId,
                                                                                       int32_t amount,
                                                                                       uint64_t cityId,
                                                                                       HexWorld* world) {
    HexCityStockManager* stock = cityOf(cityId, world)->getStockManager();
    // Reaching the amount is enough: with 10, a stock of 10 already holds. Using > would leave a
    // stock of exactly 10 meeting neither this condition nor its less-than partner.
    return [stock, itemTypeId, amount] { return stock->getCurrentStock(itemTypeId) >= amount; };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeStockLessThanListCondition(uint64_t itemListId,
                                                                                       int32_t amount,
                                                                                       uint64_t cityId,
                                                                                       HexWorld* world) {
    HexCityStockManager* stock = cityOf(cityId, world)->getStockManager();
    // One figure for the whole list is compared with the amount; the item types in it are not
    // tested one by one.
    return [stock, itemListId, amount] { return stock->getListCurrentStock(itemListId) < amount; };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeStockMoreThanListCondition(uint64_t itemListId,
                                                                                       int32_t amount,
                                                                                       uint64_t cityId,
                                                                                       HexWorld* world) {
    HexCityStockManager* stock = cityOf(cityId, world)->getStockManager();
    // Holds from the amount upwards, so for the same list and amount exactly one of the two list
    // conditions is true at a time.
    return [stock, itemListId, amount] { return stock->getListCurrentStock(itemListId) >= amount; };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeFurnitureLessThanCondition(uint64_t itemTypeId,
                                                                                       int32_t amount,
                                                                                       uint64_t cityId,
                                                                                       HexWorld* world) {
    // Asks the city's furniture manager instead of its stock manager, so the same item type can
    // give a different answer here than in the stock conditions.
    HexCityFurnitureManager* furniture = cityOf(cityId, world)->getFurnitureManager();
    return [furniture, itemTypeId, amount] { return furniture->getCurrentStock(itemTypeId) < amount; };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeCreatureCountLessThanCondition(uint64_t creatureListId,
                                                                                           int32_t amount,
                                                                                           uint64_t cityId,
                                                                                           HexWorld* world) {
    // The counter belongs to the world and serves all cities, so the city is not looked up here;
    // its id is captured and passed with each query.
    HexCityCreatureCounter* counter = world->getCityCreatureCounter();
    return [counter, cityId, creatureListId, amount] {
        return counter->getCreatureCount(cityId, creatureListId) < amount;
    };
}

HexTaskConditionMaker::Condition HexTaskConditionMaker::makeCreatureCountMoreThanCondition(uint64_t creatureListId,
                                                                                           int32_t amount,
                                                                                           uint64_t cityId,
                                                                                           HexWorld* world) {
    HexCityCreatureCounter* counter = world->getCityCreatureCounter();
    return [counter, cityId, creatureListId, amount] {
        // Equality counts: with an amount of 5, a fifth creature makes this true and turns the
        // less-than condition false.
        return counter->getCreatureCount(cityId, creatureListId) >= amount;
    };
}
