/*
 * Turns the checkpoints and creature bindings of the world's respawn manager into sections of text
 * entries and back. Saving gathers both kinds in one section map and writes it with a single call.
 * Loading takes two passes: the first files each checkpoint with the manager at once and sets the
 * bindings aside in a list, the second checks each binding's checkpoint and applies it.
 */
#include "saving/HexRespawnLoader.h"

#include "HexWorld.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace {

// A checkpoint's reach: never negative, and within the signed 32 bits it is kept in.
constexpr uint64_t MAX_CHECKPOINT_DIST = INT32_MAX;

} // namespace

HexRespawnLoader::HexRespawnLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexRespawnLoader::createCheckpointEntry(const HexRespawnManager::RespawnCheckpointDef& def) {
    return {{"pos", SaveSerializer::coordToString(def.pos)}, {"dist", std::to_string(def.dist)}};
}

// The creature id also names the section, but loading takes it from this entry, whose key marks
// the section as a binding.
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
    // A manager with no checkpoints and no bindings still gets here, with an empty section map.
    return HexFileLoader::saveFileContents(path, sections);
}

void HexRespawnLoader::loadRespawnsFromDisk(const std::string& path) {
    // The whole file is read before the manager is touched here, so a reader's error changes no
    // checkpoint or binding.
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    HexRespawnManager* respawns = world->getRespawnManager();
    struct Link {
        std::string section; // the section that holds the link
        uint64_t creatureId;
        uint64_t checkpointId;
    };
    std::vector<Link> links;
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        // Only a checkpoint is filed under this id; a binding's name must still pass the same
        // reading.
        const uint64_t id = SavedReference::sectionId(name);
        SavedEntityFile::requireOneOf(entries, {"pos", "creature_id"});
        // A checkpoint has its reach, a creature's link its checkpoint.
        const bool checkpoint = std::any_of(entries.begin(), entries.end(),
                                            [](const HexFileLoader::Entry& entry) { return entry.first == "pos"; });
        SavedEntityFile::requireKeys(entries, {checkpoint ? "dist" : "checkpoint_id"});
        // Declared inside the loop, so no value carries over from the section before.
        HexRespawnManager::RespawnCheckpointDef def{HexCoord(0, 0, 0), 0};
        uint64_t creatureId = 0;
        uint64_t checkpointId = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "pos") {
                def.pos = SavedReference::cellInWorld(*world, value);
            } else if (key == "dist") {
                // A negative reach (a wrapped number) would take no creature.
                const uint64_t dist = SaveSerializer::stringToUnsigned64(value);
                // The sign is looked for in the text because the range alone would miss it: "-1"
                // wraps to 18446744073709551615 and is over the limit, but "-18446744073709551615"
                // wraps to 1 and would pass.
                if (value.find('-') != std::string::npos || dist > MAX_CHECKPOINT_DIST) {
                    throw std::runtime_error("Error: the distance is a whole number from 0 to " +
                                             std::to_string(MAX_CHECKPOINT_DIST) + ".");
                }
                def.dist = static_cast<int32_t>(dist);
            } else if (key == "creature_id") {
                creatureId = SavedReference::valueId(value);
            } else if (key == "checkpoint_id") {
                checkpointId = SavedReference::valueId(value);
            }
        }
        // In a checkpoint's section both ids keep their starting 0; creature 7 with checkpoint 3
        // becomes a link.
        if (creatureId != 0 && checkpointId != 0) {
            links.push_back({name, creatureId, checkpointId});
        } else {
            respawns->addRespawnCheckpoint(id, def);
        }
    }
    // A creature's checkpoint may come in any section: every checkpoint is
    // known before the links are checked. The creature itself may be away
    // (a player's, stored at log-out), so it is not looked for.
    for (const Link& link : links) {
        const SavedReadPlace::Section place(link.section);
        // The manager is asked, not the file, so a checkpoint it held before this load counts too.
        SavedReference::require(respawns->getAllCheckpointsDefs().count(link.checkpointId) != 0, "checkpoint",
                                link.checkpointId);
        respawns->setCreatureCheckpoint(link.creatureId, link.checkpointId);
    }
}
