#include "behavior/smart_abilities/TargetTerrorSmartHandler.h"

#include "HexWorld.h"
#include "abilities/TargetTerrorAbility.h"
#include "behavior/smart_abilities/SmartAbilityContext.h"
#include "behavior/smart_abilities/SmartAbilityHelpers.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureAllegiance.h"
#include "random/HexRandom.h"

#include <cstdlib>
#include <vector>

const std::vector<HexCreature*>& TargetTerrorSmartHandler::lookUpNearby(HexWorld* world,
                                                                      const SmartAbilityContext& context) {
    // Each creature near is a cache miss or two in a crowd, one after the
    // other in the walk; asked for all at once here, they overlap. The
    // batched look-up announces nothing: the walk looks a gone creature up
    // again, and that look-up posts what it posts, in its turn.
    static thread_local std::vector<HexCreature*> found;
    const SortedIdSet& ids = context.nearbyCreatureIds;
    found.resize(ids.size());
    if (ids.empty()) return found;
    world->getCreaturesThreadSafe(&*ids.begin(), ids.size(), found.data());
    for (const HexCreature* creature : found) {
        creature->prefetchNeighbourView();
    }
    return found;
}

bool TargetTerrorSmartHandler::isAttackingSide(HexWorld* world, const HexCreature* user, const HexCreature* creature) {
    const uint64_t targetId = creature->getTarget();
    if (targetId == 0) return false;
    if (targetId == user->getId()) return true;
    const HexCreature* target = world->getCreature(targetId);
    return SmartAbilityHelpers::isValid(target) && HexCreatureAllegiance::isFriend(world, user, target);
}

bool TargetTerrorSmartHandler::tryUse(HexWorld* world, uint64_t creatureId, HexAbility* ability,
                                      const SmartAbilityContext& context) {
    auto* terror = dynamic_cast<TargetTerrorAbility*>(ability);
    if (terror == nullptr) return false;
    const HexCreature* user = world->getCreature(creatureId);
    const HexCoord own = user->getPos();
    const std::vector<HexCreature*>& nearby = lookUpNearby(world, context);
    int friends = 0;
    std::vector<const HexCreature*> attackers;
    std::size_t index = 0;
    for (uint64_t id : context.nearbyCreatureIds) {
        const HexCreature* creature = nearby[index++];
        if (creature == HexCreature::getInvalidCreature()) {
            creature = world->getCreature(id);
        }
        // Most creatures near are further off; their position is read first,
        // before the properties, which lie elsewhere in the creature.
        const HexCoord pos = creature->getPos();
        if (own.getDistance2d(pos) + std::abs(own.z - pos.z) > 4) continue;
        if (!SmartAbilityHelpers::isValid(creature) ||
            creature->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
            continue;
        }
        if (HexCreatureAllegiance::isFriend(world, user, creature)) {
            ++friends;
        } else if (isAttackingSide(world, user, creature)) {
            attackers.push_back(creature);
        }
    }
    if (attackers.size() < 3 || friends > 1) return false;
    std::vector<const HexCreature*> choices;
    for (const HexCreature* attacker : attackers) {
        if (!terror->isTerrifying(attacker->getId()) &&
            ability->canExecute(creatureId, attacker->getPos(), HexFace::Face(6), attacker->getId()) ==
                HexAbility::CAN_EXECUTE) {
            choices.push_back(attacker);
        }
    }
    if (choices.empty()) return false;
    const HexCreature* chosen = choices[HexRandom::getUniformInt(0, static_cast<int32_t>(choices.size()) - 1)];
    SmartAbilityHelpers::postUse(creatureId, ability, chosen->getPos(), chosen->getId());
    return true;
}
