/*
 * Turns an item on the ground into a creature that serves the user. The use reads the item's
 * position, erases the item, finds a standing cell near it, creates a creature drawn by weight and
 * then asks the master manager to enslave it. That order matters, since the position is lost with
 * the item and the later steps need the new creature's id. Creatures whose enslavement is
 * confirmed are remembered, and the carrier tracker's callback releases them when the ability's
 * item changes hands.
 */
#include "abilities/RaiseCreatureAbility.h"

#include "HexIdMaker.h"
#include "HexWorld.h"
#include "abilities/AbilityFactory.h"
#include "abilities/HexAbilityLibrary.h"
#include "behavior/HexBrainLibrary.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexCreatureMasterManager.h"
#include "events/EventHandler.h"
#include "events/HexEvent.h"
#include "items/HexItem.h"
#include "items/HexItemListLibrary.h"
#include "items/HexItemMovementHandler.h"
#include "random/HexRandom.h"
#include "terrain/HexTerrain.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// How far from the item a risen creature may stand, in columns.
constexpr int32_t RISE_RADIUS = 4;

// The column offsets a creature may rise at, nearest first.
const std::vector<HexCoord>& riseOffsets() {
    // Built on the first call and shared by all instances, since the offsets do not depend on the
    // item.
    static const std::vector<HexCoord> offsets = HexCoord::generateAreaCoords(RISE_RADIUS, HexCoord(0, 0, 0));
    return offsets;
}

} // namespace

// The tracker's callback reaches into the list of enslaved creatures. That list is declared before
// the tracker, so it is built earlier and destroyed later, and the callback finds it alive
// throughout the tracker's life.
RaiseCreatureAbility::RaiseCreatureAbility(HexWorld* world, uint64_t typeId, TargetType targetType,
                                           DelayGroup delayGroup, uint64_t iconId, uint64_t instanceId,
                                           std::vector<RaisableCreature> raisableCreatures, uint64_t itemListId,
                                           uint64_t brainId, int32_t maxRange, uint64_t effectId,
                                           uint64_t experienceRollId)
    : HexAbility(world, typeId, targetType, delayGroup, iconId, instanceId),
      raisableCreatures(std::move(raisableCreatures)), itemListId(itemListId), brainId(brainId), maxRange(maxRange),
      effectId(effectId), experienceRollId(experienceRollId),
      carrier(
          *this, [this](uint64_t oldCarrier) { releaseEnslavedCreatures(oldCarrier); }, nullptr) {}

// Subtracts the weights in turn from a draw between 0 and their total until it falls below zero.
// With weights 1 and 3 the total is 4: a draw of 0.5 becomes -0.5 at the first entry and picks it,
// while 2.5 becomes 1.5 and then -1.5, picking the second, which thus comes up three times as
// often.
uint64_t RaiseCreatureAbility::pickCreatureType() const {
    // Keeps the call to back() at the end from reaching an empty list.
    if (raisableCreatures.empty()) {
        return 0;
    }
    double total = 0;
    for (const RaisableCreature& entry : raisableCreatures) {
        total += entry.weight;
    }
    double draw = HexRandom::getUniformDouble(0, total);
    for (const RaisableCreature& entry : raisableCreatures) {
        draw -= entry.weight;
        if (draw < 0) {
            return entry.creatureTypeId;
        }
    }
    // Rounding in the subtractions can leave a draw near the total at zero or just above it after
    // the last entry.
    return raisableCreatures.back().creatureTypeId;
}

HexAbility::ExecuteCheckResult RaiseCreatureAbility::can_execute_custom(uint64_t executorId, HexCoord,
                                                                        HexFace::Face, uint64_t targetId) {
    HexWorld* world = getWorld();
    // A corpse erased since it was aimed at keeps its recorded place; it is
    // no longer there to be raised.
    if (world == nullptr || !world->isItem(targetId)) {
        return INVALID_TARGET;
    }
    const HexItem* item = world->getItem(targetId);
    // The location type is tested before the range because the terrain position used there has
    // meaning only for an item lying on the terrain.
    if (item->getProperty(HexItem::VALID) != 1 || item->getLocationType() != HexItem::ON_TERRAIN) {
        return INVALID_TARGET;
    }
    const auto type = static_cast<uint64_t>(item->getProperty(HexItem::TYPE));
    if (HexItemListLibrary::getInstance()->getItemList(itemListId).count(type) == 0) {
        return INVALID_TARGET;
    }
    const HexCoord from = world->getCreature(executorId)->getPos();
    const HexCoord to = item->getPosTerrain();
    // Columns and levels add up: an item 2 columns away and 1 level higher counts as 3. At the
    // default range of 1 the item may be one column or one level away, but not both.
    if (from.getDistance2d(to) + std::abs(from.z - to.z) > maxRange) {
        return CANNOT_REACH;
    }
    return CAN_EXECUTE;
}

HexCoord RaiseCreatureAbility::findRisePos(const HexCoord& itemPos) const {
    HexTerrain* terrain = getWorld()->getTerrain();
    // Without a terrain no cell can be tested, so the item's own cell is used.
    if (terrain == nullptr) {
        return itemPos;
    }
    for (const HexCoord& offset : riseOffsets()) {
        const HexCoord cell = itemPos + offset;
        // Both tests must hold, as a free cell may still offer no footing.
        if (terrain->getTile(cell).isFree() && terrain->isTileWalkable(cell)) {
            return cell;
        }
    }
    // Nothing suitable in the whole radius: the creature rises at the item even though that cell
    // did not pass the tests.
    return itemPos;
}

