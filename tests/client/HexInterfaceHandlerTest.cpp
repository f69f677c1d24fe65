// The pointer logic over a flat server world: what the mouse picks and
// selects, the drags and the one request each drop sends, the double click,
// the path move, pause and cancel. The mouse and the windows are announced as
// the renderer and the windows announce them; the clock of the double click
// is the test's.
#include "client/HexInterfaceHandler.h"

#include "FlatWorldFixture.h"
#include "client/HexInputLibrary.h"
#include "graphics/items/SlotHoverAnnouncer.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"
#include "items/HexItemMovementHandler.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace flat_world;
using namespace std::chrono_literals;
using E = HexEvent;
using Action = HexInputLibrary::Action;

constexpr int32_t RELEASE = HexInputLibrary::KEY_RELEASE;
constexpr int32_t PRESS = HexInputLibrary::KEY_PRESS;
// The modifiers are bits and can be combined with |, as the drag test does with SHIFT | CONTROL.
constexpr int32_t SHIFT = HexInterfaceHandler::SHIFT_MODIFIER;
constexpr int32_t CONTROL = HexInterfaceHandler::CONTROL_MODIFIER;

// The player stands on (4,4,1) with an inventory of four slots; another
// creature on (6,4,1). Cells named on the grass level.
const HexCoord PLAYER_CELL(4, 4, 1);
const HexCoord OTHER_CELL(6, 4, 1);
const HexCoord GROUND(5, 5, 1);
const HexCoord ELSEWHERE(7, 7, 1);
// Five levels above GROUND in the same column, where the tile is not drawn and the mouse therefore
// picks nothing.
const HexCoord AIR(5, 5, 6);
constexpr uint64_t PLAYER = 11;
constexpr uint64_t OTHER = 12;
// SetUp uses this id twice, as the INVENTORY_ID property of the player and as the id of the
// container added to the world. The two must agree for the handler to find the player's inventory.
constexpr uint64_t INVENTORY = 5001;
// SetUp does not create this one. A test that needs it adds the container and then sets the
// CONTAINER_ID of an item to it, which makes that item a bag.
constexpr uint64_t BAG_CONTAINER = 5002;

// Drives the handler through the event bus alone: the helpers queue an event and drain the bus, so
// the handler has reacted before the next line runs, and the recorder keeps what it sent in
// answer. Hover, slot and window state stay in the handler between calls, so a test has to undo
// what it no longer wants, for example with slotUnderMouse(0, 0).
class HexInterfaceHandlerTest : public FlatWorldTest {
protected:
    // The base runs first because it resets the bus, which would drop the subscriptions of
    // anything made earlier. The world is filled before the handler is built on it.
    void SetUp() override {
        FlatWorldTest::SetUp();
        HexCreature::Properties values = walkerProperties();
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(INVENTORY);
        placeCreature(PLAYER, values, PLAYER_CELL);
        addCreature(OTHER, OTHER_CELL);
        world.getContainerManager()->addContainer(std::make_unique<HexContainer>(INVENTORY, 4, &world));
        // Only the types listed here are recorded. Messages to the player are not among them, so
        // the tests that check INFO_MESSAGE_EVENT make a second recorder.
        recording = std::make_unique<EventRecorder>(std::vector<E::EventType>{
            E::TERRAIN_CREATURE_SELECTED_EVENT, E::ITEM_SELECTED_EVENT, E::CREATURE_SELECTED_EVENT,
            E::CURSOR_CUSTOM_UPDATE_EVENT, E::ITEM_DRAG_REQUEST_EVENT, E::ITEM_DROP_REQUEST_EVENT,
            E::ITEM_PICK_REQUEST_EVENT, E::ITEM_SWAP_REQUEST_EVENT, E::ABILITY_SLOT_SET_ITEM_REQUEST_EVENT,
            E::TARGET_REQUEST_EVENT, E::CREATURE_PATH_MOVE_REQUEST, E::CREATURE_STOP_REQUEST_EVENT,
            E::CREATURE_ROTATE_REQUEST_EVENT, E::PAUSE_GAME_REQUEST_EVENT});
        handler = std::make_unique<HexInterfaceHandler>(&world);
        // The lambda reads the member at each call, so adding to now in a test moves the handler's
        // clock at once and no test has to sleep.
        handler->setClock([this] { return now; });
        // Client id 0 stands for this window's own player. From here on the handler controls
        // PLAYER, the creature its requests name.
        EventHandler::addEvent(E::makeCreatureControlEvent(0, PLAYER));
        drain();
        // Drops what the preparation itself caused, so a test begins with an empty recording.
        recording->take();
    }
    // The handler and the recorder go before the base takes down what they work on: the handler
    // holds a pointer to the world, and the recorder has its subscriptions on the bus.
    void TearDown() override {
        handler.reset();
        recording.reset();
        FlatWorldTest::TearDown();
    }

