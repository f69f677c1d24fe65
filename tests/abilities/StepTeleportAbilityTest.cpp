/*
 * Sets pads on cells of the test world and checks what they do with arriving creatures and items.
 * Each test lays down an item that carries the ability, brings something onto its cell, drains the
 * event queue and reads where things ended up. A creature that walks on is sent when its step
 * ends, so that test has to run ticks, while one set there directly and an item put down are sent
 * within the drain. The later tests cover a pad that is carried, lacks a target, forms a loop with
 * others, or is destroyed.
 */
#include "abilities/StepTeleportAbility.h"

#include "UtilityAbilityFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace utility_world;
using E = HexEvent;

class StepTeleportAbilityTest : public UtilityAbilityTest {
protected:
    // The base set-up runs first because the type is registered with the fixture it prepares. A
    // fresh fixture is built for each test, so padType is defined anew each time.
    void SetUp() override {
        UtilityAbilityTest::SetUp();
        padType = define("pad", "STEP_TELEPORT", {{"EFFECT", "teleport_flash"}});
    }
    // A pad (a log carrying the ability) lying at the cell, sending to the target.
    StepTeleportAbility* padAt(const HexCoord& pos, const HexCoord& target, HexItem** item = nullptr) {
        HexItem* carrier = carrying("wood_log", {padType});
        mover->addItemToPos(carrier->getId(), pos);
        // The placing is handled completely before a target is set. Until then the pad has no
        // target, and such a pad sends nothing.
        drain();
        // The log was made with padType as its one ability, so index 0 is the pad.
        auto* pad = dynamic_cast<StepTeleportAbility*>(world.getAbility(carrier->getAbilities()[0]));
        pad->setTargetPos(target);
        if (item != nullptr) *item = carrier;
        return pad;
    }
    // Drains before returning, so a position read afterwards is the one after any teleport and not
    // simply the one passed in.
    void setPos(HexCreature* creature, const HexCoord& pos) {
        creature->setPos(pos);
        drain();
    }

    uint64_t padType = 0;
    const HexCoord padPos{6, 5, 1};
    const HexCoord target{10, 10, 1};
};

TEST_F(StepTeleportAbilityTest, ACreatureSteppingOnThePadFinishesItsStepThereAndIsSentOnAtItsEnd) {
    padAt(padPos, target);
    HexCreature* walker = addCaster(3001, HexCoord(5, 5, 1));
    runTick(now() + 1);
    // Direction 1 leads from (5,5) to (6,5), which is the pad's cell.
    EventHandler::addEvent(E::makeCreatureMoveRequestEvent(walker->getId(), HexCoord2d::HexDirection(1)));
    drain();
    ASSERT_EQ(walker->getProperty(HexCreature::MOVE_STATE, ability_world::EFFECTIVE), 1);
    const uint32_t end = walker->getMoveEndTick();
    // One tick before the end the walker already counts as being on the pad's cell. The position
    // therefore changes early in the step, and only the teleport waits for the end tick.
    runUntil(end - 1);
    EXPECT_EQ(walker->getPos(), padPos);
    runTick(end);
    EXPECT_EQ(walker->getPos(), target);
    // Looks the walker up by cell too, so that the creature's own position and the record of who
    // stands on the target must agree.
    EXPECT_EQ(creaturesAt(target), std::set<uint64_t>{walker->getId()});
}

TEST_F(StepTeleportAbilityTest, ACreatureSetOntoThePadIsSentOnInTheSameDispatchWithoutEffect) {
    padAt(padPos, target);
    HexCreature* creature = addCaster(3001, HexCoord(2, 2, 1));
    // Created after the pad and the creature are in place, so that it hears only what the arrival
    // causes.
    flat_world::EventRecorder effects({E::TRIGGER_EFFECT_EVENT});
    setPos(creature, padPos);
    EXPECT_EQ(creature->getPos(), target);
    EXPECT_TRUE(effects.take().empty());
}