void RaiseCreatureAbility::execute_custom(uint64_t executorId, HexCoord, HexFace::Face, uint64_t targetId) {
    HexWorld* world = getWorld();
    // Only the item's presence is tested again, since it may have gone after the check; the list
    // and the range are not looked at a second time.
    if (world == nullptr || !world->isItem(targetId)) {
        return;
    }
    // Copied before the erase, because the effect and the search for a standing cell both need it.
    const HexCoord itemPos = world->getItem(targetId)->getPosTerrain();
    triggerEffect(itemPos, executorId, effectId);
    world->getItemMovementHandler()->eraseItem(targetId);

    const HexCoord risePos = findRisePos(itemPos);
    const uint64_t risenId = world->createCreature(pickCreatureType(), risePos);
    // A type the creature library does not know makes an invalid creature,
    // which nobody can hold.
    if (world->getCreature(risenId)->getProperty(HexCreature::VALID, HexCreature::EFFECTIVE_PROPERTIES) != 1) {
        return;
    }
    HexCreatureMasterManager* masters = world->getControlCreatureManager();
    // Without a manager the creature still rises and may gain experience, but it has no master and
    // is not remembered.
    if (masters != nullptr) {
        masters->enslaveCreature(executorId, risenId, brainId, getManaCosts(), getIconId());
    }
    const int32_t experience = rollWithBonuses(executorId, experienceRollId);
    // The base roll is 0, so a user without bonuses gives nothing and no event is sent.
    if (experience > 0) {
        EventHandler::addEvent(HexEvent::makeExperienceRewardEvent(risenId, experience));
    }
    reportDiceUse(executorId);
    // The manager is asked who the master is instead of assuming that the enslaving worked. Only a
    // creature that really serves this user enters the list, so a later release does not concern
    // one that never did.
    if (masters != nullptr && masters->getMaster(risenId) == executorId) {
        enslaved.add(risenId);
    }
}

void RaiseCreatureAbility::loadDefinition(HexAbilityLibrary& library, const HexFileLoader::Entries& entries) {
    CommonAbilityProperties common = CommonAbilityProperties::activeKind(TARGET_ITEM);
    common.usableFromInventory = true;
    struct NamedEntry {
        std::string creature;
        double weight;
    };
    std::vector<NamedEntry> creatures;
    std::string itemList;
    // Used when the definition has no BRAIN line.
    std::string brain = "slave_brain";
    int32_t maxRange = 1;
    uint64_t effectId = 0;

    HexAbilityLibrary::PropertyHandlers handlers;
    HexAbilityLibrary::addCommonHandlers(handlers, common);
    handlers["CREATURE"] = [&creatures](const std::string& text) {
        const std::vector<std::string> pieces = HexFileLoader::splitString(text, ',');
        if (pieces.empty()) {
            throw std::runtime_error("RAISE_CREATURE ability has an empty CREATURE");
        }
        // An entry without a weight counts as 1, so a plain list of names gives every entry the
        // same chance.
        double weight = 1.0;
        if (pieces.size() >= 2) {
            weight = std::stod(pieces[1]);
            // Written as a negation so that NaN is refused too, which a test for zero or less
            // would let through. Positive weights also keep the total of the draw above zero.
            if (!(weight > 0)) {
                throw std::runtime_error("RAISE_CREATURE creature weight must be positive: " + text);
            }
        }
        creatures.push_back({pieces[0], weight});
    };
    handlers["ITEM_LIST"] = [&itemList](const std::string& text) { itemList = HexFileLoader::trim(text); };
    handlers["BRAIN"] = [&brain](const std::string& text) { brain = HexFileLoader::trim(text); };
    HexAbilityLibrary::addMaxRangeHandler(handlers, maxRange);
    HexAbilityLibrary::addEffectHandler(handlers, "EFFECT", effectId);
    HexAbilityLibrary::readProperties(entries, handlers);

    // A definition that loads therefore has at least one entry to draw from.
    if (creatures.empty()) {
        throw std::runtime_error("RAISE_CREATURE ability missing CREATURE");
    }
    // A raised creature's experience comes only from the user's dice bonuses.
    const uint64_t experienceRollId = library.addExperienceRoll("0");
    // The names and numbers are captured by copy, as the factory outlives this call.
    library.registerFactory([=](HexWorld* world, uint64_t typeId, uint64_t instanceId) {
        // Creatures, item lists and brains load after abilities: their names
        // are looked up for each instance.
        std::vector<RaisableCreature> raisable;
        for (const NamedEntry& entry : creatures) {
            raisable.push_back({HexCreatureLibrary::getInstance()->getCreatureId(entry.creature), entry.weight});
        }
        const uint64_t itemListId = HexItemListLibrary::getInstance()->getItemListId(itemList);
        const uint64_t brainId = HexBrainLibrary::getInstance()->getBrainId(brain);
        // The list is moved from a vector built anew in each call; the captured names stay
        // untouched for the next instance.
        return makeKind<RaiseCreatureAbility>(common, world, typeId, instanceId, std::move(raisable), itemListId,
                                              brainId, maxRange, effectId, experienceRollId);
    });
}
