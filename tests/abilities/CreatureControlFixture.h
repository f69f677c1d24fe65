// A flat server world with the shipped tiles, items, abilities and creature
// types loaded, for the tests of the creature-control kinds: creatures that
// carry an inventory (so items can be handed between them), the shipped
// "slave_brain", and items made of any item type with a chosen ability
// instance placed on them before the world registers the item.
#pragma once

#include "AbilityWorldFixture.h"
#include "../creatures/ShippedCreatureTypes.h"
#include "behavior/HexBrainLibrary.h"
#include "creatures/HexCreatureMasterManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace creature_control {

using flat_world::EFFECTIVE;
using C = HexCreature;

// The shipped slave brain in the process-wide brain library.
inline uint64_t slaveBrainId() {
    static const uint64_t id = [] {
        HexBrainLibrary* brains = HexBrainLibrary::getInstance();
        if (brains->getBrainId("slave_brain") == 0) {
            testing::internal::CaptureStdout();
            brains->loadBrainFile(std::string(QUILLMARSH_SOURCE_DIR) + "/data/brains/slaves.txt");
            testing::internal::GetCapturedStdout();
        }
        return brains->getBrainId("slave_brain");
    }();
    return id;
}

class CreatureControlTest : public ability_world::AbilityWorldTest {
protected:
    void SetUp() override {
        ability_world::AbilityWorldTest::SetUp();
        loadShippedCreatureTypes();
        masters = world.getControlCreatureManager();
        ASSERT_NE(masters, nullptr);
    }

    // A living creature at pos with an inventory of six generic slots, 50
    // stamina and nutrition and 100 of each mana colour, none regenerating.
    HexCreature* addCarrier(uint64_t id, const HexCoord& pos, int32_t mana = 100) {
        C::Properties values{};
        values[C::VALID] = 1;
        values[C::ALIVE] = 1;
        values[C::MOVE_DELAY] = 100;
        values[C::STEP_HEIGHT] = 1;
        values[C::CLEARANCE_HEIGHT] = 2;
        values[C::MAX_HEALTH] = 10;
        values[C::CURRENT_HEALTH] = 10;
        values[C::HEALTH_TICK] = static_cast<int32_t>(now());
        values[C::MAX_STAMINA] = 1000;
        values[C::CURRENT_STAMINA] = 50;
        values[C::MAX_NUTRITION] = 100000;
        values[C::CURRENT_NUTRITION] = 100000;
        for (ManaColor color : {BLUE, RED, BROWN, WHITE, BLACK}) {
            values[C::getManaTickingProperties(color).max] = 100;
            values[C::getManaTickingProperties(color).current] = mana;
        }
        const uint64_t inventory = addContainer(6);
        container(inventory)->setCreatureOwner(id);
        values[C::INVENTORY_ID] = static_cast<int32_t>(inventory);
        auto made = std::make_unique<HexCreature>(id, values);
        made->setAllProperties(values, EFFECTIVE);
        world.addCreature(std::move(made));
        HexCreature* added = world.getCreature(id);
        world.setCreature(added, pos);
        drain();
        return added;
    }
    static uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(C::INVENTORY_ID, EFFECTIVE));
    }
    static int32_t mana(const HexCreature* creature, ManaColor color) {
        return creature->getProperty(C::getManaTickingProperties(color).current, EFFECTIVE);
    }

    // An item of the shipped type carrying the ability, registered with the
    // world as the item library does it (abilities first), placed nowhere.
    template <typename Ability>
    Ability* addToItem(std::unique_ptr<Ability> ability, HexItem*& item, const std::string& itemType = "ruler") {
        Ability* raw = ability.get();
        std::unique_ptr<HexItem> made = HexItemLibrary::getInstance()->makeItem(&world, itemTypeId(itemType), false);
        made->addAbility(raw->getId());
        world.addAbility(std::move(ability));
        item = made.get();
        world.addItem(std::move(made));
        return raw;
    }
    static uint64_t itemTypeId(const std::string& name) { return item_world::itemType(name); }

    // Moves the game on by one tick, past the tick at which abilities made
    // now look up their item.
    void nextTick() { runTick(now() + 1); }

    HexCreatureMasterManager* masters = nullptr;
};

} // namespace creature_control
