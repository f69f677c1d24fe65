// The server's handling of the creatures' item requests: the rules, their
// refusal texts, the worked exchange of arrow stacks, and a barrage of
// hostile requests that must neither create nor destroy a single unit.
#include "ItemWorldFixture.h"

#include "events/HexEvent.h"
#include "items/HexItemMovementHandler.h"

#include <map>
#include <string>
#include <vector>

namespace {

using item_world::ItemWorldTest;
using E = HexEvent;
using flat_world::EFFECTIVE;

// Posts item requests as events and judges the outcome by three things: where the items are, how
// large their stacks are, and the message texts sent back. An accepted request produces no text.
class HexItemMoveRequestTest : public ItemWorldTest {
protected:
    void SetUp() override {
        ItemWorldTest::SetUp();
        me = addCarrier(700, ground);
        // Opened after the carrier has been added and its events handled, so the recorder starts
        // empty.
        messages = std::make_unique<flat_world::EventRecorder>(std::vector<E::EventType>{E::INFO_MESSAGE_EVENT});
    }

    // A living creature at pos with an inventory of a head slot, two hand
    // slots and three generic slots, and room for 100 stamina.
    HexCreature* addCarrier(uint64_t id, const HexCoord& pos, int32_t blockedStamina = 0) {
        // The inventory is made before the creature, whose properties must carry its id. Slots 3
        // to 5 are given no type and stay generic.
        auto inventory = std::make_unique<HexContainer>(6, &world);
        inventory->setSlotType(0, HexContainer::HEAD_SLOT);
        inventory->setSlotType(1, HexContainer::HAND_SLOT);
        inventory->setSlotType(2, HexContainer::HAND_SLOT);
        inventory->setCreatureOwner(id);
        // The id is read before the container is moved away; afterwards the pointer is null.
        const uint64_t inventoryId = inventory->getId();
        containers->addContainer(std::move(inventory));
        HexCreature::Properties values{};
        values[HexCreature::VALID] = 1;
        values[HexCreature::ALIVE] = 1;
        values[HexCreature::CLEARANCE_HEIGHT] = 2;
        values[HexCreature::MAX_HEALTH] = 10;
        values[HexCreature::CURRENT_HEALTH] = 10;
        values[HexCreature::MAX_NUTRITION] = 10;
        values[HexCreature::CURRENT_NUTRITION] = 10;
        values[HexCreature::MAX_STAMINA] = 100;
        // Blocked stamina counts against the maximum of 100, so a test can leave a creature little
        // room to carry by passing a high value here.
        values[HexCreature::BLOCKED_STAMINA] = blockedStamina;
        values[HexCreature::INVENTORY_ID] = static_cast<int32_t>(inventoryId);
        world.addCreature(std::make_unique<HexCreature>(id, values));
        HexCreature* creature = world.getCreature(id);
        world.setCreature(creature, pos);
        drain();
        return creature;
    }
    static uint64_t inventoryOf(const HexCreature* creature) {
        return static_cast<uint64_t>(creature->getProperty(HexCreature::INVENTORY_ID, EFFECTIVE));
    }
    // Returns the texts since the last call and empties the recorder. Tests also call it without
    // using the result, to drop messages from their own preparations.
    std::vector<std::string> texts() {
        std::vector<std::string> result;
        for (const flat_world::Recorded& entry : messages->take()) {
            result.push_back(entry.event->getValue<std::string>(E::TEXT));
        }
        return result;
    }
    // Handles the request completely before returning, so the caller can check the world on the
    // next line.
    void post(std::unique_ptr<HexEvent> event) {
        EventHandler::addEvent(std::move(event));
        drain();
    }
    // The source container and slot are read from the item at the time of the call, so these
    // requests describe its place truthfully. The barrage test builds its events by hand to send
    // wrong places as well.
    void swap(uint64_t creature, const HexItem* item, uint64_t to, uint32_t slot, int32_t amount) {
        post(E::makeItemSwapRequestEvent(creature, item->getId(), item->getPosContainerId(),
                                         static_cast<uint32_t>(item->getPosSlotNum()), to, slot, amount));
    }
    // Takes the source tile from the item in the same way, so the item must be lying on the
    // terrain.
    void pick(uint64_t creature, const HexItem* item, uint64_t to, uint32_t slot, int32_t amount) {
        post(E::makeItemPickRequestEvent(creature, item->getId(), item->getPosTerrain(), to, slot, amount));
    }

