// The ability world of AbilityWorldFixture with what the utility abilities
// look up besides: the shipped creature types, creature lists and tile lists
// in the process-wide libraries. Kinds under test are defined in a library of
// the test's own (define), so their keys do not depend on the shipped files;
// shipped items carry the shipped abilities as the game makes them.
#pragma once

#include "../creatures/ShippedCreatureTypes.h"
#include "AbilityWorldFixture.h"
#include "creatures/HexCreatureListLibrary.h"
#include "items/HexInventoryTracker.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace utility_world {

inline void loadUtilityDefinitions() {
    item_world::loadShippedItems();
    loadShippedCreatureTypes();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexTileListLibrary::getInstance()->initialize(1, argv);
        HexCreatureListLibrary::getInstance()->initialize(1, argv);
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}

inline uint64_t creatureType(const std::string& name) {
    const uint64_t id = HexCreatureLibrary::getInstance()->getCreatureId(name);
    EXPECT_NE(id, 0u) << "no shipped creature type " << name;
    return id;
}

inline uint64_t effectId(const std::string& name) {
    return HexVisualEffectLibrary::getInstance()->getVisualEffectId(name);
}

class UtilityAbilityTest : public ability_world::AbilityWorldTest {
protected:
    void SetUp() override {
        loadUtilityDefinitions();
        AbilityWorldTest::SetUp();
    }

    // Defines a type in the test's own library; the entries come after TYPE.
    uint64_t define(const std::string& name, const std::string& kind, HexFileLoader::Entries entries = {}) {
        entries.insert(entries.begin(), {"TYPE", kind});
        return library.defineAbility(name, entries);
    }
    // An instance of a type of the test's library, registered with the world.
    template <typename Kind = HexAbility>
    Kind* instance(uint64_t typeId) {
        HexAbility* ability = addAbility(library.makeAbility(&world, typeId, 0));
        auto* kind = dynamic_cast<Kind*>(ability);
        EXPECT_NE(kind, nullptr) << "type " << typeId << " built another kind";
        return kind;
    }
    // Uses the ability as the creature would through the framework, and
    // dispatches what follows.
    void use(HexAbility* ability, uint64_t userId, const HexCoord& pos = HexCoord(), uint64_t targetId = 0) {
        ability->execute(userId, pos, HexFace::Face(6), targetId);
        drain();
    }
    // A new item of the shipped type carrying new instances of the test's
    // types, in that order, registered with the world and placed nowhere.
    HexItem* carrying(const std::string& itemName, const std::vector<uint64_t>& types) {
        std::unique_ptr<HexItem> item =
            HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType(itemName), false);
        for (uint64_t type : types) {
            std::unique_ptr<HexAbility> ability = library.makeAbility(&world, type, 0);
            item->addAbility(ability->getId());
            world.addAbility(std::move(ability));
        }
        HexItem* raw = item.get();
        world.addItem(std::move(item));
        drain();
        return raw;
    }
    // A creature of the shipped type made as the game makes it (with its
    // inventory), fed and alive, standing at the cell.
    HexCreature* spawn(const std::string& typeName, const HexCoord& pos) {
        const uint64_t id = world.createCreature(creatureType(typeName), pos);
        drain();
        return world.getCreature(id);
    }
    // The ids of the creatures on the tile.
    std::set<uint64_t> creaturesAt(const HexCoord& pos) { return terrain->getTile(pos).getCreatures(); }
    int livingCreaturesOfType(uint64_t typeId) {
        int count = 0;
        for (const auto& [id, creature] : world.getAllCreatures()) {
            if (creature->getProperty(HexCreature::TYPE, ability_world::EFFECTIVE) == static_cast<int32_t>(typeId) &&
                creature->getProperty(HexCreature::ALIVE, ability_world::EFFECTIVE) == 1) {
                ++count;
            }
        }
        return count;
    }

    HexAbilityLibrary library;
};

} // namespace utility_world
