/*
 * Keeps who follows whom in maps keyed by creature id and mirrors each paid link as stat effects
 * on the master that block its mana. On the server, calls and events drive it: links are made and
 * cut by the public methods, a death or destruction cuts them on both sides of the creature, and a
 * mana constraint frees payers until the master can afford the rest. On a client the same two link
 * maps are filled from announcements alone. The maps masters and slaves hold one relation in two
 * directions and have to change together. Effect ids are filed under the follower, so its effects
 * must come off the old master before the link is pointed elsewhere.
 */
#include "creatures/HexCreatureMasterManager.h"

#include "HexIdMaker.h"
#include "HexStringLibrary.h"
#include "HexUtf8.h"
#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "creatures/HexCreatureLibrary.h"
#include "creatures/HexStatusEffectDescriptionManager.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "kinds/ManaColor.h"
#include "random/HexRandom.h"

#include <stack>
#include <utility>

namespace {

// getSlaves and getControlEffects return references, so a creature without an entry needs an
// object that outlives the call. Handing out these constants also avoids adding map entries just
// by asking.
const std::set<uint64_t> EMPTY_SLAVE_SET;
const std::vector<uint64_t> no_effects;

// The same index picks the cost, the ticking group and the word, so the order here has to follow
// the numbering of ManaColor.
constexpr const char* color_words[MANA_COLOR_COUNT] = {"blue", "red", "brown", "white", "black"};

const HexCreature::TickingProperties& manaGroup(int color) {
    return HexCreature::getManaTickingProperties(static_cast<ManaColor>(color));
}
// The colour whose ticking group starts with the property (its CURRENT_ slot); -1 for none.
int colorOfCurrentMana(uint32_t property) {
    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        if (property == static_cast<uint32_t>(manaGroup(color).current)) return color;
    }
    return -1;
}

// The stat-effect kind that changes no property and only shows its icon.
constexpr auto ICON_ONLY_EFFECT = static_cast<HexCreature::StatEffectType>(4);

} // namespace

HexCreatureMasterManager::HexCreatureMasterManager(HexWorld* world, bool server) : world(world) {
    auto subscribe = [this](HexEvent::EventType type, void (HexCreatureMasterManager::*handler)(HexEvent*),
                            std::string_view label) {
        // The callback captures this, so the subscription is kept in a member and shares the
        // manager's lifetime.
        subscriptions.push_back(EventHandler::subscribeToEvent(
            type, [this, handler](HexEvent* event) { (this->*handler)(event); }, label));
    };
    if (server) {
        subscribe(HexEvent::DEATH_EVENT, &HexCreatureMasterManager::processDeathEvent, subscriptionLabel());
        subscribe(HexEvent::CREATURE_DESTROYED_EVENT, &HexCreatureMasterManager::processDestroyedEvent,
                  subscriptionLabel());
        subscribe(HexEvent::CREATURE_PROPERTY_CONSTRAINT_EVENT,
                  &HexCreatureMasterManager::processPropertyConstraintEvent, subscriptionLabel());
        subscribe(HexEvent::CREATURE_CREATED_EVENT, &HexCreatureMasterManager::processCreatureCreatedEvent,
                  subscriptionLabel());
        subscribe(HexEvent::RENAME_CREATURE_REQUEST_EVENT, &HexCreatureMasterManager::processRenameCreatureRequestEvent,
                  subscriptionLabel());
    } else {
        // The server changes its links before it announces them; replaying its
        // own announcements could briefly bring back a link that a later change
        // in the same tick has already undone. Only a client mirrors them.
        subscribe(HexEvent::CREATURE_MASTER_CHANGED_EVENT, &HexCreatureMasterManager::processMasterChangedEvent,
                  subscriptionLabel());
    }
}

// Defined here because the header only forward-declares EventSubscription, and destroying the
// unique_ptr members needs the complete type.
HexCreatureMasterManager::~HexCreatureMasterManager() = default;