    HexCreature* me = nullptr;
    std::unique_ptr<flat_world::EventRecorder> messages;
};

TEST_F(HexItemMoveRequestTest, SwappingArrowsMergesThenTradesPlaces) {
    const uint64_t inventory = inventoryOf(me);
    HexItem* five = makeIn("arrow", inventory, 3, 5);
    HexItem* eighteen = makeIn("arrow", inventory, 4, 18);
    drain();
    // A stack of arrows holds 20, so 2 of the 5 units fill the 18 up and 3 are left. The whole
    // stack was asked for, so the remaining 3 then trade places with the full stack.
    swap(me->getId(), five, inventory, 4, 5);
    EXPECT_EQ(container(inventory)->getItemOnSlot(4), five->getId());
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), eighteen->getId());
    EXPECT_EQ(stackOf(five), 3);
    EXPECT_EQ(stackOf(eighteen), 20);
    EXPECT_TRUE(texts().empty());
}

TEST_F(HexItemMoveRequestTest, PartOfAStackNeverTradesPlacesWithAnotherItem) {
    const uint64_t inventory = inventoryOf(me);
    HexItem* arrows = makeIn("arrow", inventory, 3, 6);
    HexItem* bag = makeIn("leather_bag", inventory, 4);
    drain();
    const auto before = totals();
    // Asks for 3 of the 6 arrows. They cannot merge with a bag, and trading places would leave the
    // other 3 without a slot, so nothing may move.
    swap(me->getId(), arrows, inventory, 4, 3);
    EXPECT_EQ(texts(), std::vector<std::string>{"You can't place item there"});
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), arrows->getId());
    EXPECT_EQ(container(inventory)->getItemOnSlot(4), bag->getId());
    EXPECT_EQ(stackOf(arrows), 6);
    EXPECT_EQ(totals(), before);
    // The whole stack trades places.
    swap(me->getId(), arrows, inventory, 4, 6);
    EXPECT_EQ(container(inventory)->getItemOnSlot(4), arrows->getId());
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), bag->getId());
}

TEST_F(HexItemMoveRequestTest, RefusalsNameTheRuleAndChangeNothing) {
    const uint64_t inventory = inventoryOf(me);
    struct Case {
        const char* item;
        uint32_t slot;
        const char* text;
    };
    // Fills the first hand slot. The second stays empty, so the refusal of the two-handed sword
    // comes from the occupied other hand and not from its own target slot.
    HexItem* shield = makeIn("wooden_shield", inventory, 1);
    drain();
    // A null text marks the case that must succeed. The helmet stays in slot 3 afterwards, so the
    // chest is tried on slot 4, where an occupied slot cannot be the reason for the refusal.
    for (const Case& c : {Case{"iron_sword", 2, "Not enough free hands"},
                          Case{"leather_helmet", 3 /* generic: fits */, nullptr},
                          Case{"copper_sword", 0, "You can't place this item on this slot type"},
                          Case{"wooden_chest", 4, "You can't place this item on this slot type"}}) {
        SCOPED_TRACE(c.item);
        HexItem* item = makeOn(c.item, ground);
        drain();
        // Drops earlier messages. The totals are taken after the item has been made, since making
        // it changes them.
        texts();
        const auto before = totals();
        pick(me->getId(), item, inventory, c.slot, 1);
        if (c.text == nullptr) {
            EXPECT_TRUE(texts().empty());
            EXPECT_EQ(container(inventory)->getItemOnSlot(static_cast<int32_t>(c.slot)), item->getId());
        } else {
            EXPECT_EQ(texts(), std::vector<std::string>{c.text});
            EXPECT_EQ(item->getLocationType(), HexItem::ON_TERRAIN);
            EXPECT_EQ(totals(), before);
        }
    }
    // With the first hand empty the two-handed sword fits.
    post(E::makeItemDropRequestEvent(me->getId(), shield->getId(), inventory, 1, ground, HexFace::FACE_TOP, 1));
    HexItem* sword = makeOn("iron_sword", ground);
    drain();
    texts();
    pick(me->getId(), sword, inventory, 2, 1);
    EXPECT_EQ(container(inventory)->getItemOnSlot(2), sword->getId());

    // A dead requester reaches nothing.
    HexItem* arrow = makeOn("arrow", ground, 3);
    drain();
    texts();
    // The arrows lie on the creature's own tile, so its death is the one thing that puts them out
    // of reach. The refusal has the same text as one for distance.
    me->kill();
    drain();
    texts();
    pick(me->getId(), arrow, inventory, 4, 3);
    EXPECT_EQ(texts(), std::vector<std::string>{"You can't reach there"});
}