TEST_F(StepTeleportAbilityTest, AnItemPutOnThePadIsSentWholeWithItsOrientationAndAnEffectButThePadItselfStays) {
    HexItem* padItem = nullptr;
    StepTeleportAbility* pad = padAt(padPos, target, &padItem);
    flat_world::EventRecorder events({E::FORCE_ITEM_MOVE_TO_POS_REQUEST_EVENT, E::TRIGGER_EFFECT_EVENT});
    HexItem* bread = make("bread", 4);
    bread->setProperty(HexItem::ORIENTATION, 3);
    mover->addItemToPos(bread->getId(), padPos);
    drain();
    const std::vector<flat_world::Recorded> sent = events.take();
    // The move request comes first and the effect second; the checks below depend on that order.
    // The request names the whole stack of 4 and orientation 3, while the effect plays on the
    // pad's cell, not at the target, and names creature 0 because no creature is involved.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].event->getValue<uint64_t>(E::ITEM_ID), bread->getId());
    EXPECT_EQ(sent[0].event->getValue<HexCoord>(E::TARGET_POS), target);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::DIRECTION), 3);
    EXPECT_EQ(sent[0].event->getValue<int32_t>(E::AMOUNT), 4);
    EXPECT_EQ(sent[1].event->getValue<HexCoord>(E::POS), padPos);
    EXPECT_EQ(sent[1].event->getValue<uint64_t>(E::CREATURE_ID), 0u);
    EXPECT_EQ(sent[1].event->getValue<uint64_t>(E::EFFECT_ID), pad->getEffectId());
    EXPECT_EQ(bread->getPosTerrain(), target);
    EXPECT_EQ(stackOf(bread), 4);

    // The pad's own item, taken up and put down on its cell again.
    mover->moveItem(padItem->getId(), 1, padPos, 0);
    drain();
    // The earlier take emptied the recorder, so an empty result here belongs to the pad's own item
    // alone.
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(padItem->getPosTerrain(), padPos);
}

TEST_F(StepTeleportAbilityTest, ThePadFollowsItsItemIntoAContainerAndOntoANewCell) {
    HexItem* padItem = nullptr;
    padAt(padPos, target, &padItem);
    const uint64_t chest = addContainer(1);
    ASSERT_TRUE(mover->addItemToContainer(padItem->getId(), chest, 0));
    drain();
    HexCreature* creature = addCaster(3001, HexCoord(2, 2, 1));
    setPos(creature, padPos);
    EXPECT_EQ(creature->getPos(), padPos); // switched off while carried

    const HexCoord newPos(3, 8, 1);
    mover->moveItem(padItem->getId(), 1, newPos, 0);
    drain();
    runTick(now() + 1);
    // The creature still stands on the old cell, so it has to leave first for the next line to be
    // a new arrival.
    setPos(creature, HexCoord(6, 6, 1));
    setPos(creature, padPos);
    EXPECT_EQ(creature->getPos(), padPos); // the old cell no longer sends
    // The target was set before the item went into the chest and is not set again, so this also
    // shows that the pad keeps it through both moves.
    setPos(creature, newPos);
    EXPECT_EQ(creature->getPos(), target);
}

TEST_F(StepTeleportAbilityTest, APadWithoutTargetSendsNothing) {
    // Built by hand because padAt would give the pad a target.
    HexItem* carrier = carrying("wood_log", {padType});
    mover->addItemToPos(carrier->getId(), padPos);
    drain();
    flat_world::EventRecorder events({E::FORCE_ITEM_MOVE_TO_POS_REQUEST_EVENT, E::TRIGGER_EFFECT_EVENT});
    HexCreature* creature = addCaster(3001, HexCoord(2, 2, 1));
    setPos(creature, padPos);
    makeOn("bread", padPos);
    drain();
    EXPECT_EQ(creature->getPos(), padPos);
    EXPECT_TRUE(events.take().empty());
}