void HexCreatureMasterManager::enslaveCreature(uint64_t masterId, uint64_t followerId, uint64_t brainTypeId,
                                               const ManaCosts& costs, uint64_t iconId) {
    // A creature cannot follow itself or nobody: the chain would have no top.
    if (masterId == 0 || followerId == 0 || masterId == followerId) return;
    auto current = masters.find(followerId);
    if (current != masters.end()) {
        // Asking again for the same master returns before anything is stored, so different costs
        // or another icon do not update an existing link.
        if (current->second == masterId) return;
        // Moving to another master keeps the brain the first master gave and
        // the brain recorded before that.
        removeControlEffects(current->second, followerId);
        // Only the old master's set needs cleaning by hand: the follower's entry in masters is
        // overwritten below.
        slaves[current->second].erase(followerId);
    } else {
        // Read before the brain is switched on the next statement. In the other order the record
        // could hold the brain chosen by the master, and releaseSlave would give that one back.
        original_brains[followerId] = static_cast<uint64_t>(
            world->getCreature(followerId)->getProperty(HexCreature::BRAIN, HexCreature::EFFECTIVE_PROPERTIES));
        world->changeCreatureBrain(followerId, brainTypeId);
    }
    addControlEffects(masterId, followerId, costs, iconId);
    masters[followerId] = masterId;
    slaves[masterId].insert(followerId);
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, masterId));
}

void HexCreatureMasterManager::restoreEnslavement(uint64_t masterId, uint64_t followerId, uint64_t originalBrainTypeId,
                                                  const ManaCosts& costs, uint64_t iconId) {
    if (masterId == 0 || followerId == 0 || masterId == followerId) return;
    auto current = masters.find(followerId);
    // An existing link is cut in full, even one to the same master, so restoring twice does not
    // stack a second set of effects.
    if (current != masters.end()) unlink(current->second, followerId);
    masters[followerId] = masterId;
    slaves[masterId].insert(followerId);
    // The saved brain replaces whatever is recorded. Reading it from the creature, as
    // enslaveCreature does, could pick up the control brain the creature already runs.
    original_brains[followerId] = originalBrainTypeId;
    // The master may not exist yet at this point. Its costs and icon are stored all the same, and
    // processCreatureCreatedEvent puts the effects on once it appears.
    addControlEffects(masterId, followerId, costs, iconId);
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, masterId));
}

// Leaves original_brains alone, because the callers differ there: releaseSlave gives the brain
// back, forgetSlave drops it and restoreEnslavement overwrites it. The master id is taken by value
// since callers pass it out of the very entry that is erased here.
void HexCreatureMasterManager::unlink(uint64_t masterId, uint64_t followerId) {
    removeControlEffects(masterId, followerId);
    slaves[masterId].erase(followerId);
    masters.erase(followerId);
}

void HexCreatureMasterManager::releaseSlave(uint64_t followerId) {
    auto current = masters.find(followerId);
    if (current == masters.end()) return;
    unlink(current->second, followerId);
    auto brain = original_brains.find(followerId);
    if (brain != original_brains.end()) {
        // Copied out first, because erasing the entry invalidates the iterator.
        uint64_t brainTypeId = brain->second;
        original_brains.erase(brain);
        world->changeCreatureBrain(followerId, brainTypeId);
    }
    // A new master of 0 makes processMasterChangedEvent on a client stop after cutting the old
    // link.
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, 0));
}

void HexCreatureMasterManager::releaseSlaves(uint64_t masterId) {
    std::set<uint64_t> followers = getSlaves(masterId); // a copy: releasing changes the set
    for (uint64_t followerId : followers) releaseSlave(followerId);
}

void HexCreatureMasterManager::forgetSlave(uint64_t followerId) {
    auto current = masters.find(followerId);
    if (current == masters.end()) return;
    unlink(current->second, followerId);
    // Without this, getAllOriginalBrains would still list a creature that has no link any more.
    original_brains.erase(followerId);
    EventHandler::addEvent(HexEvent::makeCreatureMasterChangedEvent(followerId, 0));
}

