// A flat server world for the beam and raise abilities, with the shipped
// tiles, tile lists, plants, visual effects, loot tables and items loaded and
// their loot maps built, as at start-up. Ability types under test are defined
// in a library of the test's own from key/value lines, their dice rolls are
// handed to the world's dice-roll manager, and instances go to the world.
// The user stands at (8, 8, 1) on the grass, facing direction 2.
#pragma once

#include "../items/ShippedLootAndCrafting.h"
#include "AbilityWorldFixture.h"
#include "abilities/HexAbilityLibrary.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTileLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace beam_world {

using ability_world::AbilityWorldTest;
using flat_world::EFFECTIVE;
using flat_world::EventRecorder;
using flat_world::Recorded;

inline void loadShippedDefinitions() {
    shipped::loadLootAndCrafting();
    static const bool mapped = [] {
        HexTileLibrary::getInstance()->initialize_loot_map();
        HexItemLibrary::getInstance()->initialize_loot_map();
        return true;
    }();
    (void)mapped;
}

inline uint64_t effectId(const std::string& name) {
    const uint64_t id = HexVisualEffectLibrary::getInstance()->getVisualEffectId(name);
    EXPECT_NE(id, 0u) << "no shipped effect " << name;
    return id;
}

class BeamWorldTest : public AbilityWorldTest {
protected:
    static constexpr uint64_t USER = 2401;
    static constexpr HexCoord USER_POS{8, 8, 1};

    void SetUp() override {
        loadShippedDefinitions();
        AbilityWorldTest::SetUp();
        user = addCaster(USER, USER_POS);
        face(2);
        runTick(START_TICK + 500); // past the first cooldown of fresh abilities
    }

    // Defines a type from its lines and makes one instance in the world.
    template <typename Ability>
    Ability* define(const std::string& name, const HexFileLoader::Entries& entries) {
        const uint64_t typeId = library.defineAbility(name, entries);
        EXPECT_NE(typeId, 0u);
        for (const auto& [rollId, roll] : library.getAbilityDiceRolls()) {
            world.getDiceRollManager()->registerRoll(rollId, roll);
        }
        auto* ability = dynamic_cast<Ability*>(addAbility(library.makeAbility(&world, typeId, 0)));
        EXPECT_NE(ability, nullptr) << name << " is not of the expected kind";
        return ability;
    }
    void face(int32_t direction) {
        user->setProperty(HexCreature::ORIENTATION, direction, EFFECTIVE);
        drain();
    }
    // Uses the ability at the current tick without any check, as the manager does after its own.
    void use(HexAbility* ability, const HexCoord& target = HexCoord(0, 0, 0)) {
        ability->execute(USER, target, HexFace::Face(6), 0);
        drain();
    }
    uint64_t tileAt(const HexCoord& pos) { return terrain->getTile(pos).getTypeId(); }
    static uint64_t tile(const std::string& name) { return flat_world::tileId(name); }
    // The POS of each recorded event of the kind, with its tick.
    static std::vector<std::pair<uint32_t, HexCoord>> positions(const std::vector<Recorded>& events,
                                                                HexEvent::EventType type,
                                                                HexEvent::DataType key = HexEvent::POS) {
        std::vector<std::pair<uint32_t, HexCoord>> out;
        for (const Recorded& entry : events) {
            if (entry.type == type) out.emplace_back(entry.tick, entry.event->getValue<HexCoord>(key));
        }
        return out;
    }

    HexAbilityLibrary library;
    HexCreature* user = nullptr;
};

} // namespace beam_world
