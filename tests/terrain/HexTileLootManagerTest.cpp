// Tiles placed by items lying under them, and tiles looted by use or by
// abilities, on the flat world with the shipped tiles, items and loots.
#include "../abilities/BeamWorldFixture.h"
#include "items/HexItemLibrary.h"
#include "network/PeerRequestCheck.h"
#include "terrain/HexItemTileManager.h"
#include "terrain/HexTileLootManager.h"

#include <gtest/gtest.h>

namespace {

using beam_world::BeamWorldTest;
using flat_world::EFFECTIVE;
using flat_world::EventRecorder;
using flat_world::Recorded;
using E = HexEvent;

constexpr uint64_t WALKER = 2402;

class HexTileLootManagerTest : public BeamWorldTest {
protected:
    void SetUp() override {
        BeamWorldTest::SetUp();
        grass = tile("grass");
        air = tile("air");
        bush = tile("berry_bush");
        messages = std::make_unique<ability_world::InfoMessages>();
    }
    void use(const HexCoord& pos, int32_t face, uint64_t creatureId) {
        EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(pos, static_cast<HexFace::Face>(face), creatureId));
        drain();
    }
    void place(uint64_t type, const HexCoord& pos) {
        terrain->setTile(pos, type);
        drain();
    }
    static int count(const std::vector<Recorded>& events, E::EventType type) {
        int n = 0;
        for (const Recorded& entry : events) n += entry.type == type ? 1 : 0;
        return n;
    }
    uint64_t itemsAround(int32_t height) {
        uint64_t n = 0;
        for (int q = 0; q < 16; ++q)
            for (int r = 0; r < 16; ++r) n += terrain->getTile(HexCoord(q, r, height)).getItems().size();
        return n;
    }

    uint64_t grass = 0;
    uint64_t air = 0;
    uint64_t bush = 0;
    std::unique_ptr<ability_world::InfoMessages> messages; // made once the bus is fresh
};

TEST_F(HexTileLootManagerTest, AnItemStandsAsItsTileOneLevelUpWhileItLiesThere) {
    EventRecorder updates({E::TILE_UPDATE_EVENT});
    const HexCoord floor(3, 4, 1);
    const HexCoord above(3, 4, 2);
    HexItem* door = makeOn("wooden_door", floor);
    EXPECT_EQ(tileAt(above), tile("wooden_door_closed"));
    drain();
    std::vector<Recorded> events = updates.take();
    int typeChanges = 0;
    for (const Recorded& e : events)
        if (e.event->getValue<uint32_t>(E::TILE_UPDATE_TYPE) == HexTile::TYPE_CHANGED) {
            ++typeChanges;
            EXPECT_EQ(e.event->getValue<HexCoord>(E::POS), above);
        }
    EXPECT_EQ(typeChanges, 1);

    // Taken away: the cell is air again, whatever stands there by then.
    HexItemTileManager* tiles = world.getItemTileManager();
    place(tile("stone"), above);
    tiles->removeItemFromTile(door, floor);
    EXPECT_EQ(tileAt(above), air);

    // An ordinary item places nothing and clears nothing.
    place(tile("stone"), above);
    HexItem* apple = make("apple");
    tiles->addItemToTile(apple, floor);
    tiles->removeItemFromTile(apple, floor);
    EXPECT_EQ(tileAt(above), tile("stone"));
}

TEST_F(HexTileLootManagerTest, AnItemOnTheTopLevelOrOffTheTerrainPlacesNoTile) {
    HexItemTileManager* tiles = world.getItemTileManager();
    HexItem* door = make("wooden_door");
    EventRecorder updates({E::TILE_UPDATE_EVENT});
    for (const HexCoord& pos : {HexCoord(3, 4, 63), HexCoord(-1, 4, 1), HexCoord(3, 16, 1), HexCoord(3, 4, 2147483647)}) {
        tiles->addItemToTile(door, pos);
        tiles->removeItemFromTile(door, pos);
    }
    drain();
    EXPECT_TRUE(updates.take().empty());
    EXPECT_EQ(tileAt(HexCoord(3, 4, 0)), tile("dirt")) << "never wrapped into the bottom of the column";
}