TEST_F(HexItemMoveRequestTest, DragsOnTheGround) {
    HexItem* chest = makeOn("wooden_chest", HexCoord(5, 6, 1));
    HexItem* arrows = makeOn("arrow", ground, 4);
    drain();
    texts();
    const HexCoord free(4, 5, 1);
    // A chest is refused because of what it is: the target is the same free tile that accepts the
    // arrows below.
    post(E::makeItemDragRequestEvent(me->getId(), chest->getId(), chest->getPosTerrain(), free, HexFace::FACE_TOP, 1));
    EXPECT_EQ(texts(), std::vector<std::string>{"You can't move this item"});
    EXPECT_EQ(chest->getPosTerrain(), HexCoord(5, 6, 1));
    // The target is in a neighbouring column but five levels higher, and is refused as a place
    // rather than as out of reach.
    post(E::makeItemDragRequestEvent(me->getId(), arrows->getId(), ground, HexCoord(4, 5, 6), HexFace::FACE_TOP, 4));
    EXPECT_EQ(texts(), std::vector<std::string>{"You can't place item there"});
    // A count of 0 is ignored without a refusal text, so a silent answer does not prove that
    // something moved.
    post(E::makeItemDragRequestEvent(me->getId(), arrows->getId(), ground, free, HexFace::FACE_TOP, 0));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(arrows->getPosTerrain(), ground) << "a count of 0 moves nothing";
    post(E::makeItemDragRequestEvent(me->getId(), arrows->getId(), ground, free, HexFace::FACE_TOP, 99));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(arrows->getPosTerrain(), free) << "a count above the stack moves the stack";
    EXPECT_EQ(stackOf(arrows), 4);
}

TEST_F(HexItemMoveRequestTest, CarriedWeightIsMeasuredAgainstStamina) {
    HexCreature* loaded = addCarrier(701, ground, 95);
    const uint64_t inventory = inventoryOf(loaded);
    HexItem* stack = makeOn("arrow", ground, 10);
    // The weight belongs to the stack as a whole: 20 for 10 units makes 2 each.
    stack->setProperty(HexItem::WEIGHT, 20); // 2 a unit
    drain();
    texts();
    // Three units weigh 6, and 95 + 6 = 101 is one over the limit; two weigh 4 and reach 99. The
    // refused request must not take the two that would fit.
    pick(loaded->getId(), stack, inventory, 3, 3); // 95 + 6 > 100
    EXPECT_EQ(texts(), std::vector<std::string>{"Not enough stamina"});
    EXPECT_EQ(stackOf(stack), 10);
    pick(loaded->getId(), stack, inventory, 3, 2); // 95 + 4
    EXPECT_TRUE(texts().empty());
    // Taking part of a stack makes a new item in the slot, so it is looked up by slot. The old
    // item stays on the ground with 10 - 2 = 8 units.
    EXPECT_EQ(stackOf(world.getItem(container(inventory)->getItemOnSlot(3))), 2);
    EXPECT_EQ(stackOf(stack), 8);
}

TEST_F(HexItemMoveRequestTest, ACountAboveTheStackWeighsAsTheStack) {
    const uint64_t inventory = inventoryOf(me);
    // 10 units of 2 weigh 20 against 100 stamina: the whole stack fits,
    // however large the count asked for.
    HexItem* onGround = makeOn("arrow", ground, 10);
    onGround->setProperty(HexItem::WEIGHT, 20);
    HexItem* chest = makeOn("wooden_chest", HexCoord(5, 6, 1));
    HexItem* inChest = makeIn("arrow", chest->getContainerId(), 0, 10);
    inChest->setProperty(HexItem::WEIGHT, 20);
    drain();
    texts();
    // The count has to be cut to the stack before it is weighed: 2147483647 units of 2 would
    // exceed the stamina and would not even fit 32 bits, while the 10 units really there weigh 20.
    pick(me->getId(), onGround, inventory, 3, 2147483647);
    EXPECT_TRUE(texts().empty());
    // The whole stack keeps its id when it moves, unlike a part, which becomes a new item.
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), onGround->getId());
    EXPECT_EQ(stackOf(onGround), 10);
    // The second stack goes to its own slot, so nothing merges. Together they weigh 20 + 20 = 40,
    // still within 100.
    swap(me->getId(), inChest, inventory, 4, 1000000);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(container(inventory)->getItemOnSlot(4), inChest->getId());
    EXPECT_EQ(stackOf(inChest), 10);
}

