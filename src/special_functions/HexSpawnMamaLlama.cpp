/*
 * Spawns a mama llama where an alpaca dies ringed by alpaca corpses. The constructor resolves the
 * three type ids by name once and subscribes to death events. Each death then runs the handler,
 * which tests the ids, the dead creature's type and the neighbouring tiles in turn, and creates
 * the creature only when all of them pass.
 */
#include "special_functions/HexSpawnMamaLlama.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"

#include <algorithm>

HexSpawnMamaLlama::HexSpawnMamaLlama(HexWorld* world)
    : world(world), alpacaTypeId(HexCreatureLibrary::getInstance()->getCreatureId("alpaca")),
      mamaLlamaTypeId(HexCreatureLibrary::getInstance()->getCreatureId("mama_llama")),
      corpseItemTypeId(HexItemLibrary::getInstance()->getItemId("alpaca_corpse")) {
    // The callback captures this, so it must not run after the object is gone.
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::DEATH_EVENT, [this](HexEvent* event) { processDeathEvent(event); }, subscriptionLabel()));
}

HexSpawnMamaLlama::~HexSpawnMamaLlama() = default;

void HexSpawnMamaLlama::processDeathEvent(HexEvent* event) {
    const HexCreature* creature = world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
    // A missing name would compare against type 0 and could match anything
    // without a type, so the rule stays off then.
    if (alpacaTypeId == 0 || mamaLlamaTypeId == 0 || corpseItemTypeId == 0) return;
    if (static_cast<uint64_t>(creature->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES)) !=
        alpacaTypeId) {
        return;
    }
    const HexCoord pos = creature->getPos();
    // Only the ring on the death's own level counts; a corpse on the centre tile plays no part.
    for (const HexCoord2d& column : HexCoord2d::generateRingCoords(1, HexCoord2d(pos.q, pos.r))) {
        const HexColumn::ItemList& items = world->getTerrain()->getTile(HexCoord(column.q, column.r, pos.z)).getItems();
        const bool corpseThere = std::any_of(items.begin(), items.end(), [this](uint64_t itemId) {
            return static_cast<uint64_t>(world->getItem(itemId)->getProperty(HexItem::TYPE)) == corpseItemTypeId;
        });
        // One bare tile ends the check, so five covered neighbours out of six spawn nothing, and
        // extra corpses on one tile do not make up for it.
        if (!corpseThere) return;
    }
    world->createCreature(mamaLlamaTypeId, pos);
}