    // A stack of the given size, with a graphics id, lying nowhere yet.
    uint64_t newItem(int32_t stack, int32_t graphics) {
        // The braces set the properties not named below to zero. Items share TYPE 1 and a maximum
        // stack of 100 and can therefore join each other; tests that need items that do not mix
        // change TYPE afterwards.
        HexItem::Properties values{};
        values[HexItem::VALID] = 1;
        values[HexItem::TYPE] = 1;
        values[HexItem::GRAPHICS] = graphics;
        values[HexItem::MAX_STACK_SIZE] = 100;
        values[HexItem::CURRENT_STACK_SIZE] = stack;
        values[HexItem::SLOT_TYPE] = HexItem::INVENTORY_SLOT;
        const uint64_t id = nextItemId++;
        // The world takes ownership, which is why the tests work with the id and ask the world for
        // the item when they need it.
        world.addItem(std::make_unique<HexItem>(id, values));
        return id;
    }
    // Places the item through the movement handler and drains, so the events of the placing are
    // over when it returns. The graphics id matters only to the cursor test, which passes its own.
    uint64_t groundItem(const HexCoord& cell, int32_t stack, int32_t graphics = 77) {
        const uint64_t id = newItem(stack, graphics);
        world.getItemMovementHandler()->addItemToPos(id, cell);
        drain();
        return id;
    }
    uint64_t slotItem(uint64_t container, int32_t slot, int32_t stack) {
        const uint64_t id = newItem(stack, 77);
        world.getItemMovementHandler()->addItemToContainer(id, container, slot);
        drain();
        return id;
    }

    // Announces the cell and face under the pointer, with the cell's own position as the point in
    // the world. The default is the top face because a creature is picked on no other.
    void mouseAt(const HexCoord& cell, HexFace::Face face = HexFace::FACE_TOP) {
        EventHandler::addEvent(E::makeMouseWorldMoveEvent(cell, face, cell.toXYZ()));
        drain();
    }
    // A move in window coordinates, separate from the world cell of mouseAt. The position can be
    // the same each time, since the event itself is what makes a drag show its cursor.
    void mouseMoves() {
        EventHandler::addEvent(E::makeMouseMoveEvent(100, 100));
        drain();
    }
    // The slot stays under the mouse until another event replaces it. Container 0 means no slot,
    // and tests send it before they go on to the ground.
    void slotUnderMouse(uint64_t container, uint32_t slot) {
        EventHandler::addEvent(E::makeMouseInventorySlotEvent(container, slot));
        drain();
    }
    void overWindow(bool over) {
        EventHandler::addEvent(E::makeMouseOverMenuEvent(over));
        drain();
    }
    void act(Action action, int32_t keyAction, int32_t mods = 0) {
        EventHandler::addEvent(E::makeInputActionEvent(action, keyAction, mods));
        drain();
    }
    // A press, a mouse move and a release of SELECT, the mouse ending at target.
    void drag(const HexCoord& from, const HexCoord& to, int32_t mods = 0) {
        mouseAt(from);
        act(HexInputLibrary::SELECT, PRESS, mods);
        mouseMoves();
        mouseAt(to);
        act(HexInputLibrary::SELECT, RELEASE, mods);
    }
    // The recorded item, ability-bar and target requests, with everything else dropped.
    std::vector<Recorded> requests() {
        std::vector<Recorded> kept;
        // take empties the recorder, so one call uses up the batch, including the selections and
        // cursor changes dropped here. A new kind of request has to be added both to this switch
        // and to the recorder's list in SetUp, or the tests will not see it.
        for (Recorded& entry : recording->take()) {
            switch (entry.type) {
            case E::ITEM_DRAG_REQUEST_EVENT:
            case E::ITEM_DROP_REQUEST_EVENT:
            case E::ITEM_PICK_REQUEST_EVENT:
            case E::ITEM_SWAP_REQUEST_EVENT:
            case E::ABILITY_SLOT_SET_ITEM_REQUEST_EVENT:
            case E::TARGET_REQUEST_EVENT:
            case E::CREATURE_PATH_MOVE_REQUEST:
            case E::CREATURE_STOP_REQUEST_EVENT:
            case E::CREATURE_ROTATE_REQUEST_EVENT:
            case E::PAUSE_GAME_REQUEST_EVENT: kept.push_back(entry); break;
            default: break;
            }
        }
        return kept;
    }
    // Like requests, this empties the recorder: events of other types that came in the same batch
    // are gone afterwards.
    std::vector<Recorded> ofType(E::EventType type) {
        std::vector<Recorded> kept;
        for (Recorded& entry : recording->take()) {
            if (entry.type == type) kept.push_back(entry);
        }
        return kept;
    }

