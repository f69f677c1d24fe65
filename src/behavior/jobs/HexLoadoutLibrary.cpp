/*
 * Parses loadout blocks into entries with item thresholds, links them to jobs and precomputes
 * which item types fit each container slot. Each block is built in a local definition, then
 * registered in the name, job and id maps together. A behaviour can thus go from a job id to a
 * loadout id and on to its definition. Job and item list names are resolved during parsing, so
 * those libraries must already be loaded.
 */
#include "behavior/jobs/HexLoadoutLibrary.h"

#include "HexDefinitionMessages.h"

#include "HexFileLoader.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"

#include <stdexcept>

namespace {

// The number of one value part, or its default when the part is absent. A part
// that holds no number raises the conversion's error ("stoi").
int32_t numberPart(const std::vector<std::string>& parts, size_t index, int32_t fallback) {
    // Only a missing part takes the default; a part that is present but empty makes std::stoi
    // throw.
    return index < parts.size() ? std::stoi(parts[index]) : fallback;
}

} // namespace

HexLoadoutLibrary* HexLoadoutLibrary::getInstance() {
    static HexLoadoutLibrary loadout_library;
    return &loadout_library;
}

HexLoadoutLibrary::HexLoadoutLibrary()
    : HexDefinitionLibrary(std::string(RELATIVE_PATH_TO_LOADOUTS_FOLDER), "HexLoadoutLibrary") {
    HexDefinitionMessages::set("HexLoadoutLibrary",
                               {"Error. Duplicate loadout name %s.", "Error. Failed to parse loadout %s"});
}

bool HexLoadoutLibrary::hasDefinition(const std::string& name) const { return loadoutIds.contains(name); }

void HexLoadoutLibrary::addDefinition(const std::string& name, const HexFileLoader::Entries& entries) {
    LoadoutDef def;
    def.name = name;
    const HexItemListLibrary* lists = HexItemListLibrary::getInstance();
    for (const auto& [key, value] : entries) {
        if (key == "JOB") {
            // An unknown name gives 0, which leaves the loadout unlinked; a later JOB line in the
            // block replaces an earlier one.
            def.jobId = HexJobLibrary::getInstance()->getJobId(value);
            continue;
        }
        if (key != "EQUIP" && key != "INVENTORY") {
            throw std::runtime_error("Error. Unknown property " + key + ".");
        }
        // Without a value there is no list name to read.
        if (value.empty()) {
            throw std::runtime_error(key + " needs an item list name.");
        }
        const std::vector<std::string> parts = HexFileLoader::splitString(value, ',');
        LoadoutEntry entry;
        entry.itemListId = lists->getItemListId(parts.at(0));
        // The count defaults to 1 and then serves as the default for both thresholds. For
        // INVENTORY, a list name followed by 5,2,10 gives count 5, pick at 2 and stock above 10;
        // followed by 5 alone, all three are 5.
        entry.count = numberPart(parts, 1, 1);
        if (key == "EQUIP") {
            entry.type = EQUIP;
            // EQUIP takes both thresholds from the count and ignores further parts of the value.
            entry.pickAt = entry.count;
            entry.stockAbove = entry.count;
        } else {
            entry.type = INVENTORY;
            entry.pickAt = numberPart(parts, 2, entry.count);
            entry.stockAbove = numberPart(parts, 3, entry.count);
        }
        def.entries.push_back(entry);
    }
    // Must come before def is moved into the map below.
    def.slotsItems = calculateSlotsItems(def.entries);

    const uint64_t id = nextLoadoutId;
    if (def.jobId != 0) {
        // Assignment overwrites, so a later loadout for the same job takes over the link while the
        // earlier one stays reachable by name and id.
        jobLoadouts[def.jobId] = id;
    }
    loadoutIds[name] = id;
    loadoutDefs.emplace(id, std::move(def));
    ++nextLoadoutId;
}

HexLoadoutLibrary::SlotsItems HexLoadoutLibrary::calculateSlotsItems(const std::vector<LoadoutEntry>& entries) {
    SlotsItems slotsItems;
    const HexItemListLibrary* lists = HexItemListLibrary::getInstance();
    const HexItemLibrary* items = HexItemLibrary::getInstance();
    for (const LoadoutEntry& entry : entries) {
        for (uint64_t itemType : lists->getItemOrderedList(entry.itemListId)) {
            const auto slot =
                static_cast<HexItem::SlotType>(items->getItemTypeProperties(itemType)[HexItem::SLOT_TYPE]);
            // The item's own slot type is translated to a container slot kind; the first item of a
            // kind creates its list.
            slotsItems[HexItemMovementHandler::itemSlotToContainerSlot(slot)].push_back(itemType);
        }
    }
    return slotsItems;
}

// Job 0 is never stored as a key, so it always yields 0.
uint64_t HexLoadoutLibrary::getJobLoadoutId(uint64_t jobId) const {
    auto found = jobLoadouts.find(jobId);
    return found == jobLoadouts.end() ? 0 : found->second;
}

const HexLoadoutLibrary::LoadoutDef& HexLoadoutLibrary::getLoadoutDef(uint64_t loadoutId) const {
    static const LoadoutDef invalid_loadout_def;
    auto found = loadoutDefs.find(loadoutId);
    return found == loadoutDefs.end() ? invalid_loadout_def : found->second;
}

uint64_t HexLoadoutLibrary::getLoadoutId(const std::string& name) const {
    auto found = loadoutIds.find(name);
    return found == loadoutIds.end() ? 0 : found->second;
}
