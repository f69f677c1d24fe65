// The loadouts of "../data/loadouts": what a creature of a job should wear
// (EQUIP entries) and carry (INVENTORY entries), each entry an item list, a
// count and the two thresholds at which the loadout behaviour fetches more
// (pick at) or puts some away (stock above). A loadout names its job by the
// JOB key; when several name one job, the one loaded last serves it. Loadouts
// get ids from 1 in load order: files in sorted path order, blocks in name
// order; a block that fails to parse leaves nothing behind and takes no id.
//
// Job and item-list names resolve through their libraries, which load first;
// an unknown job name links nothing, an unknown list holds no items. A number
// that does not parse fails the block with the conversion's own text ("stoi"),
// and so does an EQUIP or INVENTORY line without a value.
//
// Threads: loaded once on the main thread before any world exists; read
// afterwards without locks.
#pragma once

#include "HexDefinitionLibrary.h"
#include "items/HexContainer.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class HexLoadoutLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_LOADOUTS_FOLDER = "../data/loadouts";

    enum EntryType : uint32_t {
        EQUIP = 0,     // worn or held
        INVENTORY = 1, // carried
    };

    struct LoadoutEntry {
        EntryType type = EQUIP;
        uint64_t itemListId = 0; // 0 when the name is no item list
        int32_t count = 1;       // how many items of the list
        int32_t pickAt = 1;      // fetch more at or below this holding; EQUIP: count
        int32_t stockAbove = 1;  // put some away above this holding; EQUIP: count
    };

    using SlotsItems = std::map<HexContainer::ContainerSlotType, std::vector<uint64_t>>;

    struct LoadoutDef {
        std::string name;                   // the block name
        uint64_t jobId = 0;                 // the job of the JOB key; 0 for none
        std::vector<LoadoutEntry> entries;  // EQUIP and INVENTORY lines in file order
        SlotsItems slotsItems;              // container slot kind -> item types the entries may put there
    };

    static HexLoadoutLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexLoadoutLibrary();

    // The loadout linked to the job; 0 when none (always for job 0).
    uint64_t getJobLoadoutId(uint64_t jobId) const;
    // The loadout; an empty one (no name, no job, no entries) for an unknown id.
    const LoadoutDef& getLoadoutDef(uint64_t loadoutId) const;
    // 0 when no loadout has that name.
    uint64_t getLoadoutId(const std::string& name) const;
    const std::map<uint64_t, LoadoutDef>& getAllLoadouts() const { return loadoutDefs; }

    // For each container slot kind, the item types of the entries' lists whose
    // own slot type fits it: entries in order, each list in its own order,
    // duplicates kept. Types that fit no slot go under 0.
    static SlotsItems calculateSlotsItems(const std::vector<LoadoutEntry>& entries);

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    uint64_t nextLoadoutId = 1;                 // id of the next registered loadout
    std::map<std::string, uint64_t> loadoutIds; // name -> id
    std::map<uint64_t, uint64_t> jobLoadouts;   // job id (never 0) -> loadout id
    std::map<uint64_t, LoadoutDef> loadoutDefs; // id -> definition
};