    // The handler's clock. Tests add a second between separate clicks, well over the 400 ms within
    // which two presses count as a double click.
    std::chrono::nanoseconds now = 10s;
    uint64_t nextItemId = 3001;
    std::unique_ptr<HexInterfaceHandler> handler;
    // Made after the fixture's bus reset, which would drop its subscriptions.
    std::unique_ptr<EventRecorder> recording;
};

TEST_F(HexInterfaceHandlerTest, PickingAnnouncesOnlyChangesAndACreatureOnlyOnATopFace) {
    // The apple lies on the cell of the other creature, so a single mouse move changes both the
    // picked creature and the picked item.
    const uint64_t apple = groundItem(OTHER_CELL, 1);

    mouseAt(OTHER_CELL);
    std::vector<Recorded> seen = recording->take();
    // The order is checked along with the count: the creature in the world, the item, then the
    // creature that counts as selected, which outside windows follows from the first.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, E::TERRAIN_CREATURE_SELECTED_EVENT);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), OTHER);
    EXPECT_EQ(seen[1].type, E::ITEM_SELECTED_EVENT);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::ITEM_ID), apple);
    EXPECT_EQ(seen[2].type, E::CREATURE_SELECTED_EVENT) << "the world's creature is selected outside windows";
    EXPECT_EQ(seen[2].event->getValue<uint64_t>(E::CREATURE_ID), OTHER);
    EXPECT_EQ(handler->getSelectedCreatureId(), OTHER);

    mouseAt(OTHER_CELL);
    EXPECT_TRUE(recording->take().empty()) << "nothing changed, nothing announced";

    // A side face: no creature; the pile lies on the top face only.
    mouseAt(OTHER_CELL, HexFace::FACE_2);
    seen = recording->take();
    // The side face clears both picks, and the selected creature changes with them, which makes
    // three events again.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::ITEM_ID), 0u);

    // A tile that is not drawn shows nothing; both were already 0.
    mouseAt(OTHER_CELL);
    // Going back to the top face picks the creature and the apple again, so that the move to AIR
    // has something to clear. From the side face it would change nothing, and nothing would be
    // announced.
    recording->take();
    mouseAt(AIR);
    seen = recording->take();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(seen[1].event->getValue<uint64_t>(E::ITEM_ID), 0u);
    EXPECT_EQ(seen[2].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
}

TEST_F(HexInterfaceHandlerTest, OverAWindowTheHoveredListEntryIsSelectedAndLeavingSelectsTheWorldsCreature) {
    mouseAt(OTHER_CELL);
    recording->take();
    // The hovered list entry is remembered even though it selects nothing yet: the move over the
    // window below selects PLAYER without a second announcement.
    EventHandler::addEvent(E::makeMenuCreatureSelectedEvent(PLAYER));
    drain();
    EXPECT_TRUE(ofType(E::CREATURE_SELECTED_EVENT).empty()) << "outside the windows the list does not select";

    overWindow(true);
    std::vector<Recorded> selected = ofType(E::CREATURE_SELECTED_EVENT);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);

    // No mouse move follows. The creature picked in the world was kept while the pointer was over
    // the window, and it is selected again at once.
    overWindow(false);
    selected = ofType(E::CREATURE_SELECTED_EVENT);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].event->getValue<uint64_t>(E::CREATURE_ID), OTHER);
}

