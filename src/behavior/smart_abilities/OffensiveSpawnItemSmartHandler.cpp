/*
 * Filters abilities down to those that spawn a harmful item, then hands the choice of cell to
 * throwNearTarget. That helper draws the cells and calls back the lambda built here, which vetoes
 * a cell for the sake of friends.
 */
#include "behavior/smart_abilities/OffensiveSpawnItemSmartHandler.h"

#include "HexWorld.h"
#include "abilities/HexAbilityLibrary.h"
#include "abilities/SpawnItemAbility.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreatureAllegiance.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

bool OffensiveSpawnItemSmartHandler::spawnsHarmfulItem(const SpawnItemAbility* ability) {
    for (uint64_t abilityType : HexItemLibrary::getInstance()->getItemAbilityTypes(ability->getItemType())) {
        if (HexAbilityLibrary::getInstance()->getAbilityKind(abilityType) == "STEP_DAMAGE_OVER_TIME") return true;
    }
    return false;
}

bool OffensiveSpawnItemSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                            const SmartAbilityContext&) {
    const auto* spawner = dynamic_cast<const SpawnItemAbility*>(ability);
    // The null test must come first, since spawnsHarmfulItem dereferences the spawner.
    if (spawner == nullptr || ability->getIconId() == 0 || !spawnsHarmfulItem(spawner)) return false;
    const HexCreature* user = world->getCreature(creatureId);
    HexTerrain* terrain = world->getTerrain();
    const auto coversNoFriend = [world, user, spawner, terrain](const HexCoord& cell) {
        // One throw can fill several cells, so a single friend on one of them rejects the whole
        // candidate.
        for (const HexCoord& spawnCell : spawner->getSpawnPositions(cell)) {
            for (uint64_t id : terrain->getTile(spawnCell).getCreatures()) {
                // The user is its own friend, so it is never covered either.
                if (HexCreatureAllegiance::isFriend(world, user, world->getCreature(id))) return false;
            }
        }
        // Cells that are empty or hold only non-friends pass, so the throw need not land on the
        // target itself.
        return true;
    };
    return SmartAbilityHelpers::throwNearTarget(world, creatureId, ability, 3, coversNoFriend);
}