// Frees whole followers, so more than the excess may come free. With costs 4, 3 and 5 in shuffled
// order and an excess of 6, the first brings 4, the second 7, and the third stays. If the costs
// together fall short of the excess, each payer is freed.
void HexCreatureMasterManager::releaseSlavesForOverload(uint64_t masterId, int32_t color, int32_t excess) {
    if (excess <= 0 || color < 0 || color >= MANA_COLOR_COUNT) return;
    // Collected up front because releaseSlave changes the set being walked and erases the
    // follower's costs.
    std::vector<std::pair<uint64_t, int32_t>> payers; // follower, its cost in the colour
    for (uint64_t followerId : getSlaves(masterId)) {
        auto costs = control_mana_costs.find(followerId);
        if (costs != control_mana_costs.end() && costs->second[color] > 0) {
            payers.emplace_back(followerId, costs->second[color]);
        }
    }
    if (payers.size() >= 2) HexRandom::shuffle(payers.begin(), payers.end());
    // Summed in 64 bits, since several 32-bit costs together can exceed the 32-bit range.
    int64_t freed = 0;
    for (const auto& [followerId, cost] : payers) {
        freed += cost;
        releaseSlave(followerId);
        if (freed >= excess) break;
    }
}

void HexCreatureMasterManager::addControlEffects(uint64_t masterId, uint64_t followerId, const ManaCosts& costs,
                                                 uint64_t iconId) {
    // Stored before the master is looked up, so that they survive for a master that does not exist
    // yet.
    control_mana_costs[followerId] = costs;
    control_icon_ids[followerId] = iconId;
    std::vector<uint64_t>& effects = control_effects[followerId];
    // This drops only the ids. Effects still on the master would stay there with nothing left to
    // remove them by, which is why earlier ones must be removed first.
    effects.clear();

    // Asking isCreature first: an unknown master is the world's shared
    // placeholder creature, which must never carry effects.
    if (!world->isCreature(masterId)) return;
    HexCreature* master = world->getCreature(masterId);
    HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();

    // The number of paying colours decides where the icon goes. Costs of 2 blue and 1 brown give
    // two blocking effects without icon plus a third that only shows it; a single paying colour
    // carries the icon on its own effect.
    int paying = 0;
    for (int32_t cost : costs) paying += cost > 0 ? 1 : 0;
    // The empty effect list stays in control_effects, so removeControlEffects still finds the
    // follower and erases its costs and icon.
    if (paying == 0) return;

    auto followerType = static_cast<uint64_t>(
        world->getCreature(followerId)->getProperty(HexCreature::TYPE, HexCreature::EFFECTIVE_PROPERTIES));
    const std::string prefix = "Controlling " + HexCreatureLibrary::getInstance()->getCreatureName(followerType);
    std::string summary = prefix;

    for (int color = 0; color < MANA_COLOR_COUNT; ++color) {
        if (costs[color] <= 0) continue;
        std::string line = std::to_string(costs[color]) + " blocked " + color_words[color] + " mana";
        summary += "\n" + line;
        HexCreature::StatEffect effect;
        effect.type = HexCreature::STAT_DELTA;
        // Works on the blocked amount, the value that processPropertyConstraintEvent later
        // compares with the colour's maximum.
        effect.property = manaGroup(color).blocked;
        effect.value = costs[color];
        effect.iconId = paying == 1 ? iconId : 0;
        // One id serves both the effect and its description, so removeControlEffects can take both
        // away with the single id it keeps.
        uint64_t effectId = HexIdMaker::getInstance()->getUniqueId();
        master->addStatEffect(effectId, effect);
        if (descriptions != nullptr) descriptions->addDescription(effectId, prefix + "\n" + line);
        effects.push_back(effectId);
    }
    if (paying >= 2) {
        // One icon for the whole control, on an effect that changes nothing.
        HexCreature::StatEffect effect;
        effect.type = ICON_ONLY_EFFECT;
        effect.property = HexCreature::VALID;
        effect.value = 0;
        effect.iconId = iconId;
        uint64_t effectId = HexIdMaker::getInstance()->getUniqueId();
        master->addStatEffect(effectId, effect);
        if (descriptions != nullptr) descriptions->addDescription(effectId, summary);
        effects.push_back(effectId);
    }
}

