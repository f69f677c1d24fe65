#include "saving/HexEffectLoader.h"

#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"
#include "terrain/HexTerrain.h"
#include "terrain_effects/EffectAddTerrain.h"
#include "terrain_effects/HexEffectManager.h"

#include <stdexcept>
#include <typeinfo>

namespace {

const char* const ADD_TERRAIN_TYPE = "EffectAddTerrain";

} // namespace

HexEffectLoader::HexEffectLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexEffectLoader::createEffectEntry(HexEffect* effect) {
    const auto* addTerrain = dynamic_cast<const EffectAddTerrain*>(effect);
    if (addTerrain == nullptr) {
        throw std::runtime_error(std::string("Error: unknown effect: ") + typeid(*effect).name() + ".");
    }
    HexFileLoader::Entries entries;
    entries.emplace_back("type", ADD_TERRAIN_TYPE);
    entries.emplace_back("pos", SaveSerializer::coordToString(addTerrain->getPos()));
    entries.emplace_back("duration", std::to_string(addTerrain->getDuration()));
    entries.emplace_back("end_tick", std::to_string(addTerrain->getEndTick()));
    entries.emplace_back("original_tile", SaveSerializer::tileTypeToString(addTerrain->getOriginalTypeId()));
    return entries;
}

bool HexEffectLoader::saveEffectsToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [id, effect] : world->getEffectManager()->getAllEffects()) {
        // An ended effect has already put its tile back and waits only to be
        // destroyed; loaded again it would hold the tile for another round.
        if (!effect->hasEnded()) {
            sections[std::to_string(id)] = createEffectEntry(effect.get());
        }
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexEffectLoader::loadEffectsFromDisk(const std::string& path) {
    SavedEntityFile::forEachSection(path, *world, [&](const std::string& name, const HexFileLoader::Entries& entries) {
        const SavedReadPlace::Section place(name);
        const uint64_t id = SavedReference::sectionId(name);
        // The writer gives every effect its kind, and knows one: a section
        // without it, or of another, would be dropped by the next save and
        // its tile keep the effect's type for good.
        SavedEntityFile::requireKeys(entries, {"type"});
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "type" && value != ADD_TERRAIN_TYPE) {
                throw std::runtime_error("Error: unknown effect type: " + value + ".");
            }
        }
        std::unique_ptr<EffectAddTerrain> effect = loadEffectAddTerrain(entries);
        effect->setId(id);
        world->getEffectManager()->addEffect(std::move(effect));
    });
}

std::unique_ptr<EffectAddTerrain> HexEffectLoader::loadEffectAddTerrain(const HexFileLoader::Entries& entries) {
    HexCoord pos(0, 0, 0);
    uint32_t duration = 0;
    uint32_t endTick = 0;
    uint64_t originalTile = 0;
    for (const auto& [key, value] : entries) {
        const SavedReadPlace::Entry at(key, value);
        if (key == "pos") {
            pos = SaveSerializer::stringToCoord(value);
        } else if (key == "duration") {
            duration = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
        } else if (key == "end_tick") {
            endTick = static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value));
        } else if (key == "original_tile") {
            originalTile = SaveSerializer::stringToTileType(value);
        }
    }
    // The effect reads its tile when it ends; a tile outside this terrain can
    // only come from a damaged file.
    if (!world->getTerrain()->checkInBounds(pos)) {
        throw std::runtime_error("Error: effect outside the terrain: " + SaveSerializer::coordToString(pos) + ".");
    }
    return std::make_unique<EffectAddTerrain>(world, pos, duration, endTick, originalTile);
}
