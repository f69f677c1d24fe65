// Turns each positive dice level of a creature (melee, ranged, spell skill)
// into a dice bonus on the attack rolls of that dice type: it keeps on every
// creature at most one STAT_DICE_BONUS stat effect per dice type, whose value
// is the bonus the creature library registers for that dice type and level
// (one extra die with as many sides as the level). The effect carries the
// level icon and a generated status text. It follows the creature's
// effective dice levels, so equipment and status effects count.
//
// Only a server world builds this manager. While a saved game loads it
// ignores creations and property updates and brings every creature up to
// date once the loading completes. Main thread only.
#pragma once

#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexLevelDiceManager {
public:
    // One dice type: the property holding its level and the rolls it applies to.
    struct LevelDiceDef {
        HexCreature::Property property;
        HexCombatHandler::DiceType diceType;
    };
    static constexpr std::array<LevelDiceDef, 3> levelDiceDefs = {{
        {HexCreature::MEELE_DICE_LEVEL, HexCombatHandler::MEELE_DICE},
        {HexCreature::RANGED_DICE_LEVEL, HexCombatHandler::RANGED_DICE},
        {HexCreature::SPELL_DICE_LEVEL, HexCombatHandler::SPELL_DICE},
    }};
    static constexpr std::string_view LEVEL_DICE_ICON_NAME = "level_icon.png";

    // Subscribes to creation, destruction, the start and end of world loading,
    // and the effective-array updates of the three dice level properties.
    explicit HexLevelDiceManager(HexWorld* world);
    virtual ~HexLevelDiceManager();
    HexLevelDiceManager(const HexLevelDiceManager&) = delete;
    HexLevelDiceManager& operator=(const HexLevelDiceManager&) = delete;

    // Brings the creature's three dice bonus effects in line with its
    // effective dice levels.
    void updateDiceEffects(uint64_t creatureId);
    // The creature's effect ids, one per row of levelDiceDefs; made on the
    // first call for the creature.
    const std::array<uint64_t, 3>& getEffectIds(uint64_t creatureId);
    // Whether the creature has effect ids reserved.
    bool hasEffectIds(uint64_t creatureId) const { return effectIds.count(creatureId) != 0; }

    void processCreatureCreatedEvent(HexEvent* event);
    void processCreatureDestroyedEvent(HexEvent* event);
    void processWorldLoadingStartEvent(HexEvent* event);
    void processWorldLoadingCompleteEvent(HexEvent* event);
    void processPropertyUpdateEvent(HexEvent* event);

private:
    HexWorld* world;      // the owning world (not owned)
    bool loading = false; // a saved game is loading
    std::map<uint64_t, std::array<uint64_t, 3>> effectIds; // creature id -> effect id per row
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