TEST_F(HexItemMoveRequestTest, PartOfAStackMergingIntoTheTargetIsNoRefusal) {
    const uint64_t inventory = inventoryOf(me);
    HexItem* five = makeIn("arrow", inventory, 3, 5);
    HexItem* nineteen = makeIn("arrow", inventory, 4, 19);
    drain();
    const auto before = totals();
    // Of the 3 units asked for, 1 brings the 19 to 20 and 2 find no room, so the source keeps 5 -
    // 1 = 4. A partial success counts as done and sends no text.
    swap(me->getId(), five, inventory, 4, 3); // one merges, two cannot trade places
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(stackOf(five), 4);
    EXPECT_EQ(stackOf(nineteen), 20);
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), five->getId());
    EXPECT_EQ(totals(), before);
    // Onto the full stack nothing merges: that is a refusal.
    swap(me->getId(), five, inventory, 4, 2);
    EXPECT_EQ(texts(), std::vector<std::string>{"You can't place item there"});
    EXPECT_EQ(stackOf(five), 4);
}

TEST_F(HexItemMoveRequestTest, ABagNeverGoesIntoItself) {
    const uint64_t inventory = inventoryOf(me);
    HexItem* bag = makeIn("leather_bag", inventory, 3);
    drain();
    // The target is slot 0 of the bag's own container. Allowing it would cut the bag and its
    // contents off from the inventory in a closed loop.
    swap(me->getId(), bag, bag->getContainerId(), 0, 1);
    EXPECT_EQ(texts(), std::vector<std::string>{"Can't place item on itself"});
    EXPECT_EQ(container(inventory)->getItemOnSlot(3), bag->getId());
}