TEST_F(HexInterfaceHandlerTest, TheModifiersChooseHowMuchOfAStackADragMoves) {
    struct Case {
        int32_t stack;
        int32_t mods;
        int32_t moved;
    };
    // Shift moves one and control half, rounded up: 10 gives 5 and 7 gives 4. With no modifier the
    // whole stack goes, and shift and control together also give the whole stack.
    for (const Case& c : {Case{10, SHIFT, 1}, Case{10, CONTROL, 5}, Case{7, CONTROL, 4}, Case{10, 0, 10},
                          Case{10, SHIFT | CONTROL, 10}}) {
        const uint64_t stack = groundItem(GROUND, c.stack);
        recording->take();
        now += 1s; // no double click with the case before
        drag(GROUND, ELSEWHERE, c.mods);
        const std::vector<Recorded> sent = requests();
        ASSERT_EQ(sent.size(), 1u) << "stack " << c.stack << " mods " << c.mods;
        ASSERT_EQ(sent[0].type, E::ITEM_DRAG_REQUEST_EVENT);
        EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), stack);
        EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
        EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::POS), GROUND);
        EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::TARGET_POS), ELSEWHERE);
        EXPECT_EQ(sent[0].event->getValue<int32_t>(E::TILE_FACE), HexFace::FACE_TOP);
        EXPECT_EQ(sent[0].event->getValue<int32_t>(E::AMOUNT), c.moved) << "stack " << c.stack << " mods " << c.mods;
        // The server's handler took the drag; what is left goes before the next case.
        for (const HexCoord& cell : {GROUND, ELSEWHERE}) {
            // Loops over a copy because eraseItem changes the list of items on the tile. Anything
            // left on GROUND could be picked by the next case in place of its own stack, or join
            // it.
            for (uint64_t id : terrain->getTile(cell).getItemsCopy()) {
                world.getItemMovementHandler()->eraseItem(id);
            }
        }
        drain();
    }
}

TEST_F(HexInterfaceHandlerTest, ATileThatStandsForAnItemPicksAndDragsTheItemBelowIt) {
    const uint64_t crate = groundItem(GROUND, 1);
    // The item lies on level 1 and the mouse will be on level 2, in the tile drawn for it.
    const HexCoord above(GROUND.q, GROUND.r, GROUND.z + 1);
    // Air made the drawn body of an item lying one level lower.
    const uint64_t air = HexTileLibrary::getInstance()->getAirTileId();
    // The property row belongs to the tile type, so the change below affects air everywhere and
    // for later tests too. It is kept here to be put back.
    const HexTile::PropertyRow saved = HexTile::getTypeProperties(air);
    HexTile::PropertyRow body = saved;
    body[HexTile::VISIBLE] = 1;
    body[HexTile::ITEM_TILE] = 1;
    HexTile::setTypeProperties(air, body);

    mouseAt(above, HexFace::FACE_4);
    // Read while air still stands for the item, but compared only after the row is restored.
    const uint64_t picked = handler->getSelectedItemId();
    recording->take();
    act(HexInputLibrary::SELECT, PRESS);
    act(HexInputLibrary::SELECT, RELEASE);
    // Restored before the first assertion, because a failing ASSERT leaves the test at once and
    // would keep air visible for the tests after it.
    HexTile::setTypeProperties(air, saved);

    EXPECT_EQ(picked, crate);
    const std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u) << "released on the same mouse cell, yet taken from the cell below";
    ASSERT_EQ(sent[0].type, E::ITEM_DRAG_REQUEST_EVENT);
    // The source is the cell where the item lies, (5,5,1), and the target is the cell under the
    // mouse, (5,5,2). They differ, so a press and release without any movement is still a drag.
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::POS), GROUND);
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::TARGET_POS), above);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::TILE_FACE), HexFace::FACE_4);
}

