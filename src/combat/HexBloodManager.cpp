/*
 * Turns damage events marked as bloody into items on the ground. The constructor subscribes, and
 * each event is filtered by its flag, the victim's blood type and the tile before an item is made,
 * so a rejected event creates nothing.
 */
#include "combat/HexBloodManager.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

} // namespace

HexBloodManager::HexBloodManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DAMAGE_EVENT, [this](HexEvent* event) { processDamageEvent(event); }, subscriptionLabel()));
}

// Defined here because the header only declares EventSubscription, and destroying the unique_ptrs
// needs the complete type.
HexBloodManager::~HexBloodManager() = default;

void HexBloodManager::processDamageEvent(HexEvent* event) {
    if (!event->getValue<bool>(HexEvent::CAUSES_BLOOD)) {
        return;
    }
    const HexCreature* victim = world->getCreature(event->getValue<uint64_t>(HexEvent::TARGET_ID));
    const auto bloodType = static_cast<uint64_t>(static_cast<uint32_t>(victim->getProperty(HexCreature::BLOOD, EFFECTIVE)));
    if (bloodType == 0) {
        return;
    }
    const HexCoord pos = victim->getPos();
    if (world->getTerrain()->getTile(pos).getProperty(HexTile::OPAQUE) == 0) {
        return;
    }
    std::unique_ptr<HexItem> blood = HexItemLibrary::getInstance()->makeItem(world, bloodType, true);
    blood->setProperty(HexItem::ORIENTATION, victim->getProperty(HexCreature::ORIENTATION, EFFECTIVE));
    // The id is taken before the move, which leaves the pointer empty; the placement below refers
    // to the item by id once the world holds it.
    const uint64_t bloodId = blood->getId();
    world->addItem(std::move(blood));
    world->getItemMovementHandler()->addItemToPos(bloodId, pos);
}
