// The ability bar without a window: its slots and their layout, hovering,
// what the refresh collects and binds, the keys and clicks that use slots and
// arm the target selection, dragging shortcuts, the cooldown share and the
// tooltip texts. The world's ability manager answers the requests, so the
// refusals the player reads are checked too.
#include "graphics/actions/DebugAbilityMenu.h"

#include "../../TemporaryFolder.h"
#include "ActionWorldFixture.h"
#include "TickHandler.h"
#include "items/HexItemLibrary.h"
#include "saving/HexAbilityShortcutLoader.h"

namespace {

using action_world::UseRequest;
using flat_world::EventRecorder;
using Lines = std::vector<std::string>;

// Every test starts from the same state: a player at (5,5,1) with one self, one ground and one
// creature ability in slots 0 to 2, a second creature one tile away, and a bar built over that
// world. Slot 3 is therefore the first empty one, which later tests rely on when they add an
// ability or displace one.
class DebugAbilityMenuTest : public action_world::ActionWorldTest {
protected:
    // The base set-up has to come first, because the world and the interface are used right after
    // it. The abilities are given before makeBar(), so the new bar finds them by itself; a test
    // that gives one later has to call updateAbilities() or post an event before the bar shows it.
    void SetUp() override {
        action_world::ActionWorldTest::SetUp();
        player = addPlayer(PLAYER, HexCoord(5, 5, 1));
        addCreature(OTHER, HexCoord(6, 5, 1));
        heal = giveAbility(player, "minor_heal");         // slot 0: self, cooldown 1000
        build = giveAbility(player, "build_scaffolding"); // slot 1: ground, range 1, no group
        throwStone = giveAbility(player, "stone_throw");  // slot 2: creature
        makeBar();
    }
    // Tests also call this to rebuild the bar from what the world remembers. Without the reset,
    // make_unique would construct the new bar while the old one still existed, and two bars would
    // be alive at once for the same player.
    void makeBar() {
        bar.reset();
        bar = std::make_unique<DebugAbilityMenu>(&world, PLAYER, interface.get());
        // The strip the layout gives the bar on a 1920 x 1080 screen.
        bar->setBorders(560, 1360, 970, 1070);
    }
    // The index is not checked, so it must lie between 0 and 9.
    HexDraw::vec2d slotCenter(int slot) const { return bar->getSlots()[static_cast<size_t>(slot)].center; }
    void hoverSlot(int slot) { mouseTo(slotCenter(slot).x, slotCenter(slot).y); }
    // The strip begins at y 970, so a pointer at y 500 is on no slot although its x lies within
    // the bar.
    void hoverNothing() { mouseTo(960, 500); }
    static Lines texts(const std::vector<TooltipDrawer::Line>& lines) {
        Lines result;
        for (const auto& line : lines) result.push_back(line.text);
        return result;
    }
    // An empty slot yields 0, so positions in the result match slot numbers.
    std::vector<uint64_t> slotAbilities() const {
        std::vector<uint64_t> ids;
        for (const auto& slot : bar->getSlots()) ids.push_back(slot.abilityId);
        return ids;
    }