TEST_F(HexInterfaceHandlerTest, TheCursorShowsTheDraggedItemFromTheFirstMouseMoveUntilTheRelease) {
    groundItem(GROUND, 6, 91);
    mouseAt(GROUND);
    recording->take();
    act(HexInputLibrary::SELECT, PRESS);
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(ofType(E::CURSOR_CUSTOM_UPDATE_EVENT).empty()) << "no move, no cursor";
    EXPECT_TRUE(requests().empty()) << "released where it lies";

    now += 1s;
    // Control on a stack of 6 drags 3, the size the cursor must show. The mouse moves carry no
    // modifiers, so the amount is settled by the press.
    act(HexInputLibrary::SELECT, PRESS, CONTROL);
    mouseMoves();
    mouseMoves();
    act(HexInputLibrary::SELECT, RELEASE);
    const std::vector<Recorded> cursors = ofType(E::CURSOR_CUSTOM_UPDATE_EVENT);
    ASSERT_EQ(cursors.size(), 2u) << "one on the first move, one on the release";
    EXPECT_EQ(cursors[0].event->getValue<uint64_t>(E::GRAPHICS_ID), 91u);
    EXPECT_EQ(cursors[0].event->getValue<int32_t>(E::STACK_SIZE), 3);
    // Graphics id 0 with a stack of 1 is the update that takes the item off the cursor.
    EXPECT_EQ(cursors[1].event->getValue<uint64_t>(E::GRAPHICS_ID), 0u);
    EXPECT_EQ(cursors[1].event->getValue<int32_t>(E::STACK_SIZE), 1);

    // A press on an empty cell drags nothing and changes no cursor.
    now += 1s;
    mouseAt(ELSEWHERE);
    act(HexInputLibrary::SELECT, PRESS);
    mouseMoves();
    // The release happens over the item at GROUND, but what is dragged was decided by the press on
    // the empty cell.
    mouseAt(GROUND);
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(ofType(E::CURSOR_CUSTOM_UPDATE_EVENT).empty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(HexInterfaceHandlerTest, EachDropSendsTheOneRequestOfItsSourceAndDestination) {
    // The inventory starts with held on slot 0 and the bag on slot 2, which leaves slots 1 and 3
    // free as destinations for the swap and the pick.
    const uint64_t held = slotItem(INVENTORY, 0, 2);
    const uint64_t bag = slotItem(INVENTORY, 2, 1);
    world.getContainerManager()->addContainer(std::make_unique<HexContainer>(BAG_CONTAINER, 3, &world));
    // This property is what turns the item into a bag: a drop on its slot then goes to
    // BAG_CONTAINER and not to the inventory slot.
    world.getItem(bag)->setProperty(HexItem::CONTAINER_ID, static_cast<int32_t>(BAG_CONTAINER));
    const uint64_t lying = groundItem(GROUND, 4);
    drain();
    recording->take();

    // Slot to the same slot: nothing.
    slotUnderMouse(INVENTORY, 0);
    act(HexInputLibrary::SELECT, PRESS);
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(requests().empty());

    // Slot to another slot: a swap from slot 0 to slot 1.
    now += 1s;
    act(HexInputLibrary::SELECT, PRESS);
    slotUnderMouse(INVENTORY, 1);
    act(HexInputLibrary::SELECT, RELEASE);
    std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_SWAP_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), held);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_ID), INVENTORY);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::CONTAINER_INDEX), 0);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), INVENTORY);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::CONTAINER_TARGET_INDEX), 1);
    // Without a modifier the whole stack of 2 is asked for.
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::AMOUNT), 2);

    // Whatever the swap did, the item is found on its slot again for the next cases.
    const uint64_t onSlot = world.getContainerManager()->getContainer(INVENTORY)->getItemOnSlot(0) != 0 ? 0 : 1;

    // Slot to the ground: a drop on the mouse cell and face.
    now += 1s;
    slotUnderMouse(INVENTORY, static_cast<uint32_t>(onSlot));
    act(HexInputLibrary::SELECT, PRESS);
    // The slot has to be cleared before the release, or the drop would still count as one onto the
    // inventory slot.
    slotUnderMouse(0, 0);
    mouseAt(ELSEWHERE, HexFace::FACE_3);
    act(HexInputLibrary::SELECT, RELEASE);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_DROP_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_ID), INVENTORY);
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::TARGET_POS), ELSEWHERE);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::TILE_FACE), HexFace::FACE_3);

    // The ground onto a free slot: a pick from the item's cell.
    now += 1s;
    mouseAt(GROUND);
    act(HexInputLibrary::SELECT, PRESS);
    // Slot 3 is empty, so the request names the inventory itself and this slot, unlike the bag
    // case below.
    slotUnderMouse(INVENTORY, 3);
    act(HexInputLibrary::SELECT, RELEASE);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_PICK_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), lying);
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::POS), GROUND);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), INVENTORY);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::CONTAINER_TARGET_INDEX), 3);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::AMOUNT), 4);

    // The ground onto the slot of a bag: into the bag's own container.
    const uint64_t second = groundItem(ELSEWHERE, 1);
    recording->take();
    now += 1s;
    // The pointer was last on slot 3 of the inventory. Without this the press would look at that
    // slot and not at the item on the ground.
    slotUnderMouse(0, 0);
    mouseAt(ELSEWHERE);
    act(HexInputLibrary::SELECT, PRESS);
    slotUnderMouse(INVENTORY, 2);
    act(HexInputLibrary::SELECT, RELEASE);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_PICK_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), second);
    // The slot under the mouse belongs to INVENTORY, yet the target is the container the bag on it
    // leads to.
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), BAG_CONTAINER);

    // Onto the ground while over a window: nothing. Onto an ability slot, over
    // a window or not: the ability bar is asked.
    now += 1s;
    slotUnderMouse(0, 0);
    mouseAt(ELSEWHERE);
    act(HexInputLibrary::SELECT, PRESS);
    // The window comes after the press: the item is taken from the world first, and only the drop
    // happens over the window.
    overWindow(true);
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(requests().empty());
    now += 1s;
    // Back outside the window for the press, since a press over a window without a slot takes
    // nothing, as the last lines of this test check.
    overWindow(false);
    act(HexInputLibrary::SELECT, PRESS);
    overWindow(true);
    EventHandler::addEvent(E::makeAbilitySelectedSlotEvent(4));
    drain();
    act(HexInputLibrary::SELECT, RELEASE);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ABILITY_SLOT_SET_ITEM_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::SLOT_NUM), 4);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), second);

    // Over a window without a slot under the mouse, a press takes nothing.
    now += 1s;
    // The ability slot from the case before is still remembered and has to be cleared for the
    // mouse to be over no slot at all.
    EventHandler::addEvent(E::makeAbilitySelectedSlotEvent(HexInterfaceHandler::NO_ABILITY_SLOT));
    drain();
    act(HexInputLibrary::SELECT, PRESS);
    EXPECT_EQ(handler->getDraggedItemId(), 0u);
}

