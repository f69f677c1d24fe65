/*
 * Joins the master manager's maps, each looked up by slave id, into one text section per slave,
 * and turns such sections back into links. Both save methods name a section after its slave and
 * let createMasterEntry fill it; they differ in where the slave ids come from. Loading gathers a
 * section into local values and hands them over in one restoreEnslavement call, so the order of
 * the pairs within a section makes no difference.
 */
#include "saving/HexCreatureMasterLoader.h"

#include "saving/SavedEntityFile.h"
#include "saving/SavedFileReader.h"
#include "HexWorld.h"
#include "creatures/HexCreatureMasterManager.h"
#include "graphics/SpriteManager.h"
#include "saving/SaveSerializer.h"
#include "saving/SavedReadPlace.h"
#include "saving/SavedReference.h"

namespace {

using ManaCosts = HexCreatureMasterManager::ManaCosts;

// A missing key yields a value-initialised result, such as 0 for an id, instead of an error, so
// createMasterEntry can describe a slave that some of the maps do not hold.
template <typename Map>
typename Map::mapped_type lookUp(const Map& map, uint64_t key) {
    const auto found = map.find(key);
    return found != map.end() ? found->second : typename Map::mapped_type{};
}

} // namespace

HexCreatureMasterLoader::HexCreatureMasterLoader(HexWorld* world) : world(world) {}

HexFileLoader::Entries HexCreatureMasterLoader::createMasterEntry(uint64_t slaveId, uint64_t masterId) {
    const HexCreatureMasterManager* masters = world->getControlCreatureManager();
    std::string costs;
    for (int32_t cost : lookUp(masters->getAllControlManaCosts(), slaveId)) {
        // The text is empty only before the first cost, since every number adds at least one
        // digit: costs of 2, 0 and 1 become "2,0,1".
        if (!costs.empty()) {
            costs += ',';
        }
        costs += std::to_string(cost);
    }
    HexFileLoader::Entries entries;
    entries.emplace_back("master_id", std::to_string(masterId));
    entries.emplace_back("original_brain_type_id", std::to_string(lookUp(masters->getAllOriginalBrains(), slaveId)));
    entries.emplace_back("control_mana_costs", costs);
    // Sprite ids start at 1: no icon is written as the name of no sprite.
    entries.emplace_back("control_icon",
                         SpriteManager::getInstance()->getImageName(lookUp(masters->getAllControlIconIds(), slaveId)));
    return entries;
}

bool HexCreatureMasterLoader::saveCreatureMastersToDisk(const std::string& path) {
    HexFileLoader::FileContents sections;
    for (const auto& [slaveId, masterId] : world->getControlCreatureManager()->getAllMasters()) {
        sections[std::to_string(slaveId)] = createMasterEntry(slaveId, masterId);
    }
    return HexFileLoader::saveFileContents(path, sections);
}

bool HexCreatureMasterLoader::savePlayerCreatureMastersToDisk(const std::string& path,
                                                              const std::set<uint64_t>& slaveIds) {
    HexFileLoader::FileContents sections;
    for (uint64_t slaveId : slaveIds) {
        sections[std::to_string(slaveId)] =
            createMasterEntry(slaveId, world->getControlCreatureManager()->getMaster(slaveId));
    }
    return HexFileLoader::saveFileContents(path, sections);
}

void HexCreatureMasterLoader::loadCreatureMastersFromDisk(const std::string& path) {
    const HexFileLoader::FileContents sections = SavedEntityFile::load(path, *world);
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    for (const auto& [name, entries] : sections) {
        const SavedReadPlace::Section place(name);
        const uint64_t slaveId = SavedReference::sectionId(name);
        // Only the master is indispensable. When another key is absent, its value stays at the
        // start value set below, for instance brain 0 and icon 0.
        SavedEntityFile::requireKeys(entries, {"master_id"});
        uint64_t masterId = 0;
        uint64_t brainId = 0;
        ManaCosts costs{};
        uint64_t iconId = 0;
        for (const auto& [key, value] : entries) {
            const SavedReadPlace::Entry at(key, value);
            if (key == "master_id") {
                masterId = SavedReference::valueId(value);
            } else if (key == "original_brain_type_id") {
                brainId = SaveSerializer::stringToUnsigned64(value);
            } else if (key == "control_mana_costs") {
                const std::vector<std::string> pieces = HexFileLoader::splitString(value, ',');
                // Bounded on both sides: with fewer pieces than colours the remaining costs keep
                // their start value, and surplus pieces are ignored.
                for (std::size_t colour = 0; colour < costs.size() && colour < pieces.size(); ++colour) {
                    costs[colour] = std::stoi(pieces[colour]);
                }
            } else if (key == "control_icon") {
                iconId = SpriteManager::getInstance()->getImageId(value);
            }
        }
        // The master comes first here, while createMasterEntry takes the slave first. Both are
        // plain 64-bit ids, so swapped arguments would compile and reverse the link.
        masters->restoreEnslavement(masterId, slaveId, brainId, costs, iconId);
    }
}