    HexCreature* player = nullptr;
    HexAbility* heal = nullptr;
    HexAbility* build = nullptr;
    HexAbility* throwStone = nullptr;
    std::unique_ptr<DebugAbilityMenu> bar;
};

TEST_F(DebugAbilityMenuTest, TenSlotsLieSixtyPixelsApartWithKeyLabelsAndAThirtyPixelReach) {
    // Asserted rather than expected, because the loop below indexes the slots without a check.
    ASSERT_EQ(bar->getSlots().size(), 10u);
    for (int i = 0; i < 10; ++i) {
        // The centres run from 660 for slot 0 to 1200 for slot 9, and y 1020 is the middle of the
        // strip from 970 to 1070.
        EXPECT_DOUBLE_EQ(slotCenter(i).x, 660 + 60 * i) << i;
        EXPECT_DOUBLE_EQ(slotCenter(i).y, 1020) << i;
    }
    EXPECT_EQ(DebugAbilityMenu::getKeyLabel(0), "1");
    EXPECT_EQ(DebugAbilityMenu::getKeyLabel(9), "0");
    EXPECT_EQ(DebugAbilityMenu::getKeyLabel(10), "");
    EXPECT_EQ(slotAbilities()[0], heal->getId());
    EXPECT_EQ(slotAbilities()[2], throwStone->getId());

    // The reach is a strict limit. The point 690 lies 30 pixels from both 660 and 720, so
    // neighbouring slots meet there without either claiming it, and no point between them can
    // belong to two slots.
    EXPECT_EQ(bar->findSlotAt({660 + 29.9, 1020}), 0);
    EXPECT_EQ(bar->findSlotAt({690, 1020}), -1) << "exactly 30 px away neither hovers nor focuses";
    EXPECT_FALSE(bar->checkFocus({690, 1020}));
    EXPECT_TRUE(bar->checkFocus({720, 1030}));
}

TEST_F(DebugAbilityMenuTest, HoverChangesPostTheSelectedSlotOncePerChange) {
    EventRecorder recorder({HexEvent::ABILITY_SELECTED_SLOT_EVENT});
    hoverSlot(1);
    // Five pixels from the centre is well inside the reach of 30, so the slot stays the same and
    // nothing may be posted.
    mouseTo(slotCenter(1).x + 5, slotCenter(1).y); // within the slot
    hoverSlot(2);
    hoverNothing();
    std::vector<int32_t> posted;
    for (const auto& entry : recorder.take()) posted.push_back(entry.event->getValue<int32_t>(HexEvent::SLOT_NUM));
    // Four pointer moves give three events; leaving the bar is a change too and is reported as -1.
    EXPECT_EQ(posted, (std::vector<int32_t>{1, 2, -1}));
}

TEST_F(DebugAbilityMenuTest, TheRefreshListsIconAbilitiesThenCarriedItemAbilitiesOfNewTypes) {
    HexAbility* noIcon = giveAbility(player, "healing_focus");
    ASSERT_EQ(noIcon->getIconId(), 0u);
    HexItem* bag = makeIn("leather_bag", inventoryOf(player), 0);
    ASSERT_NE(bag->getContainerId(), 0u);
    HexItem* potion = makeIn("healing_draught", bag->getContainerId(), 0);
    HexItem* second = makeIn("healing_draught", inventoryOf(player), 1);
    // Both potions get the flag, so when the second one's ability is absent from the list below,
    // the reason is its type and not a missing flag.
    for (HexItem* item : {potion, second}) {
        for (uint64_t id : item->getAbilities()) world.getAbility(id)->setUseableFromInventory(true);
    }
    const auto items = bar->getInventoryItems(inventoryOf(player));
    EXPECT_EQ(items, (std::vector<uint64_t>{bag->getId(), potion->getId(), second->getId()}))
        << "an item before its contents";
    // The order of the items passed in decides which of two equal abilities is listed. The potion
    // in the bag comes before the loose one, so its ability wins.
    const auto available = bar->collectAvailableAbilities(player, items);
    std::vector<uint64_t> ids;
    for (const auto& entry : available) ids.push_back(entry.abilityId);
    EXPECT_EQ(ids,
              (std::vector<uint64_t>{heal->getId(), build->getId(), throwStone->getId(), potion->getAbilities()[0]}))
        << "no icon, no slot; the second potion's ability is of a type already listed";
    // An entry that comes from an item also names its carrier, here the potion inside the bag.
    EXPECT_EQ(available.back().itemId, potion->getId());
    // Carrying counts through nested containers: the potion lies in the bag and the bag in the
    // inventory.
    EXPECT_TRUE(bar->isItemInMainCreatureInventory(potion->getId()));
    EXPECT_FALSE(bar->isItemInMainCreatureInventory(makeOn("healing_draught", ground)->getId()));
}

TEST_F(DebugAbilityMenuTest, AnAbilityKeySendsASelfUseOnceWhileHeldAndTheSecondUseIsRefusedOnCooldown) {
    runTick(5000); // the last use (tick 0) lies a cooldown back
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    ability_world::InfoMessages messages;
    press(HexInputLibrary::ABILITY_1);
    press(HexInputLibrary::ABILITY_1); // the key is still down
    // Two presses without a release give one request. A self use needs no aim, so it carries a
    // default position, face 6 and target 0.
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, heal->getId(), HexCoord(), 6, 0}}));
    // A self ability is sent at once and never passes through the armed state.
    EXPECT_EQ(bar->getTargetSlot(), -1);
    EXPECT_EQ(messages.take(), std::vector<ability_world::Message>{});
    ASSERT_TRUE(bar->getCooldownFraction(0).has_value()) << "the server's use starts the cooldown the bar shows";
    EXPECT_DOUBLE_EQ(*bar->getCooldownFraction(0), 1.0);

    input(HexInputLibrary::ABILITY_1, HexInputLibrary::KEY_REPEAT); // a repeat counts as not held
    press(HexInputLibrary::ABILITY_1);
    // The bar does not hold the request back during the cooldown. It is sent all the same, and the
    // refusal below is the world's answer.
    EXPECT_EQ(takeUseRequests(recorder).size(), 1u);
    EXPECT_EQ(messages.take(),
              std::vector<ability_world::Message>{ability_world::refusal(PLAYER, "minor_heal is still on cooldown")});
}

