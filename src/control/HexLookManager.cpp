/*
 * Answers look requests with a line of text for the player. Each of the three handlers reads its
 * event's fields, fetches what is looked at, has a static describe function compose the text and
 * hands that to answer, which posts it. The describe functions prefer a description from the
 * definitions and build a sentence from the name when it is empty. They keep no state, so each
 * request is answered from the world as it stands at that moment.
 */
#include "control/HexLookManager.h"

#include "HexWorld.h"
#include "abilities/HexAbility.h"
#include "abilities/HexAbilityLibrary.h"
#include "control/HexCreatureControlManager.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "items/HexItem.h"
#include "items/HexItemLibrary.h"
#include "random/HexDiceRoll.h"
#include "random/HexDiceRollManager.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileLibrary.h"

#include <string_view>
#include <utility>

namespace {

// The trailing space is part of the phrase. It is both the start of the composed sentences and the
// text describeItem searches for to place a stack count.
constexpr std::string_view YOU_SEE = "You see ";

// Ids travel in 32-bit property slots; they widen without sign.
uint64_t idOf(int32_t slot) { return static_cast<uint64_t>(static_cast<uint32_t>(slot)); }

// "\nAttack: 7 (2d6)": only for a roll that exists and says something.
void appendRoll(std::string& text, const char* heading, const HexDiceRoll* roll) {
    // A roll without dice still counts when its expected value is not 0, since it then stands for
    // a flat number.
    if (roll == nullptr || (roll->dice.empty() && roll->expectedValue() == 0)) {
        return;
    }
    text += heading;
    text += std::to_string(roll->expectedValue());
    // A flat roll gets no brackets: with an expected value of 3 and no dice the line ends in "3".
    if (!roll->dice.empty()) {
        text += " (" + roll->serialize() + ")";
    }
}

} // namespace

// The three callbacks capture this, so their subscriptions are held as a member and dropped in the
// destructor.
HexLookManager::HexLookManager(HexWorld* world) : world(world) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::LOOK_AT_TILE_REQUEST_EVENT, [this](HexEvent* event) { processLookAtTile(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::LOOK_AT_ITEM_REQUEST_EVENT, [this](HexEvent* event) { processLookAtItem(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::LOOK_AT_CREATURE_REQUEST_EVENT, [this](HexEvent* event) { processLookAtCreature(event); },
        subscriptionLabel()));
}

HexLookManager::~HexLookManager() { subscriptions.clear(); }

void HexLookManager::processLookAtCreature(HexEvent* event) {
    const auto creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The result is dereferenced unchecked, so this relies on the world returning its placeholder
    // for an unknown id.
    answer(describeCreature(*world->getCreature(creatureId), *HexCreatureLibrary::getInstance()));
}

void HexLookManager::processLookAtTile(HexEvent* event) {
    const auto pos = event->getValue<HexCoord>(HexEvent::POS);
    const auto face = event->getValue<HexFace::Face>(HexEvent::TILE_FACE);
    answer(describeTile(*world, pos, face, *HexTileLibrary::getInstance()));
}

void HexLookManager::processLookAtItem(HexEvent* event) {
    const auto itemId = event->getValue<uint64_t>(HexEvent::ITEM_ID);
    answer(describeItem(*world, *world->getItem(itemId), *HexItemLibrary::getInstance(),
                        *HexAbilityLibrary::getInstance()));
}

void HexLookManager::answer(const std::string& text) const {
    // Without a control manager the answer is still posted, addressed to creature 0.
    const HexCreatureControlManager* control = world->getCreatureControlManager();
    const uint64_t controlled = control != nullptr ? control->getControlledCreatureId() : 0;
    EventHandler::addEvent(HexEvent::makeInfoMessageEvent(controlled, text, COLOR_R, COLOR_G, COLOR_B));
}

std::string HexLookManager::describeCreature(const HexCreature& creature, const HexCreatureLibrary& creatures) {
    const uint64_t typeId = idOf(creature.getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES));
    std::string description = creatures.getCreatureDescription(typeId);
    if (!description.empty()) {
        return description;
    }
    // Creature names are given an article here; describeTile puts the tile name straight after the
    // phrase.
    return std::string(YOU_SEE) + "a " + creatures.getCreatureName(typeId);
}

