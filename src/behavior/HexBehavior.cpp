/*
 * Supplies the neutral defaults of a behaviour, a score of 0 with empty start and stop, and the
 * shared way to judge a creature by its looks. isOnCreatureList asks getListedAppearance, which
 * climbs to the top master and resolves that creature's base sprite through getBaseAppearance.
 */
#include "behavior/HexBehavior.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventSubscription.h"
#include "geometry/HexCoord.h"
#include "graphics/CustomizedSpriteHandler.h"

#include <cstdlib>

HexBehavior::HexBehavior(HexWorld* world) : id(HexIdMaker::getInstance()->getUniqueId()), world(world) {}

HexBehavior::~HexBehavior() {
    // Reset one by one because the vector's own destructor promises no order.
    for (auto& subscription : subscriptions) {
        subscription.reset();
    }
}

void HexBehavior::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    creature = creatureId;
    callback = std::move(scoreCallback);
}

void HexBehavior::start() {}

void HexBehavior::stop() {}

int HexBehavior::getScore() { return 0; }

std::string HexBehavior::getName() const { return "HexBehavior"; }

std::string HexBehavior::getDebugDetail() const { return ""; }

bool HexBehavior::isOnCreatureList(unsigned long long creatureId, unsigned long long creatureListId) const {
    const std::optional<uint64_t> appearance = getListedAppearance(creatureId);
    return appearance && HexCreatureListLibrary::getInstance()->getCreatureSpriteList(creatureListId).count(*appearance) != 0;
}

std::optional<uint64_t> HexBehavior::getListedAppearance(unsigned long long creatureId) const {
    uint64_t topMaster = creatureId;
    // Without a manager there are no master links to follow, and the creature is judged by itself.
    if (HexCreatureMasterManager* masters = world->getControlCreatureManager()) {
        topMaster = masters->getTopMaster(creatureId);
    }
    if (topMaster == 0) {
        return std::nullopt;
    }
    return getBaseAppearance(topMaster);
}

uint64_t HexBehavior::getBaseAppearance(unsigned long long creatureId) const {
    const int32_t sprite =
        world->getCreature(creatureId)->getProperty(HexCreature::GRAPHICS_ID, HexCreature::EFFECTIVE_PROPERTIES);
    // Through uint32_t, so that a negative property value is not sign-extended to 64 bits.
    uint64_t baseSprite = static_cast<uint64_t>(static_cast<uint32_t>(sprite));
    if (CustomizedSpriteHandler* sprites = world->getCustomizedSpriteHandler()) {
        baseSprite = sprites->resolveBaseSpriteId(baseSprite);
    }
    return baseSprite;
}

int64_t HexBehavior::getTargetDistance(const HexCoord& from, const HexCoord& to) {
    // Levels are widened before the subtraction. Four columns apart, with z 5 and z -3, gives 4 +
    // 8 = 12.
    return static_cast<int64_t>(from.getDistance2d(to)) + std::llabs(static_cast<int64_t>(from.z) - to.z);
}