TEST_F(HexTileLootManagerTest, LootingTurnsTheTileToAirAndSpawnsItsLootBelow) {
    EventRecorder events({E::TILE_LOOTED_EVENT, E::TILE_UPDATE_EVENT, E::TRIGGER_EFFECT_EVENT});
    HexTileLootManager* loot = world.getTileLootManager();

    // A type without loot: nothing changes, nothing is announced.
    loot->lootTile(HexCoord(5, 5, 1), 0);
    drain();
    EXPECT_EQ(tileAt(HexCoord(5, 5, 1)), grass);
    EXPECT_TRUE(events.take().empty());

    const HexCoord bushCell(5, 5, 2);
    place(bush, bushCell);
    events.take();
    loot->lootTile(bushCell, 0);
    drain();
    EXPECT_EQ(tileAt(bushCell), air);
    std::vector<Recorded> got = events.take();
    ASSERT_EQ(count(got, E::TILE_LOOTED_EVENT), 1);
    for (const Recorded& e : got) {
        if (e.type == E::TILE_LOOTED_EVENT) {
            EXPECT_EQ(e.event->getValue<HexCoord>(E::POS), bushCell);
            EXPECT_EQ(e.event->getValue<uint64_t>(E::TILE_TYPE_ID), bush);
        }
    }
    EXPECT_GT(itemsAround(1), 0u) << "the berries lie on the grass";

    // A loot of the caller's own with an effect: played on the cell below, by nobody.
    const uint64_t chest = HexLootLibrary::getInstance()->getLootId("broken_chest");
    ASSERT_NE(chest, 0u);
    place(tile("stone"), bushCell);
    events.take();
    loot->lootTile(bushCell, chest);
    drain();
    got = events.take();
    ASSERT_EQ(count(got, E::TRIGGER_EFFECT_EVENT), 1);
    for (const Recorded& e : got) {
        if (e.type == E::TRIGGER_EFFECT_EVENT) {
            EXPECT_EQ(e.event->getValue<HexCoord>(E::POS), HexCoord(5, 5, 1));
            EXPECT_EQ(e.event->getValue<uint64_t>(E::CREATURE_ID), 0u);
        }
    }
}

TEST_F(HexTileLootManagerTest, UsingALootableTileWithinReachLootsIt) {
    addCreature(WALKER, HexCoord(4, 5, 1)); // clearance 2
    const HexCoord bushCell(5, 5, 2);
    place(bush, bushCell);
    EventRecorder looted({E::TILE_LOOTED_EVENT});

    // The top face of the grass under the bush: the bush is selectable itself,
    // so the grass is meant, which is not lootable.
    use(HexCoord(5, 5, 1), HexFace::FACE_TOP, WALKER);
    EXPECT_EQ(tileAt(bushCell), bush);

    use(bushCell, HexFace::FACE_TOP, WALKER);
    EXPECT_EQ(tileAt(bushCell), air);
    EXPECT_EQ(looted.take().size(), 1u);
    EXPECT_TRUE(messages->take().empty());

    // Only the user's own creature counts: an unknown id loots nothing and
    // hears nothing (its placeholder stands at the origin).
    place(bush, HexCoord(0, 1, 2));
    use(HexCoord(0, 1, 2), HexFace::FACE_TOP, 99999);
    EXPECT_EQ(tileAt(HexCoord(0, 1, 2)), bush);
    EXPECT_TRUE(messages->take().empty());
}

TEST_F(HexTileLootManagerTest, TheCellUnderTheTileCountsForReach) {
    // Clearance 0 at height 1: the bush at 2 is one level up, the cell under it level.
    HexCreature* low = addCreature(WALKER, HexCoord(4, 5, 1));
    low->setProperty(HexCreature::CLEARANCE_HEIGHT, 0, EFFECTIVE);
    drain();
    const HexCoord bushCell(5, 5, 2);
    place(bush, bushCell);
    use(bushCell, HexFace::FACE_0, WALKER);
    EXPECT_EQ(tileAt(bushCell), air);

    // Two levels up is out of reach even through the cell under it.
    place(tile("stone"), bushCell);
    place(bush, HexCoord(5, 5, 3));
    use(HexCoord(5, 5, 3), HexFace::FACE_0, WALKER);
    EXPECT_EQ(tileAt(HexCoord(5, 5, 3)), bush);
    EXPECT_EQ(messages->take(), (std::vector<ability_world::Message>{{WALKER, "You can't reach there", 40, 185, 40}}));
}

TEST_F(HexTileLootManagerTest, EveryUseOutOfReachIsAnsweredOnceWhateverTheTile) {
    addCreature(WALKER, HexCoord(3, 5, 1));
    const ability_world::Message tooFar{WALKER, "You can't reach there", 40, 185, 40};
    place(bush, HexCoord(5, 5, 2));
    place(tile("wooden_door_closed"), HexCoord(5, 6, 2));
    use(HexCoord(5, 5, 2), HexFace::FACE_TOP, WALKER);
    use(HexCoord(5, 6, 1), HexFace::FACE_TOP, WALKER);
    use(HexCoord(5, 7, 1), HexFace::FACE_TOP, WALKER);
    EXPECT_EQ(tileAt(HexCoord(5, 5, 2)), bush);
    EXPECT_EQ(tileAt(HexCoord(5, 6, 2)), tile("wooden_door_closed"));
    EXPECT_EQ(messages->take(), (std::vector<ability_world::Message>{tooFar, tooFar, tooFar}));
}

TEST_F(HexTileLootManagerTest, APeerUsesTilesOnlyWithItsOwnCreature) {
    const auto request = HexEvent::makeTileUseRequestEvent(HexCoord(5, 5, 2), HexFace::FACE_TOP, WALKER);
    EXPECT_TRUE(HexTileLootManager::mayPeerRequestTileUse(*request, WALKER));
    EXPECT_FALSE(HexTileLootManager::mayPeerRequestTileUse(*request, WALKER + 1));
    EXPECT_FALSE(HexTileLootManager::mayPeerRequestTileUse(*request, 0));
}

} // namespace
