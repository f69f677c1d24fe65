// The item types of "../data/items": for each type its name, id, the 25
// default property values every item of the type starts with, the abilities
// it carries, its loot, attack and defence dice, descriptions, palette set and
// two drawing and stacking flags. Makes every new item of the simulation
// (makeItem).
//
// Type ids are 1, 2, 3... in loading order (files in sorted path order,
// blocks by name); a refused duplicate takes no id. Loading catches nothing:
// a bad entry stops the whole start-up with the library's error (the program
// prints it and ends with status 1). Loaded once on the main thread; the
// look-ups are then read without locks, except getItemsWithAbilityType,
// which fills a cache and runs on the main thread.
#pragma once

#include "HexDefinitionLibrary.h"
#include "items/HexItem.h"
#include "random/HexDiceRoll.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class HexWorld;

class HexItemLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_ITEMS_FOLDER = "../data/items";

    using Properties = HexItem::Properties;

    // The process-wide library, made empty on first use.
    static HexItemLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexItemLibrary();

    // Loads every regular file of the folder / the types of one file.
    void loadItems(const std::string& folder) { loadFolder(folder); }
    void loadItemFile(const std::string& path) { loadFile(path); }
    // Loads one definition; a duplicate name prints its line and changes
    // nothing; a bad entry throws and registers no type.
    void loadItemEntry(const std::string& name, const HexFileLoader::Entries& entries) { loadBlock(name, entries); }
    // loadItemEntry, then the id of the name (the earlier one for a duplicate).
    uint64_t defineItem(const std::string& name, const HexFileLoader::Entries& entries);
    // The values of a type before any of its lines is read; slot 14 is left.
    static void setDefaultProperties(Properties& properties);
    // Resolves the LOOT names of every type once every library has loaded;
    // a name no loot has prints "Error. Invalid LOOT name <name>." and is skipped.
    void initialize_loot_map();

    uint64_t getItemId(const std::string& name) const;                     // 0 for an unknown name
    std::string getItemName(uint64_t typeId) const;                       // "invalid" for an unknown id
    const Properties& getItemTypeProperties(uint64_t typeId) const;        // all zeros for an unknown id
    const std::vector<uint64_t>& getItemAbilityTypes(uint64_t typeId) const; // ability type ids in file order
    const std::vector<uint64_t>& getItemLoots(uint64_t typeId) const;      // loot ids, after initialize_loot_map
    std::string getItemDescription(uint64_t typeId) const;                // empty when none
    std::string getItemPluralDescription(uint64_t typeId) const;          // empty when none
    uint64_t getItemAttackRollId(uint64_t typeId) const;                   // 0 when none
    uint64_t getItemDefenseRollId(uint64_t typeId) const;                  // 0 when none
    uint64_t getItemImplicitAbilityId(uint64_t typeId) const;              // 0 when none
    uint64_t getItemPaletteSetId(uint64_t typeId) const;                   // 0 when none
    // Every attack and defence roll of every type, by roll id (global ids).
    const std::map<uint64_t, HexDiceRoll>& getItemDiceRolls() const { return diceRolls; }
    bool isItemDirectional(uint64_t typeId) const { return directionalTypes.count(typeId) != 0; }
    bool hasBottomStackPosition(uint64_t typeId) const { return bottomStackTypes.count(typeId) != 0; }
    // The types whose ability list holds the ability type; fixed from the
    // first request on. Main thread.
    const std::set<uint64_t>& getItemsWithAbilityType(uint64_t abilityTypeId);

    // A new item of the type, owned by the caller, who hands it to the world
    // and places it: the type's values, its own container, its abilities and,
    // with recolour set and a palette set, a recoloured sprite. An unknown
    // type prints a diagnostic and gives a plain item of type 0. Never null.
    std::unique_ptr<HexItem> makeItem(HexWorld* world, uint64_t typeId, bool recolour) const;
    // Gives the item a container of that many generic slots, owned by it,
    // and puts its id into CONTAINER_SIZE; size 0 (or less): CONTAINER_SIZE 0.
    void addContainerToItem(HexWorld* world, HexItem* item, int32_t containerSize) const;
    // Makes and attaches an instance of each of the type's abilities.
    void addAbilitiesToItem(HexWorld* world, HexItem* item, uint64_t typeId) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;
    // Stops loading: throws the entry's error line as it is ("Error. Unknown
    // property: KEY."), or "Error. Failed to parse item <name>. <error>" for
    // an error that is no such line (a number reader's).
    void reportFailure(const std::string& name, const std::exception* error) override;

private:
    // Everything one block defines, built before anything is registered.
    struct Definition {
        Properties properties{};
        std::vector<uint64_t> abilities;
        uint64_t paletteSet = 0;
        bool directional = false;
        bool bottomStack = false;
        uint64_t description = 0;       // string id, 0 none
        uint64_t pluralDescription = 0; // string id, 0 none
        std::vector<std::string> lootNames;
        std::map<uint64_t, HexDiceRoll> rolls; // roll id -> roll
        uint64_t attackRoll = 0;
        uint64_t defenseRoll = 0;
        uint64_t implicitAbility = 0;
    };
    // Applies the key table to a definition of type id typeId.
    static void setItemProperties(Definition& definition, uint64_t typeId, const HexFileLoader::Entries& entries);

    uint64_t nextId = 1;                                     // id of the next accepted type
    std::map<std::string, uint64_t> itemIds;                 // name -> type id
    std::map<uint64_t, Properties> typeProperties;           // type id -> default values
    std::map<uint64_t, std::vector<uint64_t>> abilityTypes;  // type id -> ability type ids
    std::map<uint64_t, uint64_t> paletteSets;                // type id -> palette set id (non-zero only)
    std::set<uint64_t> directionalTypes;                     // drawn by ORIENTATION
    std::set<uint64_t> bottomStackTypes;                     // slide under the items of a tile
    std::map<uint64_t, uint64_t> descriptions;               // type id -> string id
    std::map<uint64_t, uint64_t> pluralDescriptions;         // type id -> string id
    std::map<uint64_t, std::set<uint64_t>> itemsByAbility;   // cache: ability type id -> item type ids
    std::map<uint64_t, std::vector<std::string>> lootNames;  // type id -> LOOT names until resolved
    std::map<uint64_t, std::vector<uint64_t>> lootIds;       // type id -> loot ids
    std::map<uint64_t, HexDiceRoll> diceRolls;               // roll id -> roll
    std::map<uint64_t, uint64_t> attackRollIds;              // type id -> roll id
    std::map<uint64_t, uint64_t> defenseRollIds;             // type id -> roll id
    std::map<uint64_t, uint64_t> implicitAbilities;          // type id -> implicit ability type id
};
