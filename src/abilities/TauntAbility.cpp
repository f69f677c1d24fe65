/*
 * Makes creatures around the user turn on the user. loadDefinition collects the effect and the
 * tile offsets and hands them to registerKind. A use turns those offsets into cells by the user's
 * facing, then redirects the creatures cell by cell and posts the effect event for each cell.
 */
#include "abilities/TauntAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityArea.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <set>

TauntAbility::TauntAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                           uint64_t iconId, uint64_t instanceId, uint64_t effectId, std::vector<HexCoord2d> area)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId),
      area(std::move(area)) {}

void TauntAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    HexWorld* world = getWorld();
    for (const HexCoord& cell : AbilityArea::getFacingCells(world->getCreature(executorId), area)) {
        // Copied by value, so the loop does not depend on the tile's own set staying unchanged
        // while setTarget runs.
        const std::set<uint64_t> creatures = world->getTerrain()->getTile(cell).getCreatures();
        for (uint64_t creatureId : creatures) {
            if (creatureId != executorId) {
                world->getCreature(creatureId)->setTarget(executorId);
            }
        }
        // Outside the creature loop, so a cell with several creatures still gets a single event.
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(cell, 0, effectId));
    }
}

void TauntAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    uint64_t effectId = 0;
    std::vector<HexCoord2d> area;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    // Appends instead of overwriting, so several TILE lines add up to one area.
    handlers["TILE"] = [&area](const std::string& value) { area.push_back(AbilityArea::readTileOffset(value)); };
    HexAbilityLibrary::readProperties(entries, handlers);

    registerKind<TauntAbility>(library, common, effectId, area);
}