TEST_F(DebugAbilityMenuTest, AGroundAbilityArmsTheCrosshairAndStaysArmedWithoutADelayGroup) {
    // Both event types go into one recorder, so the test sees that arming posts the cursor change
    // and no use request. Each take() starts the next phase with an empty record.
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT, HexEvent::CURSOR_UPDATE_EVENT});
    ability_world::InfoMessages messages;
    press(HexInputLibrary::ABILITY_2);
    auto entries = recorder.take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].event->getValue<int32_t>(HexEvent::CURSOR_TYPE), 1);
    EXPECT_EQ(entries[0].event->getValue<uint64_t>(HexEvent::REQUESTER_ID), bar->getId());
    EXPECT_EQ(bar->getTargetAbility(), build->getId());
    EXPECT_EQ(bar->getTargetSlot(), 1);

    // Seven tiles from the player at (5,5,1), far beyond the ability's range of 1, so the world
    // has to refuse it.
    const HexCoord far(12, 5, 1);
    pointAt(far, 2);
    press(HexInputLibrary::SELECT);
    // A ground use takes both its position and its face from the pointer, here face 2.
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, build->getId(), far, 2, 0}}));
    EXPECT_EQ(messages.take(),
              std::vector<ability_world::Message>{ability_world::refusal(PLAYER, "You can't reach there")});
    EXPECT_EQ(bar->getTargetAbility(), build->getId()) << "no delay group: aimed again with the next click";

    // With the slot of key 2 armed, key 3 releases the crosshair, then arms its own slot.
    press(HexInputLibrary::ABILITY_3);
    entries = recorder.take();
    ASSERT_EQ(entries.size(), 2u);
    // The order matters: were the release to come after the new arming, the last cursor event
    // would leave the pointer without a crosshair while slot 2 is armed.
    EXPECT_EQ(entries[0].event->getValue<int32_t>(HexEvent::CURSOR_TYPE), 0);
    EXPECT_EQ(entries[1].event->getValue<int32_t>(HexEvent::CURSOR_TYPE), 1);
    EXPECT_EQ(bar->getTargetAbility(), throwStone->getId());
    EXPECT_EQ(bar->getTargetSlot(), 2);
    press(HexInputLibrary::ABILITY_3); // the armed key itself changes nothing (held)
    EXPECT_TRUE(recorder.take().empty());

    // A creature ability goes to the selected creature, none selected included.
    selectCreature(OTHER);
    press(HexInputLibrary::SELECT);
    // The pointer is still on the far tile, yet the request holds a default position and face 6: a
    // creature ability ignores the tile and sends only the selected creature. SELECT was not
    // released since the click before, so the held rule of the ability keys does not apply to it.
    EXPECT_EQ(takeUseRequests(recorder),
              (std::vector<UseRequest>{{PLAYER, throwStone->getId(), HexCoord(), 6, OTHER}}));
    press(HexInputLibrary::CANCEL);
    EXPECT_EQ(bar->getTargetAbility(), 0u);
    EXPECT_EQ(bar->getTargetSlot(), -1);
}