TEST_F(HexInterfaceHandlerTest, ADropOntoABagPutsTheItemInItOrSaysWhyNot) {
    const uint64_t bag = slotItem(INVENTORY, 2, 1);
    // Two slots, few enough to be filled completely further down.
    world.getContainerManager()->addContainer(std::make_unique<HexContainer>(BAG_CONTAINER, 2, &world));
    world.getItem(bag)->setProperty(HexItem::CONTAINER_ID, static_cast<int32_t>(BAG_CONTAINER));
    const uint64_t lying = groundItem(GROUND, 1);
    // The recorder of the fixture does not listen for messages, so this test has one of its own.
    EventRecorder said({E::INFO_MESSAGE_EVENT});
    recording->take();
    // One complete drag from GROUND to the bag's slot. The second added first keeps two calls from
    // counting as a double click, and clearing the slot makes the press take the item from the
    // ground.
    const auto dropOntoTheBag = [&] {
        now += 1s;
        slotUnderMouse(0, 0);
        mouseAt(GROUND);
        act(HexInputLibrary::SELECT, PRESS);
        slotUnderMouse(INVENTORY, 2);
        act(HexInputLibrary::SELECT, RELEASE);
    };

    dropOntoTheBag();
    std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_PICK_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), lying);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), BAG_CONTAINER);
    // The bag is empty, so the item is meant for its first slot.
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::CONTAINER_TARGET_INDEX), 0);
    // Other messages are allowed here; only the refusal must not appear.
    for (const Recorded& entry : said.take()) {
        EXPECT_NE(entry.event->getValue<std::string>(E::TEXT), "There's no room for it in there");
    }

    // A bag full of items of other kinds: the player is told, nothing is sent.
    HexContainer* bagContainer = world.getContainerManager()->getContainer(BAG_CONTAINER);
    for (int32_t slot = 0; slot < 2; ++slot) {
        // Fills just the slots that are still empty, so it does not matter whether the first drop
        // has already put its item in the bag.
        if (bagContainer->getItemOnSlot(slot) != 0) continue;
        const uint64_t filler = slotItem(BAG_CONTAINER, slot, 1);
        world.getItem(filler)->setProperty(HexItem::TYPE, 2);
    }
    const uint64_t another = groundItem(GROUND, 1);
    // The bag now holds items of types 1 and 2 at most. Type 3 matches neither, so the new item
    // can join no stack and needs a free slot, of which there is none.
    world.getItem(another)->setProperty(HexItem::TYPE, 3);
    recording->take();
    said.take();
    dropOntoTheBag();
    // Makes sure that the press did take the new item; otherwise the missing request below would
    // prove nothing about the full bag.
    ASSERT_EQ(handler->getDraggedItemId(), another);
    EXPECT_TRUE(requests().empty());
    const std::vector<Recorded> told = said.take();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
    EXPECT_EQ(told[0].event->getValue<std::string>(E::TEXT), "There's no room for it in there");
}

