/*
 * Binds the property keys shared by the raise kinds to the fields of one RaiseDefinition, so that
 * reading a definition's entries fills it in directly.
 */
#include "abilities/RaiseDefinition.h"

#include "abilities/HexAbilityLibrary.h"
#include "terrain/HexTileLibrary.h"

#include <string>

void RaiseDefinition::addHandlers(AbilityPropertyHandlers& handlers) {
    addEffectHandlers(handlers, raiseEffect, preRaiseEffect);
    // This handler keeps a pointer to the object, so the object must stay in place until the
    // properties have been read.
    handlers["TILE_TYPE"] = [this](const std::string& value) {
        tileType = static_cast<int32_t>(HexTileLibrary::getInstance()->getTileId(value));
    };
    handlers["TILE_DURATION"] = [this](const std::string& value) {
        tileDuration = static_cast<uint32_t>(std::stoi(value));
    };
    addRaiseTileHandler(handlers, tiles);
}

void RaiseDefinition::addEffectHandlers(AbilityPropertyHandlers& handlers, uint64_t& raiseEffect,
                                        uint64_t& preRaiseEffect) {
    HexAbilityLibrary::addEffectHandler(handlers, "RAISE_EFFECT", raiseEffect);
    HexAbilityLibrary::addEffectHandler(handlers, "PRE_RAISE_EFFECT", preRaiseEffect);
}