void HexCreatureMasterManager::removeControlEffects(uint64_t masterId, uint64_t followerId) {
    auto effects = control_effects.find(followerId);
    if (effects == control_effects.end()) return;
    HexStatusEffectDescriptionManager* descriptions = world->getStatusEffectDescriptionManager();
    // For an unknown master only the removal from the creature is skipped; descriptions and
    // records are cleared in either case.
    bool masterKnown = world->isCreature(masterId);
    for (uint64_t effectId : effects->second) {
        if (masterKnown) world->getCreature(masterId)->removeStatEffect(effectId);
        if (descriptions != nullptr) descriptions->removeDescription(effectId);
    }
    // Erased only after the loop, which walks the vector inside this entry.
    control_effects.erase(effects);
    control_mana_costs.erase(followerId);
    control_icon_ids.erase(followerId);
}

bool HexCreatureMasterManager::isAcceptableName(const std::string& name) {
    // The length counts bytes, not characters. Testing for an empty name first also makes front()
    // and back() below defined.
    if (name.empty() || name.size() > MAX_NAME_BYTES || !HexUtf8::isValid(name)) return false;
    // A name is shown, typed in commands and saved: path pieces, separators
    // and blanks at either end are no name anyone gave, and a save refuses them.
    if (name == "." || name == ".." || name.front() == ' ' || name.back() == ' ') return false;
    // Bytes are read as unsigned because UTF-8 bytes from 0x80 up could be negative as plain char:
    // 0xC3 would be -61, below 0x20, and an accented letter would be refused. Going byte by byte
    // is enough, as the bytes of a multi-byte character are never below 0x80.
    for (unsigned char byte : name) {
        if (byte < 0x20 || byte == 0x7f || byte == '/' || byte == '\\') return false;
    }
    return true;
}

// Only the byte limit follows the constant; the rest of the wording has to be changed by hand
// together with isAcceptableName.
std::string HexCreatureMasterManager::describeNameRule() {
    return "a name is 1 to " + std::to_string(MAX_NAME_BYTES) +
           " bytes of UTF-8 without control characters, '/' or '\\', blanks at either end, and is not \".\" or "
           "\"..\"";
}

bool HexCreatureMasterManager::acceptsRename(uint64_t requesterId, uint64_t followerId, const std::string& name) const {
    // The test for 0 is needed because getMaster also returns 0 for a creature without master, so
    // a requester of 0 would pass as the master of a free creature. A master higher up the chain
    // is refused, since only the direct one matches.
    if (requesterId == 0 || getMaster(followerId) != requesterId) return false;
    // isCreature also keeps an unknown id from reaching the shared placeholder.
    return isAcceptableName(name) && world->isCreature(followerId);
}

bool HexCreatureMasterManager::renameSlave(uint64_t requesterId, uint64_t followerId, const std::string& name) {
    if (!acceptsRename(requesterId, followerId, name)) return false;
    HexCreature* follower = world->getCreature(followerId);
    auto nameId = static_cast<int32_t>(HexStringLibrary::getInstance()->addString(name));
    // Both property sets are written so that reading either one gives the new name.
    follower->setProperty(HexCreature::NAME, nameId, HexCreature::BASE_PROPERTIES);
    follower->setProperty(HexCreature::NAME, nameId, HexCreature::EFFECTIVE_PROPERTIES);
    return true;
}

uint64_t HexCreatureMasterManager::getMaster(uint64_t creatureId) const {
    auto found = masters.find(creatureId);
    return found == masters.end() ? 0 : found->second;
}

const std::set<uint64_t>& HexCreatureMasterManager::getSlaves(uint64_t creatureId) const {
    auto found = slaves.find(creatureId);
    // The reference points into the live map: linking or releasing followers changes it under the
    // caller, so releaseSlaves works on a copy.
    return found == slaves.end() ? EMPTY_SLAVE_SET : found->second;
}

uint64_t HexCreatureMasterManager::getTopMaster(uint64_t creatureId) const {
    // Asked for every creature a behaviour meets; most follow nobody, and
    // those need no guard against a circle.
    if (getMaster(creatureId) == 0) return creatureId;
    // Holds the ids already passed. If 7 follows 5 and 5 follows 2, the walk ends at 2, which has
    // no master. If 2 followed 7 as well, inserting 7 a second time would fail and the answer
    // would be 0.
    std::set<uint64_t> passed{creatureId};
    uint64_t current = creatureId;
    while (true) {
        uint64_t master = getMaster(current);
        if (master == 0) return current;
        if (!passed.insert(master).second) return 0; // the chain runs in a circle
        current = master;
    }
}

