// A passive attack-range bonus (TYPE WEAPON_RANGE_BONUS): while the creature
// that has the ability wields, as its active weapon, an item whose type is on
// the ability's item list, its ATTACK_RANGE is raised by the bonus. The bonus
// is one stat effect under the instance id, added and removed as the holder
// changes weapons or gains and loses the ability. Every use is refused.
//
// Main thread, wherever its events are handled.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbility.h"

#include <cstdint>
#include <memory>

class EventSubscription;
class HexAbilityLibrary;
class HexCreature;
class HexEvent;

class WeaponRangeBonusAbility : public HexAbility {
public:
    WeaponRangeBonusAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                            uint64_t iconId, uint64_t statusIconId, uint64_t instanceId, uint64_t itemListId,
                            int32_t rangeBonus);
    ~WeaponRangeBonusAbility() override;

    // Reads a WEAPON_RANGE_BONUS definition: STATUS_ICON, ITEM_LIST (a name
    // looked up each time an instance is made) and RANGE_BONUS; always
    // TARGET_NONE, NO_GROUP and no cooldown by default.
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

    uint64_t getOwner() const { return owner; }
    uint64_t getItemListId() const { return itemListId; }
    int32_t getRangeBonus() const { return rangeBonus; }
    uint64_t getStatusIconId() const { return statusIconId; }

    void processAbilityUpdateEvent(HexEvent* event);
    void processInventoryUpdateEvent(HexEvent* event);
    void processPropertyUpdateEvent(HexEvent* event);
    // Adds or removes the bonus as the owner's active weapon earns it.
    void updateBonus();

protected:
    // Always 1: "This ability is passive".
    ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                          uint64_t targetId) override;

private:
    bool bonusApplies(const HexCreature* creature) const;

    uint64_t itemListId; // weapon types that earn the bonus; 0: an empty list
    int32_t rangeBonus;
    uint64_t statusIconId;
    uint64_t owner = 0;
    std::unique_ptr<EventSubscription> ownershipSubscription;
    std::unique_ptr<EventSubscription> inventorySubscription;
    std::unique_ptr<EventSubscription> weaponSlotSubscription;
};