TEST_F(HexInterfaceHandlerTest, APressThatCameWithThePointersMoveTakesTheSlotTheWindowsSawThePointerEnter) {
    const uint64_t first = slotItem(INVENTORY, 0, 1);
    const uint64_t second = slotItem(INVENTORY, 1, 2);
    // A type other than that of the first item, so that the two cannot join in one stack.
    world.getItem(second)->setProperty(HexItem::TYPE, 2);
    const int window = 0; // stands for the window whose slots the pointer crosses
    // The pointer starts on slot 0, and the drain lets the handler hear of it. That is the slot it
    // would wrongly use if it went by the events alone.
    SlotHoverAnnouncer::announce(&window, INVENTORY, 0);
    drain();
    recording->take();
    // The move onto slot 1 and the presses of a double click come in one
    // batch: the window sees the move first, and its announcement waits in
    // the queue behind the presses.
    const auto pressWithTheMove = [&](uint32_t slot) {
        // The press is queued ahead of the slot's announcement, and the bus is drained only after
        // both. When the handler gets the press, its latest slot event still says slot 0, so it
        // has to use what the announcer already knows.
        EventHandler::addEvent(E::makeInputActionEvent(HexInputLibrary::SELECT, PRESS, 0));
        SlotHoverAnnouncer::announce(&window, INVENTORY, slot);
        drain();
    };
    now += 1s;
    pressWithTheMove(1);
    EXPECT_EQ(handler->getDraggedItemId(), second) << "not the item of the slot the pointer left (" << first << ")";
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(requests().empty()) << "a click on a slot moves nothing";

    // The release of a drag that came with the move onto another slot drops there.
    now += 1s;
    act(HexInputLibrary::SELECT, PRESS);
    // The same order for a release: it is queued before slot 3 is announced, and the drop must
    // still go to slot 3 and not back to slot 1.
    EventHandler::addEvent(E::makeInputActionEvent(HexInputLibrary::SELECT, RELEASE, 0));
    SlotHoverAnnouncer::announce(&window, INVENTORY, 3);
    drain();
    std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_SWAP_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), second);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::CONTAINER_TARGET_INDEX), 3);

    // A window that goes leaves no slot under the pointer: a press takes
    // what lies in the world there.
    const uint64_t lying = groundItem(ELSEWHERE, 1);
    // Uses the same address that announce was given, since that address is how the announcer tells
    // windows apart.
    SlotHoverAnnouncer::forget(&window);
    now += 1s;
    overWindow(false);
    mouseAt(ELSEWHERE);
    act(HexInputLibrary::SELECT, PRESS);
    EXPECT_EQ(handler->getDraggedItemId(), lying);
}

TEST_F(HexInterfaceHandlerTest, ADoubleClickOnAnItemTheInventoryHasNoRoomForLeavesItAndSaysWhy) {
    for (int32_t slot = 0; slot < 4; ++slot) {
        // The four slots get types 2, 3, 4 and 5. The item on the ground has type 1, so it finds
        // neither an empty slot nor a stack to join.
        world.getItem(slotItem(INVENTORY, slot, 1))->setProperty(HexItem::TYPE, 2 + slot);
    }
    const uint64_t lying = groundItem(GROUND, 3);
    EventRecorder said({E::INFO_MESSAGE_EVENT});
    mouseAt(GROUND);
    recording->take();
    now += 1s;
    act(HexInputLibrary::SELECT, PRESS);
    act(HexInputLibrary::SELECT, RELEASE);
    now += 100ms;
    // This press comes 100 ms after the first, which makes it a double click. The item is dragged
    // as by any press, but no pick request goes out.
    act(HexInputLibrary::SELECT, PRESS);
    ASSERT_EQ(handler->getDraggedItemId(), lying);
    EXPECT_TRUE(requests().empty());
    const std::vector<Recorded> told = said.take();
    // Exactly one message over both presses: the first press and its release must not complain.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
    EXPECT_EQ(told[0].event->getValue<std::string>(E::TEXT), "There's no room for it in there");
}

