// The base class of every ability instance: what kind of ability it is, what
// it targets, which cooldown group it shares, its icon, its costs, cooldown
// and dice settings, and the common part of a use. Abilities belong to
// creatures and items by id; the world owns every instance and registers it
// by its id.
//
// A use goes through execute: the full check (cooldown, mana, stamina,
// nutrition, then the kind's own check), a refusal message or the payment of
// the costs, the kind's effect, the last-use stamp and ABILITY_USE_EVENT. A
// kind supplies only can_execute_custom and execute_custom; passive kinds
// refuse every use in their check and act through their own subscriptions.
//
// Main thread only (event handlers and brains).
#pragma once

#include "combat/HexCombatHandler.h"
#include "geometry/HexCoord.h"
#include "geometry/HexFace.h"
#include "kinds/AbilityKinds.h"
#include "kinds/ManaColor.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class HexCreature;
class HexWorld;

class HexAbility : public AbilityKinds {
public:
    // What an ability aims at and the shared cooldown groups come from AbilityKinds
    // (kinds/AbilityKinds.h), which events and data files include without this class; they are reached
    // under this class's name as before (HexAbility::...).

    // The answer of a use check; each value has a fixed player message
    // (getExecuteCheckMessage).
    enum ExecuteCheckResult : uint32_t {
        CAN_EXECUTE = 0,
        ABILITY_PASSIVE = 1,
        ON_COOLDOWN = 2,
        NOT_ENOUGH_STAMINA = 3,
        NOT_ENOUGH_MANA = 4,
        NOT_ENOUGH_NUTRITION = 5,
        INVALID_TARGET_CREATURE = 6,
        INVALID_TARGET_TILE = 7,
        INVALID_TARGET = 8,
        DONT_KNOW_HOW = 9,
        CANNOT_CRAFT_FROM_INVENTORY = 10,
        CANNOT_DIG_THERE = 11,
        CANNOT_REACH = 12,
        ALREADY_ACTIVE = 13,
        CANNOT_CONSUME = 14,
        CANNOT_PLANT_HERE = 15,
        CANNOT_MOVE_ITEM = 16,
    };

    // The colour of every refusal message of an ability use.
    static constexpr uint8_t MESSAGE_RED = 40;
    static constexpr uint8_t MESSAGE_GREEN = 185;
    static constexpr uint8_t MESSAGE_BLUE = 40;

    using ManaCosts = std::array<int32_t, MANA_COLOR_COUNT>; // indexed by ManaColor