TEST_F(StepTeleportAbilityTest, PadsPointingAtThemselvesEachOtherOrInARingSendAnArrivalRoundOnlyOnce) {
    struct Case {
        const char* name;
        std::vector<std::pair<HexCoord, HexCoord>> pads; // cell, target
        HexCoord arrival;                                // where creature and item come onto
        HexCoord end;                                    // where they stay
    };
    // In the ring, an arrival on b goes to c, from c to a and from a back to b, where it stays
    // although b has a pad. Without a stop after one round the drain inside setPos would not come
    // to an end.
    const HexCoord a(3, 3, 1), b(9, 3, 1), c(9, 9, 1);
    const std::vector<Case> cases = {
        {"itself", {{a, a}}, a, a},
        {"each other", {{a, b}, {b, a}}, a, a},
        {"a ring of three", {{a, b}, {b, c}, {c, a}}, b, b},
    };
    uint64_t creatureId = 3100;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        runTick(now() + 1);
        std::vector<HexItem*> padItems;
        for (const auto& [cell, to] : k.pads) {
            HexItem* item = nullptr;
            padAt(cell, to, &item);
            padItems.push_back(item);
        }
        HexCreature* creature = addCaster(++creatureId, HexCoord(1, 12, 1));
        setPos(creature, k.arrival); // returns: the dispatch ended
        EXPECT_EQ(creature->getPos(), k.end);
        HexItem* bread = makeOn("bread", k.arrival);
        drain();
        EXPECT_EQ(bread->getPosTerrain(), k.end);

        // In a later tick the pads send again, once round.
        runTick(now() + 1);
        setPos(creature, HexCoord(1, 13, 1));
        setPos(creature, k.arrival);
        EXPECT_EQ(creature->getPos(), k.end);

        // All cases share one world and reuse cell a, so the pads must go before the next case.
        // Otherwise the second case would have two pads on a, one sending to a and one to b.
        world.removeCreature(creature->getId());
        for (HexItem* item : padItems) mover->eraseItem(item->getId());
        mover->eraseItem(bread->getId());
        drain();
    }
}

TEST_F(StepTeleportAbilityTest, ADestroyedPadCancelsTheTeleportAtTheEndOfAStep) {
    // A pad the test owns, so that it can go before the step ends.
    std::unique_ptr<HexAbility> owned = library.makeAbility(&world, padType, 0);
    auto* pad = dynamic_cast<StepTeleportAbility*>(owned.get());
    pad->setTargetPos(target);
    std::unique_ptr<HexItem> item = HexItemLibrary::getInstance()->makeItem(&world, item_world::itemType("wood_log"), false);
    // The item refers to the ability by id only, which lets the test keep the object itself and
    // destroy it later.
    item->addAbility(pad->getId());
    // Read now, because item is null once it has been moved into the world.
    const uint64_t itemId = item->getId();
    world.addItem(std::move(item));
    mover->addItemToPos(itemId, padPos);
    drain();

    HexCreature* walker = addCaster(3001, HexCoord(5, 5, 1));
    runTick(now() + 1);
    EventHandler::addEvent(E::makeCreatureMoveRequestEvent(walker->getId(), HexCoord2d::HexDirection(1)));
    drain();
    const uint32_t end = walker->getMoveEndTick();
    runUntil(end - 1);
    ASSERT_EQ(walker->getPos(), padPos);
    // Only the ability goes; its item still lies on the cell and still names the id. The walker
    // has arrived but its step is not over, so the teleport due at the end tick has no pad left to
    // carry it out.
    owned.reset();
    runUntil(end + 1);
    EXPECT_EQ(walker->getPos(), padPos);
}

TEST_F(StepTeleportAbilityTest, APadWhoseItemWasDestroyedSendsNothing) {
    HexItem* padItem = nullptr;
    padAt(padPos, target, &padItem);
    // The reverse of the test above: here the item is erased and the test does not touch the
    // ability itself.
    mover->eraseItem(padItem->getId());
    drain();
    HexCreature* creature = addCaster(3001, HexCoord(2, 2, 1));
    setPos(creature, padPos);
    EXPECT_EQ(creature->getPos(), padPos);
}

} // namespace