TEST_F(HexItemMoveRequestTest, HostileRequestsNeitherCreateNorDestroyUnits) {
    const uint64_t mine = inventoryOf(me);
    HexCreature* other = addCarrier(702, HexCoord(6, 5, 1));
    const uint64_t theirs = inventoryOf(other);
    HexItem* arrows = makeIn("arrow", mine, 3, 7);
    HexItem* bag = makeIn("leather_bag", mine, 4);
    HexItem* inBag = makeIn("arrow", bag->getContainerId(), 0, 4);
    HexItem* sword = makeIn("copper_sword", theirs, 1);
    HexItem* onGround = makeOn("arrow", ground, 9);
    HexItem* chest = makeOn("wooden_chest", HexCoord(5, 6, 1));
    drain();
    // The reference for the check after each request. Key 0 must be absent at the start, so that
    // an entry appearing there later would show as a difference.
    const auto before = totals();
    EXPECT_EQ(before.count(0), 0u);

    const uint64_t k = me->getId();
    // The requests are built before one is posted. When an earlier one moves an item, later ones
    // name a place it has left, which adds stale requests to the deliberately wrong ones.
    std::vector<std::unique_ptr<HexEvent>> requests;
    // Covers negative, zero, partial and oversized counts and both ends of the 32-bit range. The
    // smallest value is written as a subtraction because 2147483648 does not fit an int, and the
    // braced list needs one common type.
    for (int32_t amount : {-5, 0, 1, 3, 1000000, 2147483647, -2147483647 - 1}) {
        requests.push_back(E::makeItemSwapRequestEvent(k, arrows->getId(), mine, 3, mine, 5, amount));
        requests.push_back(E::makeItemSwapRequestEvent(k, arrows->getId(), mine, 3, mine, 4, amount));
        requests.push_back(E::makeItemSwapRequestEvent(k, inBag->getId(), bag->getContainerId(), 0, mine, 3, amount));
        // Tries to put the bag into itself with every count.
        requests.push_back(E::makeItemSwapRequestEvent(k, bag->getId(), mine, 4, bag->getContainerId(), 1, amount));
        // Container 0 does not exist, and the slot in the next request lies far beyond the six
        // there are and turns negative if it is narrowed to 32 signed bits.
        requests.push_back(E::makeItemSwapRequestEvent(k, arrows->getId(), mine, 3, 0, 0, amount));
        requests.push_back(E::makeItemSwapRequestEvent(k, arrows->getId(), mine, 3, mine, 4000000000u, amount));
        // Here the creature acts in its own name but reaches into another's inventory, so the peer
        // check on the name is not enough to stop it; the movement rules have to.
        requests.push_back(E::makeItemSwapRequestEvent(k, sword->getId(), theirs, 1, mine, 3, amount));
        requests.push_back(E::makeItemSwapRequestEvent(k, arrows->getId(), mine, 2, theirs, 3, amount)); // wrong slot
        requests.push_back(E::makeItemPickRequestEvent(k, onGround->getId(), ground, mine, 5, amount));
        requests.push_back(E::makeItemPickRequestEvent(k, onGround->getId(), ground, mine, 3, amount));
        requests.push_back(E::makeItemPickRequestEvent(k, onGround->getId(), ground, bag->getContainerId(), 0, amount));
        requests.push_back(E::makeItemPickRequestEvent(k, chest->getId(), chest->getPosTerrain(), mine, 5, amount));
        requests.push_back(E::makeItemPickRequestEvent(k, arrows->getId(), ground, mine, 5, amount)); // not there
        requests.push_back(E::makeItemDropRequestEvent(k, arrows->getId(), mine, 3, ground, HexFace::FACE_TOP, amount));
        requests.push_back(E::makeItemDropRequestEvent(k, bag->getId(), mine, 4, HexCoord(6, 5, 1), HexFace::FACE_2, amount));
        requests.push_back(E::makeItemDropRequestEvent(k, sword->getId(), theirs, 1, ground, HexFace::FACE_TOP, amount));
        requests.push_back(E::makeItemDragRequestEvent(k, onGround->getId(), ground, HexCoord(4, 5, 1),
                                                       HexFace::FACE_TOP, amount));
        // Carries on the rule that chests do not move, this time onto the creature's own tile.
        requests.push_back(E::makeItemDragRequestEvent(k, chest->getId(), chest->getPosTerrain(), ground,
                                                       HexFace::FACE_TOP, amount));
        // In the foreign creature's name: the peer check stops them.
        requests.push_back(E::makeItemDropRequestEvent(other->getId(), sword->getId(), theirs, 1, ground,
                                                       HexFace::FACE_TOP, amount));
        requests.push_back(E::makeItemSwapRequestEvent(other->getId(), sword->getId(), theirs, 1, mine, 1, amount));
        // Kinds a peer may never send.
        requests.push_back(E::makeRemoveItemRequestEvent(arrows->getId()));
        requests.push_back(E::makeItemForceMoveToContainerRequestEvent(arrows->getId(), mine, 4, amount));
    }
    int posted = 0;
    for (std::unique_ptr<HexEvent>& request : requests) {
        bool allowed = false;
        // Each kind of request has its own check against k, the creature the peer controls. The
        // default branch is reached by the force-move requests, the one remaining kind in the
        // list.
        switch (request->getType()) {
        case E::ITEM_DRAG_REQUEST_EVENT: allowed = HexItemMovementHandler::mayPeerRequestDrag(*request, k); break;
        case E::ITEM_DROP_REQUEST_EVENT: allowed = HexItemMovementHandler::mayPeerRequestDrop(*request, k); break;
        case E::ITEM_PICK_REQUEST_EVENT: allowed = HexItemMovementHandler::mayPeerRequestPick(*request, k); break;
        case E::ITEM_SWAP_REQUEST_EVENT: allowed = HexItemMovementHandler::mayPeerRequestSwap(*request, k); break;
        case E::REMOVE_ITEM_REQUEST_EVENT: allowed = HexItemMovementHandler::mayPeerRequestRemove(*request, k); break;
        default: allowed = HexItemMovementHandler::mayPeerRequestForceMove(*request, k); break;
        }
        // A request that fails the check is dropped and never becomes an event.
        if (!allowed) continue;
        ++posted;
        post(std::move(request));
        // Compared after each request and not once at the end, so that a loss and a later gain
        // cannot cancel out and the message points to the request at fault.
        ASSERT_EQ(totals(), before) << "after request " << posted;
    }
    // Guards against a check that refuses everything, which would let the loop pass without
    // testing the handler. Each of the 7 counts gives 22 requests, 18 of them in the creature's
    // own name and of a kind a peer may send, so 126 of 154 are candidates.
    EXPECT_GT(posted, 100);
    // Equal totals would not reveal a theft, so the sword's place in the other inventory is
    // checked as well.
    EXPECT_EQ(container(theirs)->getItemOnSlot(1), sword->getId());
}

} // namespace
