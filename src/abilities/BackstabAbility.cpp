/*
 * Answers an owner's hits from behind with extra damage. The owner tracker decides whose
 * DAMAGE_EVENTs are heard, and each such event must pass the track, active weapon and facing
 * checks in turn before the bonus roll is made. The damage is posted as a new request event rather
 * than applied here, and the effect is then triggered at the victim's position.
 */
#include "abilities/BackstabAbility.h"

#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexContainer.h"
#include "items/HexContainerManager.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

int32_t effective(const HexCreature* creature, HexCreature::Property property) {
    return creature->getProperty(property, HexCreature::EFFECTIVE_PROPERTIES);
}

} // namespace

BackstabAbility::BackstabAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                 uint64_t iconId, uint64_t instanceId, uint64_t bonusDamageRollId, uint64_t effectId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), bonusDamageRollId(bonusDamageRollId),
      effectId(effectId),
      owner([this](uint64_t ownerId) {
                // Assigning replaces any earlier subscription. That matters when a new holder
                // takes over, since the tracker then runs no leave step and the former owner's
                // hits would otherwise still be heard.
                damageSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
                    HexEvent::DAMAGE_EVENT, HexEvent::CREATURE_ID, ownerId,
                    [this](HexEvent* damage) { processDamageEvent(damage); }, subscriptionLabel());
            },
            [this](uint64_t) { damageSubscription.reset(); }) {
    // Done in the body, when all members exist, because the enter step writes to
    // damageSubscription, which is declared after the tracker.
    owner.followHolder(world, getId());
}

BackstabAbility::~BackstabAbility() { damageSubscription.reset(); }

HexAbility::ExecuteCheckResult BackstabAbility::can_execute_custom(uint64_t, HexCoord, HexFace::Face, uint64_t) {
    return ABILITY_PASSIVE;
}

void BackstabAbility::processDamageEvent(HexEvent* event) {
    // Direct damage (damage over time, this ability's own extra damage)
    // carries track 0, so a backstab never sets off another.
    if (event->getValue<uint64_t>(HexEvent::TRACK_ID) == 0) {
        return;
    }
    if (!isOwningItemActiveWeapon()) {
        return;
    }
    const uint64_t victimId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    // This local hides the tracker member of the same name, so the id has to come from
    // getOwnerId().
    const HexCreature* owner = getWorld()->getCreature(getOwnerId());
    const HexCreature* victim = getWorld()->getCreature(victimId);
    if (!isBackTurned(owner, victim)) {
        return;
    }
    // A total below zero counts as 0: a result of -3 still posts a request, for 0 damage, and the
    // effect still plays.
    const int32_t damage = std::max(0, rollWithBonuses(getOwnerId(), bonusDamageRollId));
    EventHandler::addEvent(HexEvent::makeDirectDamageRequestEvent(getOwnerId(), victimId, damage, getDiceType(),
                                                                  HexCombatHandler::ABILITY_ATTACK_SOURCE, true));
    triggerEffect(victim->getPos(), victimId, effectId);
}

bool BackstabAbility::isOwningItemActiveWeapon() const {
    const uint64_t itemId = getWorld()->getItemFromAbility(getId());
    if (itemId == 0) {
        return true;
    }
    const HexCreature* owner = getWorld()->getCreature(getOwnerId());
    const int32_t slot = effective(owner, HexCreature::ACTIVE_WEAPON_SLOT);
    // Slot -1 means no active weapon, so an ability that sits on an item cannot work.
    if (slot == -1) {
        return false;
    }
    const HexContainerManager* containers = getWorld()->getContainerManager();
    if (containers == nullptr) {
        return false;
    }
    // The property is a signed 32-bit value and is widened with its sign: -1 becomes
    // 18446744073709551615, not 4294967295.
    const auto inventoryId = static_cast<uint64_t>(static_cast<int64_t>(effective(owner, HexCreature::INVENTORY_ID)));
    return containers->getContainer(inventoryId)->getItemOnSlot(slot) == itemId;
}

bool BackstabAbility::isBackTurned(const HexCreature* attacker, const HexCreature* victim) {
    // The offset must run from attacker to victim. If its sector equals the victim's orientation,
    // the victim looks the way the attack travels, that is, away from the attacker; the reverse
    // offset would pick out victims facing the attacker.
    const HexCoord2d offset = HexCoord2d(victim->getPos()) - HexCoord2d(attacker->getPos());
    if (offset.q == 0 && offset.r == 0) {
        return false;
    }
    return HexCoord2d::directionFromHexCoord2d(offset) == effective(victim, HexCreature::ORIENTATION);
}

void BackstabAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common; // TARGET_NONE, NO_GROUP, no icon, cooldown 0, no costs
    uint64_t bonusDamageRollId = 0;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    library.addDamageRollHandler(handlers, "BONUS_DAMAGE", bonusDamageRollId);
    HexAbilityLibrary::readProperties(entries, handlers);
    // Roll ids are never 0.
    if (bonusDamageRollId == 0) {
        // Thrown before registerKind, so a definition without the roll registers no factory.
        // EFFECT may be left out, and its id then stays 0.
        throw std::runtime_error("missing BONUS_DAMAGE");
    }

    registerKind<BackstabAbility>(library, common, bonusDamageRollId, effectId);
}