TEST_F(HexInterfaceHandlerTest, TwoPressesWithin400MillisecondsTargetTheSelectedCreatureOrGrabTheItem) {
    mouseAt(OTHER_CELL);
    // Where a creature is selected the double click targets it. The second half of the test needs
    // a cell without one to reach the item.
    ASSERT_EQ(handler->getSelectedCreatureId(), OTHER);
    recording->take();

    act(HexInputLibrary::SELECT, PRESS);
    EXPECT_TRUE(requests().empty()) << "the first press after start is no double click";
    act(HexInputLibrary::SELECT, RELEASE);
    // The limit is exclusive. The presses come at 10 s, 10.4 s and 10.799 s: the gap of 400 ms
    // does not count, but the late press starts a new pair, and the third follows it by 399 ms.
    now += 400ms;
    act(HexInputLibrary::SELECT, PRESS);
    act(HexInputLibrary::SELECT, RELEASE);
    EXPECT_TRUE(requests().empty()) << "400 ms apart is too slow";
    now += 399ms;
    act(HexInputLibrary::SELECT, PRESS);
    std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::TARGET_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::TARGET_ID), OTHER);
    act(HexInputLibrary::SELECT, RELEASE);

    // No creature selected: the item under the mouse goes into the inventory.
    const uint64_t stack = groundItem(GROUND, 5);
    // GROUND has no creature on it, so moving here clears the selection and leaves the item as the
    // goal of the double click.
    mouseAt(GROUND);
    recording->take();
    // Keeps the next press from forming a double click with the one that sent the target request.
    now += 1s;
    act(HexInputLibrary::SELECT, PRESS, SHIFT);
    act(HexInputLibrary::SELECT, RELEASE, SHIFT);
    now += 100ms;
    act(HexInputLibrary::SELECT, PRESS, SHIFT);
    sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::ITEM_PICK_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), stack);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CONTAINER_TARGET_ID), INVENTORY);
    // The modifiers work for a double click as they do for a drag: shift takes one of the five.
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::AMOUNT), 1);
}

TEST_F(HexInterfaceHandlerTest, PathMovePauseAndCancelActOnTheirRelease) {
    mouseAt(ELSEWHERE);
    recording->take();
    act(HexInputLibrary::PATH_MOVE, PRESS);
    EXPECT_TRUE(requests().empty());
    act(HexInputLibrary::PATH_MOVE, RELEASE);
    std::vector<Recorded> sent = requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].type, E::CREATURE_PATH_MOVE_REQUEST);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::POS), ELSEWHERE);

    // With control held the release asks for nothing, neither a walk nor a turn.
    act(HexInputLibrary::PATH_MOVE, RELEASE, CONTROL);
    EXPECT_TRUE(requests().empty());

    // Shift turns towards the mouse: (7,7) lies in direction 2 of (4,4) and beyond.
    act(HexInputLibrary::PATH_MOVE, RELEASE, SHIFT);
    sent = requests();
    // The stop comes before the turn, and the order is part of what is checked.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, E::CREATURE_STOP_REQUEST_EVENT);
    ASSERT_EQ(sent[1].type, E::CREATURE_ROTATE_REQUEST_EVENT);
    // The direction comes from the offset between mouse and player: (7,7) less (4,4) is (3,3).
    EXPECT_EQ(sent[1].event->getValue<int32_t>(E::DIRECTION), HexCoord2d::directionFromHexCoord2d(HexCoord2d(3, 3)));
    // The cell below the player's feet has the offset (0,0), which gives no direction to turn to,
    // so not even the stop is sent.
    mouseAt(HexCoord(PLAYER_CELL.q, PLAYER_CELL.r, 0), HexFace::FACE_1);
    act(HexInputLibrary::PATH_MOVE, RELEASE, SHIFT);
    EXPECT_TRUE(requests().empty()) << "the creature's own column";

    // The mouse is now over the minimap, as the first argument says. The same release that asked
    // for a path at the start of this test must now send nothing.
    EventHandler::addEvent(E::makeMiniMapPosEvent(true, GROUND, false, GROUND));
    drain();
    act(HexInputLibrary::PATH_MOVE, RELEASE);
    EXPECT_TRUE(requests().empty()) << "the minimap walks the player itself";

    act(HexInputLibrary::PAUSE, PRESS);
    act(HexInputLibrary::CANCEL, PRESS);
    EXPECT_TRUE(requests().empty());
    act(HexInputLibrary::PAUSE, RELEASE);
    act(HexInputLibrary::CANCEL, RELEASE);
    sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, E::PAUSE_GAME_REQUEST_EVENT);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::CREATURE_ID), PLAYER);
    // Cancel is a target request with target id 0, sent for the controlled creature.
    EXPECT_EQ(sent[1].type, E::TARGET_REQUEST_EVENT);
    EXPECT_EQ(sent[1].event->getValue<uint64_t>(E::TARGET_ID), 0u);
}

TEST_F(HexInterfaceHandlerTest, OnAServerARemotePlayersControlIsNotThisWindows) {
    // Client id 7 is some other player, so the creature it takes over must not replace the one
    // this window controls. The same event with client id 0, sent below, does.
    EventHandler::addEvent(E::makeCreatureControlEvent(7, OTHER));
    drain();
    EXPECT_EQ(handler->getControlledCreatureId(), PLAYER);
    EventHandler::addEvent(E::makeCreatureControlEvent(0, OTHER));
    drain();
    EXPECT_EQ(handler->getControlledCreatureId(), OTHER);
}

} // namespace