TEST_F(DebugAbilityMenuTest, AUseThatCannotBePaidIsStillSentAndEndsTheTargetSelection) {
    // Set in both layers, so the stamina reads as 0 whichever of them a check looks at.
    for (auto layer : {HexCreature::BASE_PROPERTIES, flat_world::EFFECTIVE}) {
        player->setProperty(HexCreature::CURRENT_STAMINA, 0, layer);
    }
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    ability_world::InfoMessages messages;
    press(HexInputLibrary::ABILITY_2);
    pointAt(HexCoord(6, 6, 1));
    press(HexInputLibrary::SELECT);
    EXPECT_EQ(takeUseRequests(recorder).size(), 1u);
    EXPECT_EQ(messages.take(),
              std::vector<ability_world::Message>{ability_world::refusal(PLAYER, "Not enough stamina")});
    // This ability has no delay group and stays armed after a refusal for reach, as the test
    // before shows. A cost the player cannot pay, here 4 stamina out of 0, ends the aiming
    // instead.
    EXPECT_EQ(bar->getTargetAbility(), 0u);
}

TEST_F(DebugAbilityMenuTest, ThrownGroundAbilitiesAimAtTheSelectedCreaturesTileNotThePointer) {
    HexAbility* bomb = giveAbility(player, "fire_bomb");
    // The bar was built before the bomb was given, so it has to refresh before slot 3 holds it.
    bar->updateAbilities();
    ASSERT_EQ(bar->getSlots()[3].abilityId, bomb->getId());
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    selectCreature(OTHER);
    // Deliberately a different tile from the creature's (6,5,1), so the requested position tells
    // which of the two was used.
    pointAt(HexCoord(9, 9, 1));
    press(HexInputLibrary::ABILITY_4);
    press(HexInputLibrary::SELECT);
    auto requests = takeUseRequests(recorder);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].pos, HexCoord(6, 5, 1));

    // Late in a short step the bomb is aimed at where the creature will stand.
    HexCreature* walker = world.getCreature(OTHER);
    walker->setMove(HexCoord(6, 5, 1), HexCoord(7, 5, 1), now() - 2, now() + 2);
    walker->setProperty(HexCreature::MOVE_STATE, 1, flat_world::EFFECTIVE);
    runUntil(now() + 1300); // the bomb's cooldown is over
    // The step is given in ticks around the present, so it has to be set after the clock has run
    // on. Two of its four ticks are over when the bomb is thrown, and the aim is already the tile
    // it leads to, (7,5,1).
    walker->setMove(HexCoord(6, 5, 1), HexCoord(7, 5, 1), now() - 2, now() + 2);
    walker->setProperty(HexCreature::MOVE_STATE, 1, flat_world::EFFECTIVE);
    EXPECT_EQ(bar->getTargetAbility(), 0u) << "a use of an ability with a delay group ends the aiming";
    // The key still counts as held from the first throw; without this release the next press would
    // be ignored and nothing would be armed.
    release(HexInputLibrary::ABILITY_4);
    press(HexInputLibrary::ABILITY_4);
    press(HexInputLibrary::SELECT);
    requests = takeUseRequests(recorder);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].pos, HexCoord(7, 5, 1));
}

TEST_F(DebugAbilityMenuTest, DraggingSwapsShortcutsAndTakesOnlyAbsentOnesOffTheBar) {
    // Slot 1 onto slot 6.
    hoverSlot(1);
    press(HexInputLibrary::SELECT);
    EXPECT_EQ(bar->getDragSlot(), 1);
    hoverSlot(6);
    release(HexInputLibrary::SELECT);
    EXPECT_EQ(bar->getDragSlot(), -1);
    // A drop on another slot exchanges the two. Slot 6 was empty, so slot 1 ends up empty.
    EXPECT_EQ(slotAbilities()[6], build->getId());
    EXPECT_EQ(slotAbilities()[1], 0u);

    // A present ability dragged off the bar stays.
    hoverSlot(6);
    press(HexInputLibrary::SELECT);
    hoverNothing();
    release(HexInputLibrary::SELECT);
    EXPECT_EQ(slotAbilities()[6], build->getId());

    // An item shortcut dragged off the bar goes; a click on one arms its abilities.
    HexItem* tool = makeIn("healing_draught", inventoryOf(player), 0);
    // The draught's own ability is for self use only, and an item needs an aimed one to be put on
    // the bar. These two, one aimed at a creature and one at the ground, also give the click below
    // more than one candidate.
    tool->setAllAbilities({throwStone->getId(), build->getId()});
    EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(4, tool->getId()));
    // The request only waits in the queue until drain() delivers it, so the slot cannot be checked
    // earlier.
    drain();
    ASSERT_EQ(bar->getSlots()[4].itemId, tool->getId());
    hoverSlot(4);
    click(HexInputLibrary::SELECT);
    EXPECT_EQ(bar->getTargetCandidates(), (std::vector<uint64_t>{throwStone->getId(), build->getId()}));
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    selectCreature(OTHER);
    // The pointer leaves the bar first, because a press over a slot would begin a drag there
    // instead of choosing the target.
    hoverNothing();
    press(HexInputLibrary::SELECT);
    EXPECT_EQ(takeUseRequests(recorder),
              (std::vector<UseRequest>{{PLAYER, throwStone->getId(), HexCoord(), 6, OTHER}}));
    // One click settles the whole selection: a single candidate is sent and the other is dropped
    // with it.
    EXPECT_TRUE(bar->getTargetCandidates().empty());
    release(HexInputLibrary::SELECT);

    hoverSlot(4);
    press(HexInputLibrary::SELECT);
    hoverNothing();
    release(HexInputLibrary::SELECT);
    EXPECT_EQ(bar->getSlots()[4].itemId, 0u);
    // The shortcut must be gone from the world's manager as well, or the next bar built from it
    // would bring the item back.
    EXPECT_EQ(world.getAbilityShortcutManager()->getShortcuts()[4], HexAbilityShortcut{});
}

