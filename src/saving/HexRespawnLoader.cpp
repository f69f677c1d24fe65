#include "saving/HexRespawnLoader.h"

#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedFileReader.h"

HexRespawnLoader::HexRespawnLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexRespawnLoader::createCheckpointEntry(const HexRespawnManager::RespawnCheckpointDef& def) {
    return {{"pos", SaveSerializer::coordToString(def.pos)}, {"dist", std::to_string(def.dist)}};
}

HexFileLoader::Entries HexRespawnLoader::createCreatureRespawnEntry(uint64_t creatureId, uint64_t checkpointId) {
    return {{"creature_id", std::to_string(creatureId)}, {"checkpoint_id", std::to_string(checkpointId)}};
}

bool HexRespawnLoader::saveRespawnsToDisk(const std::string& path) {
    const HexRespawnManager* respawns = world->getRespawnManager();
    HexFileLoader::FileContents sections;
    for (const auto& [checkpointId, def] : respawns->getAllCheckpointsDefs()) {
        sections[std::to_string(checkpointId)] = createCheckpointEntry(def);
    }
    for (const auto& [creatureId, checkpointId] : respawns->getAllCreaturesCheckpoints()) {
        sections[std::to_string(creatureId)] = createCreatureRespawnEntry(creatureId, checkpointId);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexRespawnLoader::loadRespawnsFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = loadSavedFileContents(path);
    HexRespawnManager* respawns = world->getRespawnManager();
    for (const auto& [name, entries] : sections) {
        const uint64_t id = SaveSerializer::stringToUnsigned64(name);
        HexRespawnManager::RespawnCheckpointDef def{HexCoord(0, 0, 0), 0};
        uint64_t creatureId = 0;
        uint64_t checkpointId = 0;
        for (const auto& [key, value] : entries) {
            if (key == "pos") {
                def.pos = SaveSerializer::stringToCoord(value);
            } else if (key == "dist") {
                // Written signed; the low 32 bits of the wrapped number give a negative distance back.
                def.dist = static_cast<int32_t>(static_cast<uint32_t>(SaveSerializer::stringToUnsigned64(value)));
            } else if (key == "creature_id") {
                creatureId = SaveSerializer::stringToUnsigned64(value);
            } else if (key == "checkpoint_id") {
                checkpointId = SaveSerializer::stringToUnsigned64(value);
            }
        }
        if (creatureId != 0 && checkpointId != 0) {
            respawns->setCreatureCheckpoint(creatureId, checkpointId);
        } else {
            respawns->addRespawnCheckpoint(id, def);
        }
    }
}
