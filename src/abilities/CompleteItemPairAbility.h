// An ability for items that come as two halves in two places (TYPE
// COMPLETE_ITEM_PAIR), such as the two ends of a portal: whenever its item is
// placed on the terrain, it makes sure an item of the pair type, facing the
// same way, lies at the pair cell (given relative to the item's cell and
// facing), making and placing one when it is missing. When the pair cell
// cannot take the pair item, the placed item is erased, so a half pair never
// stays on the terrain. Picking the item up leaves its pair where it is.
//
// Passive. Main thread only (event handlers).
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"
#include "geometry/HexCoord.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexEvent;

class CompleteItemPairAbility : public HexAbility {
public:
    CompleteItemPairAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                            uint64_t iconId, uint64_t instanceId, uint64_t pairItemTypeId, int32_t pairDirection,
                            int32_t pairHeightOffset);
    ~CompleteItemPairAbility() override;

    // Reads a COMPLETE_ITEM_PAIR definition (PAIR_ITEM, PAIR_DIRECTION,
    // PAIR_HEIGHT_OFFSET) and registers its factory.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    void processAbilityAddEvent(HexEvent* event);
    // Completes the pair from the item's own place; the event is not read.
    void processItemPlacedEvent(HexEvent* event);
    // An item of the pair type with that orientation lies on the tile.
    bool isPairOnPos(const HexCoord& pos, int orientation) const;
    // Makes an item of the pair type with that orientation and puts it there.
    void spawnPair(const HexCoord& pos, int orientation);

    uint64_t getPairItemTypeId() const { return pairItemTypeId; }
    int32_t getPairDirection() const { return pairDirection; }
    int32_t getPairHeightOffset() const { return pairHeightOffset; }

protected:
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    uint64_t pairItemTypeId; // item type of the other half
    int32_t pairDirection;   // 0 to 5 added to the item's orientation; -1: the item's own column
    int32_t pairHeightOffset; // levels from the item's cell to the pair cell
    uint64_t itemId = 0;      // the carrying item, 0 until learned
    std::unique_ptr<EventSubscription> itemAddSubscription;
    std::unique_ptr<EventSubscription> itemPlacedSubscription;
};