TEST_F(DebugAbilityMenuTest, AReleaseOverASlotUsesItOnlyWhenThePressBeganThere) {
    runTick(5000);
    EventRecorder recorder({HexEvent::ABILITY_USE_REQUEST_EVENT});
    // A press elsewhere (a window's title, an item in the inventory) and
    // the release over a slot: the end of a drag, not a click.
    for (const int slot : {0, 1, 2}) {
        hoverNothing();
        press(HexInputLibrary::SELECT);
        hoverSlot(slot);
        release(HexInputLibrary::SELECT);
        // The three slots would betray a wrong use in different ways: heal by a request, the other
        // two by becoming armed. That is why both are checked for each slot.
        EXPECT_TRUE(takeUseRequests(recorder).empty()) << "slot " << slot;
        EXPECT_EQ(bar->getTargetSlot(), -1) << "slot " << slot << " armed nothing";
        EXPECT_EQ(bar->getTargetAbility(), 0u);
    }
    // A click on the slot still uses it.
    hoverSlot(0);
    click(HexInputLibrary::SELECT);
    EXPECT_EQ(takeUseRequests(recorder), (std::vector<UseRequest>{{PLAYER, heal->getId(), HexCoord(), 6, 0}}));
}

TEST_F(DebugAbilityMenuTest, AnItemGoesOnASlotOnlyWithAnAimedAbilityAndFromTheInventory) {
    HexItem* potion = makeIn("healing_draught", inventoryOf(player), 0); // self-use only
    EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(0, potion->getId()));
    drain();
    EXPECT_EQ(bar->getSlots()[0].abilityId, heal->getId()) << "no aimed ability: ignored";

    // This one gets an aimed ability but is not carried, so only the second condition can be what
    // keeps it off the bar.
    HexItem* onGround = makeOn("healing_draught", ground);
    onGround->setAllAbilities({build->getId()});
    EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(0, onGround->getId()));
    drain();
    EXPECT_EQ(bar->getSlots()[0].abilityId, heal->getId()) << "not carried: ignored";

    potion->setAllAbilities({build->getId()});
    EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(0, potion->getId()));
    drain();
    EXPECT_EQ(bar->getSlots()[0].itemId, potion->getId());
    // Slots 1 and 2 are taken by the other two abilities, which makes slot 3 the first empty one.
    EXPECT_EQ(bar->getSlots()[3].abilityId, heal->getId()) << "the displaced ability moves to the first empty slot";

    // The item is used up: a ghost of its type stays, and the bar survives a rebuild.
    world.getContainerManager()->getContainer(inventoryOf(player))->setItemOnSlot(0, 0);
    makeBar();
    EXPECT_EQ(bar->getSlots()[0].itemId, 0u);
    // The ghost keeps the type and not the item's id, which is enough for the tooltip below to
    // name it.
    EXPECT_EQ(bar->getSlots()[0].ghostItemType, static_cast<uint64_t>(potion->getProperty(HexItem::TYPE)));
    EXPECT_EQ(texts(bar->buildTooltipLines(0)), Lines{"healing_draught"});
}

