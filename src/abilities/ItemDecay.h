// What the two decay ability kinds (DecayAbility, DecayOnTerrainAbility) share:
// reading their definition and replacing a decayed item. The replacement takes
// the old item's place (its index in the tile's item stack, or its container
// slot), its orientation and as much of its container's contents as fits; a
// target type of 0 erases the item without a replacement.
//
// Nothing that lay in the decayed item is lost with it: contents that the
// replacement cannot hold, and a replacement whose old slot no longer exists,
// are put on the terrain where the old item was (its tile, the tile under the
// item carrying it, or its carrier's cell).
//
// Main thread only.
#pragma once

#include "HexFileLoader.h"
#include "abilities/HexAbilityLibrary.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class HexItem;
class HexWorld;

class ItemDecay {
public:
    ItemDecay() = delete;

    // Replaces the item by a new one of decayToTypeId (0: erases it). An item
    // that is not VALID is left alone. keepColours: a recoloured old item
    // passes its colours on to the replacement's own sprite, which is then
    // made without a random palette. source names the calling class in the
    // diagnostic line of an old item missing from its tile's list.
    static void decay(HexWorld* world, uint64_t itemId, uint64_t decayToTypeId, bool keepColours,
                      std::string_view source);

    // Moves the items of the old item's container to the same slots of the new
    // item's container, as far as the new one has slots; nothing when either
    // has no container.
    static void transferContainerItems(HexWorld* world, HexItem* oldItem, HexItem* newItem);

    // Reads a decay definition (DECAY_TO, DECAY_TIME) and registers a factory
    // of Kind with the six base arguments, the decay target type id (resolved
    // at each creation) and the decay time.
    template <typename Kind>
    static void loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries);

private:
    static uint64_t lookUpItemType(const std::string& name);
};

template <typename Kind>
void ItemDecay::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common;
    common.usableFromInventory = true;
    std::string decayTo;
    int32_t decayTime = 100;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["DECAY_TO"] = [&](const std::string& value) { decayTo = HexFileLoader::trim(value); };
    handlers["DECAY_TIME"] = [&](const std::string& value) { decayTime = std::stoi(value); };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        auto ability = std::make_unique<Kind>(world, typeId, common.targetType, common.delayGroup, common.icon,
                                              instanceId, lookUpItemType(decayTo),
                                              static_cast<uint32_t>(decayTime));
        HexAbilityLibrary::applyCommonProperties(*ability, common);
        return std::unique_ptr<HexAbility>(std::move(ability));
    });
}
