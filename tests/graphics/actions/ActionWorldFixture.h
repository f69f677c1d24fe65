// A flat server world with the shipped tiles, tile lists, abilities and items,
// an interface manager of 1920 x 1080 without a window, and helpers that post
// what the player's keys, the pointer and the neighbouring windows would: the
// windows of the action HUD are driven through their events alone.
#pragma once

#include "../../abilities/AbilityWorldFixture.h"
#include "HexWorld.h"
#include "client/HexInputLibrary.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "graphics/SpriteManager.h"
#include "graphics/interface/DebugInterface.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace action_world {

// The sprite names first, as at start-up: the abilities' icons and the items'
// sprites resolve through them; then the tile lists, which name tile types.
inline void loadShippedSpritesAndTileLists() {
    // A function-local static runs its initialiser on the first call only, so the files are read
    // once per process however many tests call this from SetUp.
    static const bool loaded = [] {
        SpriteManager::getInstance()->loadImages(std::string(QUILLMARSH_SOURCE_DIR) + "/data/graphics");
        flat_world::loadShippedTiles();
        // initialize takes its arguments in the form main gets them; argv needs a writable char*,
        // hence a named std::string that outlives the call instead of a literal.
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        HexTileListLibrary::getInstance()->initialize(1, argv);
        return true;
    }();
    (void)loaded;
}

// The fields of one ABILITY_USE_REQUEST_EVENT.
struct UseRequest {
    uint64_t creatureId;
    uint64_t abilityId;
    HexCoord pos;
    int32_t face;
    uint64_t targetId;
    // Compares all five fields, so a test can check a whole vector of expected requests in one
    // assertion.
    bool operator==(const UseRequest&) const = default;
};

// GoogleTest finds this through the namespace of UseRequest and prints readable fields when a
// comparison fails, where it would otherwise dump raw bytes.
inline std::ostream& operator<<(std::ostream& out, const UseRequest& r) {
    return out << "use(" << r.creatureId << ", " << r.abilityId << ", " << r.pos.toStr() << ", face " << r.face
               << ", target " << r.targetId << ")";
}

// The values fill UseRequest by position, so their order must follow the declaration of its
// fields. The event has to be an ABILITY_USE_REQUEST_EVENT; takeUseRequests checks that before
// calling.
inline UseRequest useRequestOf(const HexEvent& event) {
    return {event.getValue<uint64_t>(HexEvent::CREATURE_ID), event.getValue<uint64_t>(HexEvent::ABILITY_ID),
            event.getValue<HexCoord>(HexEvent::TARGET_POS), event.getValue<int32_t>(HexEvent::TILE_FACE),
            event.getValue<uint64_t>(HexEvent::TARGET_ID)};
}

class ActionWorldTest : public ability_world::AbilityWorldTest {
protected:
    static constexpr uint64_t PLAYER = 501;
    static constexpr uint64_t OTHER = 502;

    void SetUp() override {
        // Goes before the base SetUp so that sprite names are known before the ability world is
        // prepared.
        loadShippedSpritesAndTileLists();
        ability_world::AbilityWorldTest::SetUp();
        interface = std::make_unique<DebugInterface>(0, nullptr, &world);
        interface->setSize(1920, 1080, 1920, 1080);
    }
    void TearDown() override {
        // The interface was given the address of world, so it is destroyed before the base fixture
        // takes its own state down.
        interface.reset();
        ability_world::AbilityWorldTest::TearDown();
    }

    // Posts and dispatches one input action.
    static void input(HexInputLibrary::Action action, int32_t keyAction) {
        // Queues the event and drains at once, so a test can check the result on its next line.
        EventHandler::addEvent(HexEvent::makeInputActionEvent(action, keyAction, 0));
        drain();
    }
    static void press(HexInputLibrary::Action action) { input(action, HexInputLibrary::KEY_PRESS); }
    static void release(HexInputLibrary::Action action) { input(action, HexInputLibrary::KEY_RELEASE); }
    // Each half is drained separately: the press has been handled before the release is posted.
    static void click(HexInputLibrary::Action action) {
        press(action);
        release(action);
    }
    static void mouseTo(double x, double y) {
        // The event carries whole pixels and the cast drops the fraction: 612.7 is posted as 612.
        EventHandler::addEvent(HexEvent::makeMouseMoveEvent(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        drain();
    }
    // The ground point posted is always the origin, whatever the tile; only tile and face vary.
    static void pointAt(const HexCoord& tile, int32_t face = 6) {
        EventHandler::addEvent(HexEvent::makeMouseWorldMoveEvent(tile, HexFace::Face(face), {0, 0, 0}));
        drain();
    }
    static void selectCreature(uint64_t id) {
        EventHandler::addEvent(HexEvent::makeCreatureSelectedEvent(id));
        drain();
    }
    static void selectItem(uint64_t id) {
        EventHandler::addEvent(HexEvent::makeItemSelectedEvent(id));
        drain();
    }
    static void pointAtSlot(uint64_t container, uint32_t index) {
        EventHandler::addEvent(HexEvent::makeMouseInventorySlotEvent(container, index));
        drain();
    }

    // A caster with an inventory of four hand slots.
    HexCreature* addPlayer(uint64_t id, const HexCoord& pos) {
        HexCreature* creature = addCaster(id, pos);
        const uint64_t inventory = addContainer(4);
        for (int32_t slot = 0; slot < 4; ++slot) container(inventory)->setSlotType(slot, HexContainer::HAND_SLOT);
        // Both layers are written because inventoryOf reads the effective one, which setting the
        // base alone is not relied on to update.
        for (auto layer : {HexCreature::BASE_PROPERTIES, flat_world::EFFECTIVE}) {
            // The property holds 32 bits, so the container's id must fit in an int32_t to come
            // back unchanged from inventoryOf.
            creature->setProperty(HexCreature::INVENTORY_ID, static_cast<int32_t>(inventory), layer);
        }
        return creature;
    }
    static uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, flat_world::EFFECTIVE));
    }
    // The creature receives only the id; the pointer is returned for the test to adjust the
    // ability, such as its last use tick. The order of calls matters to tests that address slots
    // by number: the third ability given is expected in slot 2.
    HexAbility* giveAbility(HexCreature* creature, const std::string& name) {
        HexAbility* ability = makeAbility(name);
        creature->addAbility(ability->getId());
        drain();
        return ability;
    }

    // Keeps the requests in recorded order. Other events handed over by the same take() are
    // dropped, so a test that needs them too must read the recorder itself.
    std::vector<UseRequest> takeUseRequests(flat_world::EventRecorder& recorder) {
        std::vector<UseRequest> requests;
        for (const auto& entry : recorder.take()) {
            if (entry.type == HexEvent::ABILITY_USE_REQUEST_EVENT) requests.push_back(useRequestOf(*entry.event));
        }
        return requests;
    }

    std::unique_ptr<DebugInterface> interface;
};

} // namespace action_world
