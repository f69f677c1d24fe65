// The base class of every ability instance: what kind of ability it is, what
// it targets, which cooldown group it shares and its icon. Abilities belong to
// creatures and items by id; the world owns every instance and registers it
// by its id.
#pragma once

#include "abilities/ManaColor.h"
#include "combat/HexCombatHandler.h"

#include <array>
#include <cstdint>

class HexCreature;
class HexWorld;

class HexAbility {
public:
    // What an ability is aimed at.
    enum TargetType : uint32_t {
        TARGET_NONE = 0,
        TARGET_SELF = 1,
        TARGET_GROUND = 2,
        TARGET_CREATURE = 3,
        TARGET_ITEM = 4,
        TARGET_TOGGLE = 5,
    };

    // Shared cooldown groups.
    enum DelayGroup : uint32_t {
        NO_GROUP = 0,
        ALL_GROUPS = 1,
        POTION_GROUP = 2,
    };

    // A non-zero instance id becomes the ability's id; 0 draws a fresh unique id.
    HexAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
               uint64_t instanceId);
    virtual ~HexAbility();
    HexAbility(const HexAbility&) = delete;
    HexAbility& operator=(const HexAbility&) = delete;

    uint64_t getId() const { return id; }
    uint64_t getTypeId() const { return typeId; }
    TargetType getTargetType() const { return targetType; }
    DelayGroup getDelayGroup() const { return delayGroup; }
    uint64_t getIconId() const { return iconId; }
    HexWorld* getWorld() const { return world; }
    // Ticks the ability's delay group stays blocked after a use.
    uint32_t getCooldown() const { return cooldown; }
    void setCooldown(uint32_t ticks) { cooldown = ticks; }
    // Whether a creature may use it from an item it carries.
    bool isUsableFromInventory() const { return usableFromInventory; }
    void setUsableFromInventory(bool usable) { usableFromInventory = usable; }

    // The kind of dice its rolls use (none by default) and how many times
    // each applicable dice bonus joins them (once by default).
    HexCombatHandler::DiceType getDiceType() const { return diceType; }
    void setDiceType(HexCombatHandler::DiceType type) { diceType = type; }
    int32_t getDiceMultiplier() const { return diceMultiplier; }
    void setDiceMultiplier(int32_t multiplier) { diceMultiplier = multiplier; }
    // Its cost in one mana colour; 0 for a colour outside the five.
    int32_t getManaCost(ManaColor color) const;
    void setManaCost(ManaColor color, int32_t cost);

    // One draw of the roll registered under the id in the world's dice-roll
    // manager, with the creature's dice bonuses that apply to a roll of this
    // ability; 0 when the world has no dice-roll manager.
    int32_t rollWithBonuses(uint64_t rollId, const HexCreature* creature) const;

private:
    HexWorld* world; // the world the ability acts in (not owned)
    uint64_t typeId; // ability definition id, 0 for none
    TargetType targetType;
    DelayGroup delayGroup;
    uint64_t iconId; // sprite id of its icon
    uint64_t id;
    uint32_t cooldown = 0; // ticks
    bool usableFromInventory = false;
    HexCombatHandler::DiceType diceType = HexCombatHandler::NO_DICE;
    int32_t diceMultiplier = 1;
    std::array<int32_t, MANA_COLOR_COUNT> manaCosts{}; // indexed by ManaColor
};