TEST_F(DebugAbilityMenuTest, TheCooldownShareFollowsTheGroupOrTheAbilitysOwnCooldown) {
    HexItem* potion = makeIn("healing_draught", inventoryOf(player), 0);
    HexAbility* drink = world.getAbility(potion->getAbilities()[0]);
    drink->setUseableFromInventory(true);
    drink->setCooldown(100);
    bar->updateAbilities();
    const int drinkSlot = 3;
    ASSERT_EQ(bar->getSlots()[drinkSlot].abilityId, drink->getId());
    EXPECT_FALSE(bar->getCooldownFraction(drinkSlot).has_value());

    auto use = HexEvent::makeAbilityUseEvent(PLAYER, drink->getId(), now());
    player->processAbilityUseEvent(use.get()); // the potion group: 100 ticks
    // Half of the group's 100 ticks have passed, which leaves a share of 0.5.
    runUntil(now() + 50);
    // By its own cooldown the ability would have 10 of 100 ticks left, a share of 0.1. The two
    // values are kept apart so that the result shows which one was used.
    drink->setLastUseTick(now() - 90);
    ASSERT_TRUE(bar->getCooldownFraction(drinkSlot).has_value());
    EXPECT_DOUBLE_EQ(*bar->getCooldownFraction(drinkSlot), 0.5) << "the group's share";

    // This is 110 ticks after the potion was used, so the group's 100 ticks are over.
    runUntil(now() + 60);
    heal->setCooldown(100);
    heal->setLastUseTick(now() - 20);
    ASSERT_TRUE(bar->getCooldownFraction(0).has_value());
    // Used 20 ticks ago with a cooldown of 100: 80 ticks remain, a share of 0.8.
    EXPECT_DOUBLE_EQ(*bar->getCooldownFraction(0), 0.8);
}

TEST_F(DebugAbilityMenuTest, AToggleShowsItsCrossWhileReportedOnAndDescribesItsStatEffects) {
    HexAbility* guard = giveAbility(player, "raised_guard");
    ASSERT_EQ(guard->getTargetType(), HexAbility::TARGET_TOGGLE);
    // The bar follows the ability's state once it learns of the new ability.
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(PLAYER, guard->getId()));
    drain();
    ASSERT_EQ(bar->getSlots()[3].abilityId, guard->getId());
    EXPECT_FALSE(bar->isToggleShownActive(3));
    // The cross follows the state reported by this event; no key is pressed in this test.
    EventHandler::addEvent(HexEvent::makeAbilityStateEvent(guard->getId(), 1));
    drain();
    EXPECT_TRUE(bar->isToggleShownActive(3));
    EventHandler::addEvent(HexEvent::makeAbilityStateEvent(guard->getId(), 0));
    drain();
    EXPECT_FALSE(bar->isToggleShownActive(3));
    EXPECT_FALSE(bar->isToggleShownActive(0)) << "not a toggle";

    const Lines lines = texts(bar->buildTooltipLines(3));
    EXPECT_EQ(lines, (Lines{"raised_guard", "1d4 bonus for defense", "5 Blocked stamina"}))
        << "the stat effects it switches on";
}

TEST_F(DebugAbilityMenuTest, TheTooltipShowsFromTheFortyFirstSteadyTickOnTheSlot) {
    hoverSlot(0);
    // Forty ticks are not yet enough; the tooltip becomes due with the next one. The drain()
    // afterwards delivers what the ticks queued.
    for (int i = 0; i < 40; ++i) TickHandler::getInstance()->tick();
    drain();
    EXPECT_FALSE(bar->isTooltipDue());
    TickHandler::getInstance()->tick();
    drain();
    EXPECT_TRUE(bar->isTooltipDue());
    hoverSlot(1);
    EXPECT_FALSE(bar->isTooltipDue()) << "another slot waits again";
    hoverNothing();
    // More ticks than a tooltip needs, so a bar that counted without a slot under the pointer
    // would fail here.
    for (int i = 0; i < 50; ++i) TickHandler::getInstance()->tick();
    drain();
    EXPECT_FALSE(bar->isTooltipDue()) << "no slot, no tooltip";
}