std::set<uint64_t> HexCreatureMasterManager::getAllSlaves(uint64_t creatureId) const {
    std::set<uint64_t> result;
    std::stack<uint64_t> pending;
    pending.push(creatureId);
    while (!pending.empty()) {
        uint64_t current = pending.top();
        pending.pop();
        for (uint64_t follower : getSlaves(current)) {
            // Skipping ids already found, and the start itself, is what ends the walk in a circle:
            // with 1 and 2 following each other, asking for 1 yields just 2.
            if (follower == creatureId || result.count(follower) != 0) continue;
            result.insert(follower);
            pending.push(follower);
        }
    }
    return result;
}

const std::vector<uint64_t>& HexCreatureMasterManager::getControlEffects(uint64_t followerId) const {
    auto found = control_effects.find(followerId);
    return found == control_effects.end() ? no_effects : found->second;
}

void HexCreatureMasterManager::processDeathEvent(HexEvent* event) {
    uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // The followers get their own brains back, while the dead creature's own link is dropped
    // without one. Both calls do nothing for an unlinked creature, so a destruction after a death
    // is harmless.
    releaseSlaves(creatureId);
    forgetSlave(creatureId);
}

void HexCreatureMasterManager::processDestroyedEvent(HexEvent* event) { processDeathEvent(event); }

void HexCreatureMasterManager::processPropertyConstraintEvent(HexEvent* event) {
    uint64_t masterId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    auto property = event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE);
    auto propertySet = event->getValue<uint32_t>(HexEvent::CREATURE_PROPERTY_TYPE_TYPE);
    // Most cheaply decided first: a creature without followers has no control to give up.
    if (propertySet != HexCreature::EFFECTIVE_PROPERTIES || getSlaves(masterId).empty()) return;
    int color = colorOfCurrentMana(property);
    if (color < 0 || !world->isCreature(masterId)) return;
    const HexCreature* master = world->getCreature(masterId);
    // With 9 mana blocked and a maximum of 6 the excess is 3. At 0 or below the master can still
    // pay, and the constraint event has no effect on its followers.
    int32_t excess = master->getProperty(manaGroup(color).blocked, HexCreature::EFFECTIVE_PROPERTIES) -
                     master->getProperty(manaGroup(color).max, HexCreature::EFFECTIVE_PROPERTIES);
    if (excess > 0) releaseSlavesForOverload(masterId, color, excess);
}

void HexCreatureMasterManager::processCreatureCreatedEvent(HexEvent* event) {
    uint64_t masterId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    std::set<uint64_t> followers = getSlaves(masterId);
    for (uint64_t followerId : followers) {
        auto costs = control_mana_costs.find(followerId);
        auto icon = control_icon_ids.find(followerId);
        if (costs == control_mana_costs.end() || icon == control_icon_ids.end()) continue;
        // Copied because removeControlEffects erases the map entries that the iterators point to,
        // and addControlEffects takes the costs by reference.
        ManaCosts copied = costs->second;
        uint64_t iconId = icon->second;
        // Removing first keeps a repeated creation event from putting a second set of effects on
        // the master.
        removeControlEffects(masterId, followerId);
        addControlEffects(masterId, followerId, copied, iconId);
    }
}

void HexCreatureMasterManager::processRenameCreatureRequestEvent(HexEvent* event) {
    uint64_t requesterId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    uint64_t followerId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    std::string name = event->getValue<std::string>(HexEvent::NAME);
    renameSlave(requesterId, followerId, name);
}

void HexCreatureMasterManager::processMasterChangedEvent(HexEvent* event) {
    uint64_t followerId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    uint64_t masterId = event->getValue<uint64_t>(HexEvent::TARGET_ID);
    auto current = masters.find(followerId);
    if (current != masters.end()) {
        // The old link is cut whoever the new master is, so a follower is not left in two sets.
        // The set is cleaned before the entry is erased, because that entry names the old master.
        slaves[current->second].erase(followerId);
        masters.erase(current);
    }
    if (masterId == 0) return;
    masters[followerId] = masterId;
    slaves[masterId].insert(followerId);
}
