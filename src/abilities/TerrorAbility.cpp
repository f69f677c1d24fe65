/*
 * Terrifies the creatures standing on a pattern of cells laid out by the user's facing.
 * loadDefinition gathers the settings and tile offsets and passes them to registerKind. A use
 * places the offsets, hands the creatures it finds to terrors and posts the effect for each cell.
 * The terror itself is kept by terrors, so this class only picks the victims.
 */
#include "abilities/TerrorAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityArea.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <set>

TerrorAbility::TerrorAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                             uint64_t iconId, uint64_t instanceId, uint64_t effectId, uint64_t statusIconId,
                             uint32_t duration, std::vector<HexCoord2d> area)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), effectId(effectId),
      statusIconId(statusIconId), duration(duration), area(std::move(area)), terrors(world) {}

void TerrorAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    const HexCreature* user = getWorld()->getCreature(executorId);
    for (const HexCoord& cell : AbilityArea::getFacingCells(user, area)) {
        // A snapshot by value, so a creature leaving the tile while terrify runs cannot upset the
        // iteration.
        const std::set<uint64_t> creatures = getWorld()->getTerrain()->getTile(cell).getCreatures();
        for (uint64_t creatureId : creatures) {
            if (creatureId != executorId) {
                terrors.terrify(executorId, creatureId, duration, statusIconId);
            }
        }
        // Every cell shows the effect, empty cells and effect 0 included.
        EventHandler::addEvent(HexEvent::makeTriggerEffectEvent(cell, 0, effectId));
    }
}

void TerrorAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    uint64_t effectId = 0;
    uint64_t statusIconId = 0;
    // Signed because addDurationHandler fills an int32_t here; it becomes unsigned only when
    // registered.
    int32_t duration = 200;
    std::vector<HexCoord2d> area;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::addStatusIconHandler(handlers, statusIconId);
    HexAbilityLibrary::addDurationHandler(handlers, duration);
    handlers["TILE"] = [&area](const std::string& value) { area.push_back(AbilityArea::readTileOffset(value)); };
    HexAbilityLibrary::readProperties(entries, handlers);

    // The arguments after common follow the constructor's order. effectId and statusIconId have
    // the same type, so swapping them would still compile.
    registerKind<TerrorAbility>(library, common, effectId, statusIconId, static_cast<uint32_t>(duration), area);
}