TEST_F(DebugAbilityMenuTest, TheTooltipDescribesCostsRollsMultiplierAndItems) {
    // 1d6 averages 3.5, so 2+1d6 averages 5.5, which is shown as 5.
    EXPECT_EQ(texts(bar->buildTooltipLines(0)), (Lines{"minor_heal", "Blue mana cost: 5", "Heals: 5 (2+1d6)"}));
    EXPECT_EQ(bar->buildTooltipLines(0)[0].anchor, 0);
    EXPECT_EQ(bar->buildTooltipLines(0)[1].anchor, 1);
    EXPECT_EQ(texts(bar->buildTooltipLines(1)), (Lines{"build_scaffolding", "Stamina cost: 4"}));

    heal->setManaCost(RED, 2);
    heal->setManaCost(BLACK, 4);
    // A cost of zero has to drop its line from the tooltip, not show a 0.
    heal->setManaCost(BLUE, 0);
    heal->setDiceMultiplier(2);
    // The multiplier gets a line of its own and leaves the heal line unchanged at 5 (2+1d6).
    EXPECT_EQ(texts(bar->buildTooltipLines(0)),
              (Lines{"minor_heal", "Red mana cost: 2", "Black mana cost: 4", "Heals: 5 (2+1d6)", "Dice bonuses: x2"}));
    EXPECT_TRUE(bar->buildTooltipLines(7).empty()) << "an empty slot";
    // With ten slots, index 40 must give an empty list instead of reading past the end.
    EXPECT_TRUE(bar->buildTooltipLines(40).empty()) << "past the end of the bar";
}

} // namespace

namespace {

TEST_F(DebugAbilityMenuTest, TheArrangementSurvivesASaveAndLoadAndFollowsAChangeOfCreature) {
    HexAbilityShortcutManager* shortcuts = world.getAbilityShortcutManager();
    HexItem* tool = makeIn("healing_draught", inventoryOf(player), 0);
    tool->setAllAbilities({build->getId()});
    // The swap is made on the manager and not by dragging, so heal moves to slot 7 and slot 0 is
    // empty.
    shortcuts->swap(0, 7);
    EventHandler::addEvent(HexEvent::makeAbilitySlotSetItemRequestEvent(5, tool->getId()));
    // The item has to be on its slot before the arrangement is copied, or the comparison after
    // loading would not cover it.
    drain();
    // A copy, so clearing the manager below leaves it unchanged.
    const std::vector<HexAbilityShortcut> arranged = shortcuts->getShortcuts();

    TemporaryFolder folder;
    ASSERT_TRUE(HexAbilityShortcutLoader(&world).saveShortcutsToDisk(folder.file("ability_shortcuts.txt")));
    // Cleared between saving and loading, so the arrangement can only come back from the file.
    // Each step also uses its own loader, so none can be remembered there.
    shortcuts->setShortcuts({});
    HexAbilityShortcutLoader(&world).loadShortcutsFromDisk(folder.file("ability_shortcuts.txt"));
    EXPECT_EQ(shortcuts->getShortcuts(), arranged);
    makeBar();
    EXPECT_EQ(bar->getSlots()[7].abilityId, heal->getId());
    EXPECT_EQ(bar->getSlots()[5].itemId, tool->getId());

    // Another creature with an ability of the same type takes that slot; the
    // shortcuts of abilities it lacks stay where they are, shown empty.
    HexCreature* heir = addPlayer(OTHER + 1, HexCoord(8, 8, 1));
    // Given before the control event, so the ability exists when the bar turns to the new
    // creature.
    HexAbility* heirHeal = giveAbility(heir, "minor_heal");
    EventHandler::addEvent(HexEvent::makeCreatureControlEvent(0, heir->getId()));
    drain();
    EXPECT_EQ(bar->getCreatureId(), heir->getId());
    // The match is by type: the shortcut was made for the first player's heal, and the slot now
    // shows the heir's own ability under its own id.
    EXPECT_EQ(bar->getSlots()[7].abilityId, heirHeal->getId());
    EXPECT_EQ(bar->getSlots()[1].abilityId, 0u);
    // A ghost stands for a used-up item; an ability the creature lacks leaves none.
    EXPECT_EQ(bar->getSlots()[1].ghostItemType, 0u);
    EXPECT_EQ(shortcuts->getShortcuts()[1].abilityId, build->getId()) << "kept for when it returns";
    EXPECT_EQ(bar->getSlots()[5].itemId, 0u) << "the item is not the new creature's";
}

} // namespace
