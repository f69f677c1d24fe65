// Makes the single comparisons that hold a city's task creators back: one
// count of the city's state (stock of an item type or of an item list, placed
// furniture, creatures of a list counted around the city) against a fixed
// amount. The manager or counter a comparison reads is looked up once, when
// it is made; every call reads the current count anew. "LessThan" is strict,
// "MoreThan" holds from the amount on. An unknown city gives the city
// manager's empty city, whose counts are all 0.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

class HexWorld;

class HexTaskConditionMaker {
public:
    using Condition = std::function<bool()>;

    HexTaskConditionMaker() = delete;

    static Condition makeStockLessThanItemCondition(uint64_t itemTypeId, int32_t amount, uint64_t cityId,
                                                    HexWorld* world);
    static Condition makeStockMoreThanItemCondition(uint64_t itemTypeId, int32_t amount, uint64_t cityId,
                                                    HexWorld* world);
    static Condition makeStockLessThanListCondition(uint64_t itemListId, int32_t amount, uint64_t cityId,
                                                    HexWorld* world);
    static Condition makeStockMoreThanListCondition(uint64_t itemListId, int32_t amount, uint64_t cityId,
                                                    HexWorld* world);
    static Condition makeFurnitureLessThanCondition(uint64_t itemTypeId, int32_t amount, uint64_t cityId,
                                                    HexWorld* world);
    static Condition makeCreatureCountLessThanCondition(uint64_t creatureListId, int32_t amount, uint64_t cityId,
                                                        HexWorld* world);
    static Condition makeCreatureCountMoreThanCondition(uint64_t creatureListId, int32_t amount, uint64_t cityId,
                                                        HexWorld* world);
};