std::string HexLookManager::describeTile(HexWorld& world, const HexCoord& pos, HexFace::Face face,
                                         const HexTileLibrary& tiles) {
    HexTerrain* terrain = world.getTerrain();
    HexCoord chosen = pos;
    // Only the top face can redirect the look to the cell above; with any other face the tile at
    // pos itself is described.
    if (face == HexFace::FACE_TOP) {
        // What stands on a tile without hiding it is what the player points at.
        const HexCoord above(pos.q, pos.r, pos.z + 1);
        const HexTile upper = terrain->getTile(above);
        // All three conditions must hold. Looking at the top of a tile at level 4 with a visible,
        // see-through, unselectable tile at level 5 describes the one at level 5; if that one is
        // selectable, level 4 is kept.
        if (upper.getProperty(HexTile::SELECTABLE) == 0 && upper.getProperty(HexTile::VISIBLE) == 1 &&
            upper.getProperty(HexTile::OPAQUE) == 0) {
            chosen = above;
        }
    }
    const uint64_t typeId = terrain->getTile(chosen).getTypeId();
    std::string description = tiles.getTileDescription(typeId);
    if (!description.empty()) {
        return description;
    }
    return std::string(YOU_SEE) + tiles.getTileName(typeId);
}

std::string HexLookManager::describeItem(HexWorld& world, const HexItem& item, const HexItemLibrary& items,
                                         const HexAbilityLibrary& abilities) {
    const uint64_t typeId = idOf(item.getProperty(HexItem::TYPE));
    const int32_t stack = item.getProperty(HexItem::CURRENT_STACK_SIZE);

    std::string text;
    const std::string plural = items.getItemPluralDescription(typeId);
    const std::string singular = items.getItemDescription(typeId);
    // A stack without a plural description falls through to the singular one, and only when that
    // is empty too is the sentence built from the name.
    if (stack > 1 && !plural.empty()) {
        text = plural;
    } else if (!singular.empty()) {
        text = singular;
    }
    if (text.empty()) {
        // A stack size of 1 or less reads as "a", so only real stacks show a number.
        const std::string count = stack > 1 ? std::to_string(stack) : std::string("a");
        text = std::string(YOU_SEE) + count + " " + items.getItemName(typeId);
    } else if (stack > 1) {
        // A description speaks of one thing or of some; the count makes it exact.
        const size_t at = text.find(YOU_SEE);
        // A description that does not contain the phrase is left as it is, without a count.
        if (at != std::string::npos) {
            // For a stack of 12, "You see gold coins" becomes "You see 12 gold coins": the number
            // goes in right after the phrase and brings its own space.
            text.insert(at + YOU_SEE.size(), std::to_string(stack) + " ");
        }
    }

    // The item holds ability ids, not types, so each goes through the world to find the type whose
    // description is wanted. Abilities without a description add no line.
    for (uint64_t abilityId : item.getAbilities()) {
        const std::string description = abilities.getAbilityDescription(world.getAbility(abilityId)->getTypeId());
        if (!description.empty()) {
            text += "\n" + description;
        }
    }

    // Without a roll manager both combat lines are left out; with one, appendRoll drops a roll
    // that is null or has nothing to show.
    if (const HexDiceRollManager* rolls = world.getDiceRollManager()) {
        appendRoll(text, "\nAttack: ", rolls->getRoll(items.getItemAttackRollId(typeId)));
        appendRoll(text, "\nDefense: ", rolls->getRoll(items.getItemDefenseRollId(typeId)));
    }
    // A range of 1 or less is not mentioned, so the line appears from 2 upwards.
    if (const int32_t range = item.getProperty(HexItem::ATTACK_RANGE); range > 1) {
        text += "\nRange: " + std::to_string(range);
    }
    // Read once, as it decides both the weight line, left out for unmovable items, and the
    // two-handed line.
    const int32_t slotType = item.getProperty(HexItem::SLOT_TYPE);
    if (slotType != HexItem::UNMOVABLE) {
        text += "\nWeight: " + std::to_string(item.getProperty(HexItem::WEIGHT)) + "st";
    }
    if (slotType == HexItem::TWO_HANDS_SLOT) {
        text += "\nIt requires two hands to wield";
    }
    // The order of this table is the order of the lines in the text. Another blocked statistic
    // needs only another pair.
    const std::pair<HexItem::Property, const char*> blocked[] = {
        {HexItem::BLOCKED_HEALTH, "health"},         {HexItem::BLOCKED_STAMINA, "stamina"},
        {HexItem::BLOCKED_BLUE_MANA, "blue mana"},   {HexItem::BLOCKED_RED_MANA, "red mana"},
        {HexItem::BLOCKED_BROWN_MANA, "brown mana"}, {HexItem::BLOCKED_WHITE_MANA, "white mana"},
        {HexItem::BLOCKED_BLACK_MANA, "black mana"},
    };
    for (const auto& [property, what] : blocked) {
        // Zero and negative values are skipped. A blocked health of 3 adds "It consumes 3 health
        // to wield".
        if (const int32_t value = item.getProperty(property); value > 0) {
            text += "\nIt consumes " + std::to_string(value) + " " + what + " to wield";
        }
    }
    return text;
}