    // A non-zero instance id becomes the ability's id; 0 draws a fresh unique id.
    HexAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup, uint64_t iconId,
               uint64_t instanceId);
    virtual ~HexAbility();
    HexAbility(const HexAbility&) = delete;
    HexAbility& operator=(const HexAbility&) = delete;

    // ---- What the kinds may answer differently.
    // Whether the ability may take this creature as its target.
    virtual bool canTargetCreature(uint64_t creatureId);
    // Whether a toggled ability is switched on.
    virtual bool isActive() const;

    // ---- Use. The four use arguments: the executor creature (0 when an item
    // fires on its own), the target cell, the face aimed at, the target id.
    // The full check; changes nothing.
    ExecuteCheckResult canExecute(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId);
    // Only the kind's check, whatever the user's state.
    ExecuteCheckResult checkTargetConditions(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                             uint64_t targetId);
    // Checks, then either sends the refusal or pays the costs (executor 0
    // pays nothing), runs the kind's effect, stamps the use and announces
    // ABILITY_USE_EVENT.
    void execute(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId);
    // One INFO_MESSAGE_EVENT to the creature with the result's message in
    // the refusal colour (CAN_EXECUTE included).
    void sendExecuteInfoMessage(uint64_t creatureId, ExecuteCheckResult result) const;
    // The player message of a result; empty outside the table.
    static std::string_view getExecuteCheckMessage(ExecuteCheckResult result);

    // ---- Identity.
    uint64_t getId() const { return id; }
    uint64_t getTypeId() const { return typeId; }
    uint64_t getIconId() const { return iconId; }
    TargetType getTargetType() const { return targetType; }
    DelayGroup getDelayGroup() const { return delayGroup; }
    HexWorld* getWorld() const { return world; }
    // A list the target resolver prefers targets from (tile, creature or
    // item list by target type); 0 none.
    uint64_t getPreferredTargetList() const { return preferredTargetList; }
    void setPreferredTargetList(uint64_t listId) { preferredTargetList = listId; }

    // ---- Costs, paid per use.
    int32_t getStaminaCost() const { return staminaCost; }
    void setStaminaCost(int32_t cost) { staminaCost = cost; }
    // Sets the blue cost only; the other colours stay.
    void setManaCost(int32_t cost) { setManaCost(BLUE, cost); }
    // One colour's cost; a colour outside the five is ignored (read as 0).
    void setManaCost(ManaColor color, int32_t cost);
    int32_t getManaCost(ManaColor color) const;
    const ManaCosts& getManaCosts() const { return manaCosts; }
    void setManaCosts(const ManaCosts& costs) { manaCosts = costs; }
    int32_t getNutritionCost() const { return nutritionCost; }
    void setNutritionCost(int32_t cost) { nutritionCost = cost; }
    // The ability works while its item is only carried, not equipped.
    bool isUsableFromInventory() const { return usableFromInventory; }
    void setUseableFromInventory(bool usable) { usableFromInventory = usable; }

    // ---- Cooldown, in ticks.
    uint32_t getCooldown() const { return cooldown; }
    void setCooldown(uint32_t ticks) { cooldown = ticks; }
    uint32_t getLastUseTick() const { return lastUseTick; }
    // A client copies the server's use tick with it.
    void setLastUseTick(uint32_t tick) { lastUseTick = tick; }
    // Ticks until the next use is allowed; 0 once last use + cooldown is reached.
    uint32_t getRemainingCooldown() const;

    // ---- Dice: the kind of dice whose bonuses apply to the ability's rolls
    // (none by default) and how many times each applicable bonus joins them.
    HexCombatHandler::DiceType getDiceType() const { return diceType; }
    void setDiceType(HexCombatHandler::DiceType type) { diceType = type; }
    int32_t getDiceMultiplier() const { return diceMultiplier; }
    void setDiceMultiplier(int32_t multiplier) { diceMultiplier = multiplier; }

    // ---- Services for the kinds.
    // One draw of the roll registered under the id in the world's dice-roll
    // manager, with the creature's dice bonuses that apply to a roll of this
    // ability; unclamped; 0 when the world has no dice-roll manager.
    int32_t rollWithBonuses(uint64_t creatureId, uint64_t rollId) const;
    // DICE_USE_EVENT for the creature when the ability has a dice type.
    void reportDiceUse(uint64_t creatureId) const;
    // The duration and per-tile travel time of a visual effect; 0 for id 0.
    int getEffectDuration(uint64_t effectId) const;
    int getProjectileDuration(uint64_t effectId) const;
    // Travel distance of the two cells times the per-tile travel time.
    int getProjectileFlightTime(uint64_t effectId, const HexCoord& from, const HexCoord& to) const;
    // TRIGGER_EFFECT_EVENT, with a text in the second form; nothing for id 0.
    void triggerEffect(const HexCoord& pos, uint64_t creatureId, uint64_t effectId) const;
    void triggerTextEffect(const HexCoord& pos, uint64_t creatureId, uint64_t effectId, std::string_view text) const;

protected:
    // The kind's own check; the base accepts.
    virtual ExecuteCheckResult can_execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face,
                                                  uint64_t targetId);
    // The kind's own effect, after the costs are paid; the base does nothing.
    virtual void execute_custom(uint64_t executorId, HexCoord targetPos, HexFace::Face face, uint64_t targetId);

private:
    HexWorld* world; // the world the ability acts in (not owned)
    uint64_t typeId; // ability definition id, 0 for the placeholder
    uint64_t id;     // instance id, unique in the process
    uint64_t iconId; // sprite id of its icon
    TargetType targetType;
    uint64_t preferredTargetList = 0;
    DelayGroup delayGroup;
    int32_t staminaCost = 0;
    ManaCosts manaCosts{};
    int32_t nutritionCost = 0;
    bool usableFromInventory = false;
    uint32_t cooldown = 0;    // ticks
    uint32_t lastUseTick = 0; // game tick of the last use
    HexCombatHandler::DiceType diceType = HexCombatHandler::NO_DICE;
    int32_t diceMultiplier = 1;
};
