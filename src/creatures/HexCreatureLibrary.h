// The creature types of "../data/creatures": for each type its name, id, the
// 88 base property values every creature of the type starts with, its innate
// abilities, inventory layout, attack and defence dice, description and
// optional appearance (a palette set and sprite alternatives). Makes new
// creatures of a type and hands out the dice bonus of a skill level.
//
// Type ids are 1, 2, 3... over the successfully defined types, files in sorted
// path order and blocks by name, so server and client agree on them. Loaded
// once on the main thread (the shared loading pattern, HexDefinitionLibrary);
// the look-ups are then read without locks from any thread. makeCreature and
// getLevelDiceBonusId run on the main thread only.
#pragma once

#include "HexDefinitionLibrary.h"
#include "combat/HexCombatHandler.h"
#include "creatures/HexCreature.h"
#include "items/HexContainer.h"
#include "random/HexDiceRoll.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HexWorld;

class HexCreatureLibrary : public HexDefinitionLibrary {
public:
    static constexpr std::string_view RELATIVE_PATH_TO_CREATURES_FOLDER = "../data/creatures";

    using Properties = std::array<int32_t, HexCreature::NUM_PROPERTIES>;

    // The process-wide library, made empty on first use.
    static HexCreatureLibrary* getInstance();
    // A library of its own; the process uses getInstance, tests make their own.
    HexCreatureLibrary();

    // Loads every regular file of the folder / the types of one file.
    void loadCreatures(const std::string& folder) { loadFolder(folder); }
    void loadCreatureFile(const std::string& path) { loadFile(path); }
    // Builds one type and registers it under the next id; throws for a bad
    // entry, registering nothing (no name, id, description, slots or rolls).
    void loadCreatureEntry(const std::string& name, const HexFileLoader::Entries& entries);

    // The values of a type before any of its lines is read.
    static void setDefaultProperties(Properties& properties);
    // Regeneration per tick in 1/65536 units that fills max in fullTime ticks:
    // max(1, max * 65536 / fullTime), truncated to 32 bits.
    static int32_t calculateRegen(int32_t max, int32_t fullTime);

    // Type id of a name; 0 when not defined.
    uint64_t getCreatureId(const std::string& name) const;
    // Name of a type; "invalid" for an id not defined.
    std::string getCreatureName(uint64_t typeId) const;
    bool isCreature(uint64_t typeId) const;
    // The type's 88 base values; 88 zeros for an id not defined.
    const Properties& getCreatureTypeProperties(uint64_t typeId) const;
    // String-list id of the type's sprite alternatives; 0 when none.
    uint64_t getCreatureSpriteAlternativesId(uint64_t typeId) const;
    // Palette set id of the type; 0 when none.
    uint64_t getCreaturePaletteSetId(uint64_t typeId) const;
    // The type's description; empty when it has none.
    std::string getCreatureDescription(uint64_t typeId) const;
    // Ability type ids of the type's ABILITY lines, in file order.
    const std::vector<uint64_t>& getCreatureAbilities(uint64_t typeId) const;
    // Inventory slot types of the type's SLOT lines, in file order.
    const std::vector<HexContainer::ContainerSlotType>& getCreatureSlotTypes(uint64_t typeId) const;

    // Every attack and defence roll of every type, by roll id (global ids).
    const std::map<uint64_t, HexDiceRoll>& getCreatureDiceRolls() const { return diceRolls; }
    // Roll id of the type's ATTACK_DAMAGE / DEFENSE; 0 when none.
    uint64_t getCreatureAttackRollId(uint64_t typeId) const;
    uint64_t getCreatureDefenseRollId(uint64_t typeId) const;

    // The bonus "1d<level>" for rolls of that dice type, made once per
    // (dice type, level); 0 for a level of 0 or less. Main thread.
    uint64_t getLevelDiceBonusId(HexCombatHandler::DiceType diceType, int32_t level);

    // Makes a creature of the type, hands it to the world and returns its id:
    // the type's values in both property sets, resources anchored at the
    // current tick, an inventory and a stomach, the type's abilities and, for a
    // type with a palette set, recolouring requests for its sprite and second
    // layer. An undefined type prints a diagnostic and still registers a
    // creature (all properties 0: not valid, not alive) without containers,
    // abilities or appearance. Main thread.
    uint64_t makeCreature(HexWorld* world, uint64_t typeId);
    // The creature's inventory: one slot per SLOT line, or the ten default
    // slots; owned by the creature and filed with the world's containers.
    uint64_t makeCreatureInventory(uint64_t creatureId, uint64_t typeId, HexWorld* world) const;
    // The creature's stomach: seven generic slots.
    uint64_t makeCreatureStomach(uint64_t creatureId, HexWorld* world) const;

protected:
    bool hasDefinition(const std::string& name) const override;
    void addDefinition(const std::string& name, const HexFileLoader::Entries& entries) override;

private:
    // Applies one property line to the values; a slot that no file may set
    // prints its "can't be read" line and is skipped.
    static void setCreatureProperty(Properties& properties, HexCreature::Property property, const std::string& value,
                                    bool& diceTypeSeen);
    // The anchor-free derived values: dice type, type id, full currents, rates.
    static void deriveProperties(Properties& properties, uint64_t typeId, bool diceTypeSeen);

    // Posts the recolouring requests of a creature of a type with a palette set.
    void requestAppearance(uint64_t creatureId, uint64_t typeId, uint64_t spriteId) const;

    uint64_t nextId = 1;                                       // id of the next defined type
    std::map<std::string, uint64_t> creatureIds;               // type name -> type id
    std::map<uint64_t, Properties> typeProperties;             // type id -> base values
    std::map<uint64_t, std::vector<uint64_t>> typeAbilities;   // type id -> ability type ids
    std::map<uint64_t, uint64_t> paletteSets;                  // type id -> palette set id
    std::map<uint64_t, uint64_t> spriteAlternatives;           // type id -> string list id
    std::map<uint64_t, uint64_t> descriptions;                 // type id -> interned string id
    std::map<uint64_t, std::vector<HexContainer::ContainerSlotType>> slotTypes; // type id -> inventory slots
    std::map<uint64_t, HexDiceRoll> diceRolls;                 // roll id -> roll
    std::map<uint64_t, uint64_t> attackRollIds;                // type id -> roll id
    std::map<uint64_t, uint64_t> defenseRollIds;               // type id -> roll id
    std::map<std::pair<HexCombatHandler::DiceType, int32_t>, uint64_t> levelDiceBonuses; // -> bonus id
};
