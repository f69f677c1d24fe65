/*
 * Delays a birth by a number of ticks after the use. A use records the parent and subscribes to
 * the birth tick; the callback then looks the parent up again and creates the offspring. The
 * parent id and the subscription handle belong together as the state of the one pending birth, so
 * both are replaced on each use.
 */
#include "abilities/ReproduceAbility.h"

#include "HexWorld.h"
#include "TickHandler.h"
#include "abilities/CommonAbilityProperties.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"

#include <string>

ReproduceAbility::ReproduceAbility(HexWorld* world, uint64_t typeId, TargetType targetType, DelayGroup delayGroup,
                                   uint64_t iconId, uint64_t instanceId, uint64_t offspringTypeId,
                                   uint32_t gestationTime)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId), offspringTypeId(offspringTypeId),
      gestationTime(gestationTime) {}

ReproduceAbility::~ReproduceAbility() = default;

void ReproduceAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t) {
    parentId = executorId;
    // giveBirth reads parentId only when it runs, so an earlier pending birth has to be dropped
    // here, or it would be carried out for the new parent.
    birthSubscription.reset();
    const uint32_t birthTick = TickHandler::getInstance()->getTick() + gestationTime;
    birthSubscription = EventHandler::subscribeToTickEvent(
        birthTick, [this](HexEvent*) { giveBirth(); }, subscriptionLabel());
    // With a gestation time of 0, a use at tick 500 has birth tick 500, and the callback has run
    // before the handle is stored. Clearing the handle keeps isBirthPending from reporting a birth
    // that is over.
    if (birthTick == TickHandler::getInstance()->getTick()) {
        birthSubscription.reset(); // given birth already, inside the subscription
    }
}

void ReproduceAbility::giveBirth() {
    HexWorld* world = getWorld();
    const HexCreature* parent = world->getCreature(parentId);
    if (offspringTypeId == 0 || parent->getProperty(HexCreature::ALIVE, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    const uint64_t offspringId = world->createCreature(offspringTypeId, parent->getPos());
    // The cost is read at the birth, not at the use.
    world->getCreature(offspringId)
        ->setProperty(HexCreature::CURRENT_NUTRITION, getNutritionCost(), HexCreature::EFFECTIVE_PROPERTIES);
}

void ReproduceAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_SELF);
    // Set before the properties are read, so that they are start values which the definition's
    // common keys can still replace.
    common.delayGroup = NO_GROUP;
    common.usableFromInventory = true;
    std::string offspring;
    uint32_t gestationTime = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["OFFSPRING"] = [&offspring](const std::string& value) { offspring = HexFileLoader::trim(value); };
    handlers["GESTATION_TIME"] = [&gestationTime](const std::string& value) {
        gestationTime = static_cast<uint32_t>(std::stoi(value));
    };
    HexAbilityLibrary::readProperties(entries, handlers);

    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // The offspring name is looked up for each instance, not while the definition loads.
        return makeKind<ReproduceAbility>(common, world, typeId, instanceId,
                                          HexCreatureLibrary::getInstance()->getCreatureId(offspring), gestationTime);
    });
}
