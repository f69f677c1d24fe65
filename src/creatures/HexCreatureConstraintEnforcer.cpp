/*
 * Turns a constraint event on a ticking property into drop requests for items in the creature's
 * inventory. The event handler measures by how much BLOCKED exceeds MAX in the property set the
 * event names. The drop method then ranks the items by what they add to that block and requests
 * drops from the smallest up. Nothing is removed here: the requests go out on the event bus.
 */
#include "creatures/HexCreatureConstraintEnforcer.h"

#include "HexWorld.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "geometry/HexFace.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"
#include "items/HexItem.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using P = HexCreature::Property;
constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

// What one item adds to the block of the group whose current value is given.
int64_t contributionOf(const HexItem* item, P current) {
    // Keyed by the CURRENT slot, so callers must first reduce any other slot of a group to it.
    // WEIGHT is widened to 64 bits before the addition, so the sum can't overflow.
    switch (current) {
    case P::CURRENT_HEALTH: return item->getProperty(HexItem::BLOCKED_HEALTH);
    case P::CURRENT_STAMINA:
        // Carried weight counts against stamina.
        return static_cast<int64_t>(item->getProperty(HexItem::WEIGHT)) + item->getProperty(HexItem::BLOCKED_STAMINA);
    case P::CURRENT_BLUE_MANA: return item->getProperty(HexItem::BLOCKED_BLUE_MANA);
    case P::CURRENT_RED_MANA: return item->getProperty(HexItem::BLOCKED_RED_MANA);
    case P::CURRENT_BROWN_MANA: return item->getProperty(HexItem::BLOCKED_BROWN_MANA);
    case P::CURRENT_WHITE_MANA: return item->getProperty(HexItem::BLOCKED_WHITE_MANA);
    case P::CURRENT_BLACK_MANA: return item->getProperty(HexItem::BLOCKED_BLACK_MANA);
    default: return 0; // nutrition: nothing is ever dropped
    }
}

} // namespace

HexCreatureConstraintEnforcer::HexCreatureConstraintEnforcer(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_PROPERTY_CONSTRAINT_EVENT,
        [this](HexEvent* event) { processPropertyConstraintEvent(event); }, subscriptionLabel()));
}

// Defined here, where EventSubscription is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete.
HexCreatureConstraintEnforcer::~HexCreatureConstraintEnforcer() = default;

void HexCreatureConstraintEnforcer::processPropertyConstraintEvent(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const auto property = static_cast<P>(event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE));
    const auto type = static_cast<HexCreature::PropertyType>(event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE));
    const HexCreature::TickingProperties& group = HexCreature::getTickingProperties(property);
    const HexCreature* creature = world->getCreature(creatureId);
    // MAX 100 with BLOCKED 130 gives 30. The subtraction runs in 64 bits because two extreme
    // 32-bit values can differ by more than 32 bits hold; the clamp below then makes it fit the
    // parameter.
    const int64_t excess = static_cast<int64_t>(creature->getProperty(group.blocked, type)) -
                           creature->getProperty(group.max, type);
    dropOverloadedItems(creatureId, group.current,
                        static_cast<int32_t>(std::clamp<int64_t>(excess, INT32_MIN, INT32_MAX)));
}

void HexCreatureConstraintEnforcer::dropOverloadedItems(uint64_t creatureId, HexCreature::Property property,
                                                        int32_t excess) {
    const HexCreature* creature = world->getCreature(creatureId);
    const uint64_t inventoryId =
        static_cast<uint64_t>(static_cast<int64_t>(creature->getProperty(P::INVENTORY_ID, EFFECTIVE)));
    const HexContainer* inventory = world->getContainerManager()->getContainer(inventoryId);
    // Any slot that getTickingProperties accepts will do as the argument; it throws for others.
    const P current = HexCreature::getTickingProperties(property).current;

    std::vector<std::pair<uint64_t, int64_t>> candidates; // (item id, contribution)
    for (int32_t slot = 0; slot < inventory->getNumSlots(); ++slot) {
        const uint64_t itemId = inventory->getItemOnSlot(slot);
        if (itemId == 0) continue;
        const int64_t contribution = contributionOf(world->getItem(itemId), current);
        // Items that add nothing are left out, since dropping them would free no capacity.
        if (contribution > 0) candidates.emplace_back(itemId, contribution);
    }
    // Equal contributions keep their slot order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    if (excess <= 0 || candidates.empty()) {
        return;
    }
    const HexCoord pos = creature->getPos();
    int64_t sum = 0;
    for (const auto& [itemId, contribution] : candidates) {
        const HexItem* item = world->getItem(itemId);
        EventHandler::addEvent(HexEvent::makeItemDropRequestEvent(
            creatureId, itemId, item->getPosContainerId(), static_cast<uint32_t>(item->getPosSlotNum()), pos,
            HexFace::FACE_TOP, item->getProperty(HexItem::CURRENT_STACK_SIZE)));
        sum += contribution;
        // Excess 30 with contributions 5, 10, 20 and 40 requests the first three (sum 35) and
        // keeps the last. If all together fall short, every candidate is requested.
        if (sum >= excess) break;
    }
}
