/*
 * Keeps one creature's state: base and effective property sets, abilities, cooldowns, stat
 * effects, cell, step and combat target. Health and the other regenerating resources are held as
 * an anchor value plus a tick stamp, and their present value is worked out on reading, so
 * regeneration needs no periodic update. Steps and attacks run on tick subscriptions: a step
 * changes cell at its halfway tick and finishes at its end tick, while an attack check either
 * strikes and schedules the next one or pauses until a creature moves. Changes are announced as
 * events through EventHandler. The cell is also published through atomics for readers on other
 * threads, so code that changes pos must call publishPos as well.
 */
#include "creatures/HexCreature.h"

#include "Diagnostics.h"
#include "HexIdMaker.h"
#include "HexStringLibrary.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/CreatureLifeChanges.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrainReachabilityCalculator.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;

uint32_t currentTick() { return TickHandler::getInstance()->getTick(); }

// Saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647. The sums and products in
// this code are made in 64 bits and narrowed here.
int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Column distance between two cells, heights ignored.
int32_t distance2d(const HexCoord& a, const HexCoord& b) { return a.getDistance2d(b); }

} // namespace

using P = HexCreature::Property;

// The groups are filled by position: current, max, blocked, regen, tick, full time. The shared
// resource code reads and writes slots through these entries, so a misplaced one would make it
// work on the wrong property.
const HexCreature::TickingProperties HexCreature::health_properties = {
    P::CURRENT_HEALTH, P::MAX_HEALTH, P::BLOCKED_HEALTH, P::HEALTH_REGEN, P::HEALTH_TICK, P::FULL_HEALTH_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::stamina_properties = {
    P::CURRENT_STAMINA, P::MAX_STAMINA,   P::BLOCKED_STAMINA,
    P::STAMINA_REGEN,   P::STAMINA_TICK, P::FULL_STAMINA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::mana_properties = {
    P::CURRENT_BLUE_MANA, P::MAX_BLUE_MANA,  P::BLOCKED_BLUE_MANA,
    P::BLUE_MANA_REGEN,   P::BLUE_MANA_TICK, P::FULL_BLUE_MANA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::red_mana_properties = {
    P::CURRENT_RED_MANA, P::MAX_RED_MANA,  P::BLOCKED_RED_MANA,
    P::RED_MANA_REGEN,   P::RED_MANA_TICK, P::FULL_RED_MANA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::brown_mana_properties = {
    P::CURRENT_BROWN_MANA, P::MAX_BROWN_MANA,  P::BLOCKED_BROWN_MANA,
    P::BROWN_MANA_REGEN,   P::BROWN_MANA_TICK, P::FULL_BROWN_MANA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::white_mana_properties = {
    P::CURRENT_WHITE_MANA, P::MAX_WHITE_MANA,  P::BLOCKED_WHITE_MANA,
    P::WHITE_MANA_REGEN,   P::WHITE_MANA_TICK, P::FULL_WHITE_MANA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::black_mana_properties = {
    P::CURRENT_BLACK_MANA, P::MAX_BLACK_MANA,  P::BLOCKED_BLACK_MANA,
    P::BLACK_MANA_REGEN,   P::BLACK_MANA_TICK, P::FULL_BLACK_MANA_REGEN_TIME};
const HexCreature::TickingProperties HexCreature::nutrition_properties = {
    P::CURRENT_NUTRITION, P::MAX_NUTRITION,  P::BLOCKED_NUTRITION,
    P::NUTRITION_REGEN,   P::NUTRITION_TICK, P::FULL_NUTRITION_REGEN_TIME};

// ---------------------------------------------------------------- construction

HexCreature::HexCreature() : id(HexIdMaker::getInstance()->getUniqueId()) { subscribeToEvents(); }

// Both sets start from the same values, tick stamps and rates included. The id is set before
// subscribeToEvents because the subscriptions filter on it.
HexCreature::HexCreature(uint64_t id, const Properties& values) : id(id) {
    baseProperties = values;
    effectiveProperties = values;
    publishAlive();
    subscribeToEvents();
}

HexCreature::HexCreature(uint64_t id) : id(id) {
    for (Properties* set : {&baseProperties, &effectiveProperties}) {
        (*set)[VALID] = 1;
        (*set)[ALIVE] = 1;
    }
    publishAlive();
    subscribeToEvents();
}

// VALID and ALIVE stay 0, so applyDamage and kill return at once on this creature.
HexCreature::HexCreature(InvalidTag) : id(INVALID_CREATURE_ID) {
    // Stands in for missing creatures on every thread, so it subscribes to
    // nothing and reacts to no event.
    Properties values{};
    values[MOVE_DELAY] = 100;
    values[STEP_HEIGHT] = 1;
    values[CLEARANCE_HEIGHT] = 2;
    // The regen, tick and blocked slots stay 0, so each resource reads 10 at whatever tick: anchor
    // 10, gain 0, limit 10 - 0.
    for (const TickingProperties* group :
         {&health_properties, &stamina_properties, &mana_properties, &red_mana_properties, &brown_mana_properties,
          &white_mana_properties, &black_mana_properties, &nutrition_properties}) {
        values[group->max] = 10;
        values[group->current] = 10;
    }
    // Walks the enum by number, so the full-time slots from health to black mana must stay
    // contiguous. isRegenProperty relies on the same range.
    for (uint32_t slot = FULL_HEALTH_REGEN_TIME; slot <= FULL_BLACK_MANA_REGEN_TIME; ++slot) {
        values[slot] = 1;
    }
    values[ATTACK_DELAY] = 200;
    values[ATTACK_PROJECTILE_DELAY] = 20;
    baseProperties = values;
    effectiveProperties = values;
}

// Destruction counts as a life change, like a write to the effective ALIVE value.
HexCreature::~HexCreature() { noteCreatureLifeChange(id); }

// One instance, built on the first call, is shared by all callers, so a write through the returned
// pointer would show up for everyone who holds it.
HexCreature* HexCreature::getInvalidCreature() {
    static HexCreature invalid_creature{InvalidTag{}};
    return &invalid_creature;
}

// The handlers capture this, so the subscriptions are held by the creature and must not outlive
// it. These two live in the general list, which cancelAllSubscriptions leaves alone, so they
// remain in place after death.
void HexCreature::subscribeToEvents() {
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, id,
        [this](HexEvent* event) { processSelfMoveEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::ABILITY_USE_EVENT, HexEvent::CREATURE_ID, id,
        [this](HexEvent* event) { processAbilityUseEvent(event); }, subscriptionLabel()));
}

// ---------------------------------------------------------------- properties

bool HexCreature::isTickingProperty(Property property) {
    // These slots hold the anchor rather than the present value, so getProperty has to compute
    // them instead of returning the stored number.
    switch (property) {
    case CURRENT_HEALTH:
    case CURRENT_STAMINA:
    case CURRENT_BLUE_MANA:
    case CURRENT_RED_MANA:
    case CURRENT_BROWN_MANA:
    case CURRENT_WHITE_MANA:
    case CURRENT_BLACK_MANA:
    case CURRENT_NUTRITION:
        return true;
    default:
        return false;
    }
}

// Names the inputs of the rate calculation, maxima and full times. Writing one of them makes
// setProperty derive the rate again. Nutrition's maximum is not among the cases.
bool HexCreature::isRegenProperty(Property property) {
    switch (property) {
    case MAX_HEALTH:
    case MAX_STAMINA:
    case MAX_BLUE_MANA:
    case MAX_RED_MANA:
    case MAX_BROWN_MANA:
    case MAX_WHITE_MANA:
    case MAX_BLACK_MANA:
        return true;
    default:
        return property >= FULL_HEALTH_REGEN_TIME && property <= FULL_BLACK_MANA_REGEN_TIME;
    }
}

// Names the rates themselves. Writing one settles the resource first but derives nothing
// afterwards, so the given rate holds until an input of that rate is set.
bool HexCreature::isRegenValueProperty(Property property) {
    switch (property) {
    case HEALTH_REGEN:
    case STAMINA_REGEN:
    case BLUE_MANA_REGEN:
    case RED_MANA_REGEN:
    case BROWN_MANA_REGEN:
    case WHITE_MANA_REGEN:
    case BLACK_MANA_REGEN:
    case NUTRITION_REGEN:
        return true;
    default:
        return false;
    }
}

const HexCreature::TickingProperties& HexCreature::getTickingProperties(Property property) {
    for (const TickingProperties* group :
         {&health_properties, &stamina_properties, &mana_properties, &red_mana_properties, &brown_mana_properties,
          &white_mana_properties, &black_mana_properties, &nutrition_properties}) {
        // The blocked and tick slots are not matched, so asking for a group by one of those ends
        // in the exception below.
        if (property == group->current || property == group->max || property == group->regen ||
            property == group->fullTime) {
            return *group;
        }
    }
    throw std::runtime_error("Invalid ticking property.");
}

const HexCreature::TickingProperties& HexCreature::getManaTickingProperties(ManaColor color) {
    switch (color) {
    case BLUE:
        return mana_properties;
    case RED:
        return red_mana_properties;
    case BROWN:
        return brown_mana_properties;
    case WHITE:
        return white_mana_properties;
    case BLACK:
        return black_mana_properties;
    }
    throw std::runtime_error("Invalid mana color.");
}

// The rate is a fixed-point amount per tick, with 65536 standing for one whole point. A maximum of
// 100 and a full time of 1000 give 6553600 / 1000 = 6553, about a tenth of a point per tick. A
// full time of zero or less means no regeneration and also avoids the division by zero.
int32_t HexCreature::calculateRegen(int32_t max, int32_t fullTime) {
    if (fullTime <= 0) {
        return 0;
    }
    // 64-bit so that large maxima do not overflow; equal to the 32-bit result
    // wherever that one fits.
    const int64_t rate = static_cast<int64_t>(max) * 65536 / fullTime;
    // Rounding down can leave nothing: a maximum of 1 over 100000 ticks gives 0. The floor of 1
    // keeps such a resource growing, if very slowly.
    return rate > 0 ? clampToInt32(rate) : 1;
}

// Returns the rate that the stored maximum and full time imply, without storing it. The rate in
// use may differ if it was set directly.
int32_t HexCreature::calculateRegenProperty(Property property, PropertyType type) const {
    const TickingProperties& group = getTickingProperties(property);
    return calculateRegen(stored(group.max, type), stored(group.fullTime, type));
}

// Present value = anchor + gain since the stamp, held between 0 and max - blocked. With anchor 40,
// max 100, blocked 10 and regen 6553, 500 ticks gain 3276500 / 65536 = 49 and give 89; after 1000
// ticks the sum is 139 and the result is 90. Nothing is written, so reading often does not lose
// fractions. A group's max, regen or full-time slot yields the same current value.
int32_t HexCreature::getTickingProperty(Property property, PropertyType type) const {
    const TickingProperties& group = getTickingProperties(property);
    const int64_t anchor = stored(group.current, type);
    const int64_t max = stored(group.max, type);
    const int64_t blocked = stored(group.blocked, type);
    const int64_t regen = stored(group.regen, type);
    // Unsigned subtraction stays right when the tick counter wraps: a stamp of 4294967290 and a
    // present tick of 10 give 16.
    const int32_t elapsed = static_cast<int32_t>(currentTick() - static_cast<uint32_t>(stored(group.tick, type)));

    int64_t gain = 0;
    if (elapsed <= 65536) {
        gain = elapsed * regen / 65536;
    } else {
        // Whole 65536-tick blocks first, then the rest, truncating toward zero.
        gain = static_cast<int64_t>(elapsed >> 16) * regen + static_cast<int64_t>(elapsed & 0xFFFF) * regen / 65536;
    }
    int64_t value = anchor + gain;
    // The upper limit comes before the floor. With max 100 and blocked 120 the limit is -20, and
    // the floor then turns it into 0; the other way round the result would be negative.
    value = std::min(value, max - blocked);
    value = std::max<int64_t>(value, 0);
    return clampToInt32(value);
}

// The value is written to the slot passed in, so property must be a CURRENT_* slot, although the
// group lookup accepts others.
void HexCreature::setTickingProperty(Property property, int32_t value, PropertyType type) {
    const TickingProperties& group = getTickingProperties(property);
    // A value above the limit is cut without notice, while a negative result raises a constraint
    // event. That can happen with a positive value too: 50 with max 100 and blocked 120 becomes
    // -20, then 0.
    int64_t v = std::min<int64_t>(value, static_cast<int64_t>(stored(group.max, type)) - stored(group.blocked, type));
    if (v < 0) {
        EventHandler::addEvent(HexEvent::makeCreaturePropertyConstraintEvent(id, property, type));
        v = 0;
    }
    stored(property, type) = clampToInt32(v);
    // Anchor and stamp belong together. With the old stamp, the time already counted would be
    // added to the new anchor again.
    stored(group.tick, type) = static_cast<int32_t>(currentTick());
}

// Replaces the whole set as it stands, with anchors, stamps and rates. No rate is derived and no
// property event is posted here, unlike in setProperty.
void HexCreature::setAllProperties(const Properties& values, PropertyType type) {
    propertiesOf(type) = values;
    if (type == EFFECTIVE) {
        publishAlive();
    }
}

std::string HexCreature::getNameText() const {
    // The inner cast to unsigned prevents sign extension: a stored -1 becomes id 4294967295, not
    // the largest 64-bit number.
    const auto nameId = static_cast<uint64_t>(static_cast<uint32_t>(getProperty(NAME, EFFECTIVE_PROPERTIES)));
    return HexStringLibrary::getInstance()->getString(nameId);
}

int32_t HexCreature::getProperty(Property property, PropertyType type) const {
    // A slot number can come from a peer; none past the array is read.
    if (property >= NUM_PROPERTIES) {
        return 0;
    }
    if (isTickingProperty(property)) {
        return getTickingProperty(property, type);
    }
    return stored(property, type);
}

// The order matters: settle the resource under the old values, store the new one, then derive the
// rate. A peer's slot number past the array is refused before stored() can index with it.
void HexCreature::setProperty(Property property, int32_t value, PropertyType type) {
    if (property >= NUM_PROPERTIES) {
        DiagnosticLine::warning("HexCreature", __LINE__) << "Invalid creature property. property: " << property;
        return;
    }
    const bool source = isRegenProperty(property);
    if (source || isRegenValueProperty(property)) {
        // Keep what accumulated under the old rate and limits in the anchor.
        const TickingProperties& group = getTickingProperties(property);
        // Without this, a new rate would also apply to the time since the last stamp. The read
        // comes before the stamp is renewed, because it needs the old one to count the elapsed
        // ticks.
        stored(group.current, type) = getTickingProperty(group.current, type);
        stored(group.tick, type) = static_cast<int32_t>(currentTick());
    }
    if (isTickingProperty(property)) {
        setTickingProperty(property, value, type);
    } else {
        stored(property, type) = value;
    }
    if (property == ALIVE && type == EFFECTIVE) {
        publishAlive();
        noteCreatureLifeChange(id);
    }
    // Runs after the store so that the new value counts: raising a maximum from 100 to 200 with a
    // full time of 1000 moves the rate from 6553 to 13107. This overwrites a rate that was set
    // directly.
    if (source) {
        const TickingProperties& group = getTickingProperties(property);
        stored(group.regen, type) = calculateRegen(stored(group.max, type), stored(group.fullTime, type));
    }
    // Posted even if the value did not change. A derived rate gets no event of its own.
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePropertyEvent(id, property, type));
}

// ---------------------------------------------------------------- abilities

bool HexCreature::isAbility(uint64_t abilityId) const {
    return std::find(abilities.begin(), abilities.end(), abilityId) != abilities.end();
}

// Duplicates are kept. The ability goes into the current list alone, while addBaseAbility enters
// it in the base list too.
void HexCreature::addAbility(uint64_t abilityId) {
    abilities.push_back(abilityId);
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(id, abilityId));
}

void HexCreature::addBaseAbility(uint64_t abilityId) {
    baseAbilities.push_back(abilityId);
    abilities.push_back(abilityId);
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(id, abilityId));
}

// Takes out one occurrence from each list, so an ability added twice is still there after one
// call. An ability the creature lacks causes no event.
void HexCreature::removeAbility(uint64_t abilityId) {
    auto found = std::find(abilities.begin(), abilities.end(), abilityId);
    if (found == abilities.end()) {
        return;
    }
    abilities.erase(found);
    if (auto base = std::find(baseAbilities.begin(), baseAbilities.end(), abilityId); base != baseAbilities.end()) {
        baseAbilities.erase(base);
    }
    EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(id, abilityId));
}

// Old and new abilities are both announced, so one that is in both lists gets two events. The base
// list stays as it was.
void HexCreature::setAllAbilities(const std::vector<uint64_t>& abilityIds) {
    for (uint64_t old : abilities) {
        EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(id, old));
    }
    abilities = abilityIds;
    for (uint64_t added : abilities) {
        EventHandler::addEvent(HexEvent::makeAbilityUpdateEvent(id, added));
    }
}

// ---------------------------------------------------------------- cooldowns

void HexCreature::processAbilityUseEvent(HexEvent* event) {
    const uint64_t abilityId = event->getValue<uint64_t>(HexEvent::ABILITY_ID);
    if (!world) {
        return;
    }
    const HexAbility* ability = world->getAbility(abilityId);
    const HexAbility::DelayGroup group = ability->getDelayGroup();
    if (group == HexAbility::NO_GROUP) {
        return;
    }
    // Replaces the group's running cooldown, even one that would have ended later. An ability of
    // ALL_GROUPS is entered under that key alone; the queries weigh it against the other groups.
    cooldowns[group] = {currentTick(), ability->getCooldown()};
}

// Returns start and duration of whichever cooldown ends later, the group's own or the one for all
// groups, and {0, 0} if none runs. At tick 1000, an own {900, 200} ends at 1100 and a shared {950,
// 300} at 1250, so the shared one is returned. On a tie the own one wins.
std::pair<uint32_t, uint32_t> HexCreature::getAbilityGroupCooldownTicks(HexAbility::DelayGroup group) const {
    const uint32_t now = currentTick();
    std::pair<uint32_t, uint32_t> own{0, 0};
    // Starting from now lets one comparison also reject an expired shared cooldown: one that ended
    // at 600 is not later than 1000.
    uint32_t ownEnd = now;
    if (auto found = cooldowns.find(group);
        found != cooldowns.end() && now < found->second.first + found->second.second) {
        own = found->second;
        ownEnd = own.first + own.second;
    }
    // ALL_GROUPS was already looked up above as the group itself, and NO_GROUP is exempt from the
    // shared cooldown.
    if (group != HexAbility::NO_GROUP && group != HexAbility::ALL_GROUPS) {
        if (auto all = cooldowns.find(HexAbility::ALL_GROUPS);
            all != cooldowns.end() && all->second.first + all->second.second > ownEnd) {
            return all->second;
        }
    }
    return own;
}

// With no cooldown running the pair is {0, 0}, and no unsigned tick is below 0, so the answer is
// false.
bool HexCreature::isAbilityGroupOnCooldown(HexAbility::DelayGroup group) const {
    const auto [start, duration] = getAbilityGroupCooldownTicks(group);
    return currentTick() < start + duration;
}

// ---------------------------------------------------------------- stat effects

void HexCreature::addStatEffect(uint64_t sourceId, const StatEffect& effect) {
    // A source has at most one effect on the creature; adding again under the same source id
    // replaces the earlier one.
    effects[sourceId] = effect;
    EventHandler::addEvent(HexEvent::makeStatEffectUpdateEvent(id, sourceId));
}

// The event is posted even if the source had no effect here, unlike removeAbility.
void HexCreature::removeStatEffect(uint64_t sourceId) {
    effects.erase(sourceId);
    EventHandler::addEvent(HexEvent::makeStatEffectUpdateEvent(id, sourceId));
}

// ---------------------------------------------------------------- steps

void HexCreature::setPos(const HexCoord& cell) {
    // The event needs the old cell, so it is made before pos is overwritten.
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePosEvent(id, pos, cell));
    pos = cell;
    publishPos();
}

void HexCreature::publishPos() {
    // A sequence lock with one writer: the version is odd while the cell is
    // written, and a reader that saw it odd or changed reads again. The cell's
    // stores release, so that a reader who sees one of them sees the odd
    // version too.
    const uint32_t version = sharedPosVersion.load(std::memory_order_relaxed);
    // With a single writer, a plain load and store can replace an atomic increment. From version 4
    // it goes to 5 here and to 6 after the cell; a second writing thread would break this scheme.
    sharedPosVersion.store(version + 1, std::memory_order_relaxed);
    sharedPosQ.store(pos.q, std::memory_order_release);
    sharedPosR.store(pos.r, std::memory_order_release);
    sharedPosZ.store(pos.z, std::memory_order_release);
    sharedPosVersion.store(version + 2, std::memory_order_release);
}

HexCoord HexCreature::getPosThreadSafe() const {
    // The cell's loads acquire, so that the second look at the version comes
    // after them.
    for (;;) {
        const uint32_t before = sharedPosVersion.load(std::memory_order_acquire);
        const HexCoord cell(sharedPosQ.load(std::memory_order_acquire), sharedPosR.load(std::memory_order_acquire),
                            sharedPosZ.load(std::memory_order_acquire));
        // A reader that began at version 4 and now finds 5 or 6 tries again, so a cell mixing the
        // old q with the new z is not returned. The reader takes no lock but spins while a write
        // is under way.
        if ((before & 1) == 0 && sharedPosVersion.load(std::memory_order_relaxed) == before) {
            return cell;
        }
    }
}

void HexCreature::startMove(const HexCoord& target, int32_t speed) {
    if (speed <= 0) {
        // The libraries refuse such speeds; a step that never ends must not start.
        DiagnosticLine::warning("HexCreature", __LINE__) << "Step speed must be above 0. " << "creature_id: " << id
                                                         << " speed: " << speed;
        speed = 1;
    }
    // pos keeps the start cell for now; processTickEvent moves it at the halfway tick.
    startPos = pos;
    targetPos = target;
    const uint32_t t = currentTick();
    // 64-bit product; a negative delay makes an immediate step.
    const int32_t d = clampToInt32(std::max<int64_t>(0, static_cast<int64_t>(stored(MOVE_DELAY, EFFECTIVE)) * 100 / speed));
    // Speed is a percentage of the normal pace: a MOVE_DELAY of 100 at speed 150 gives 10000 / 150
    // = 66 ticks, with the cell change after 33.
    moveStartTick = t;
    moveEndTick = t + static_cast<uint32_t>(d);
    moveHalfwayTick = t + static_cast<uint32_t>(d >> 1);

    // Set before the tick subscriptions, because processTickEvent ignores ticks while the state is
    // not 1.
    setProperty(MOVE_STATE, 1, EFFECTIVE);
    halfwayTickSubscription = EventHandler::subscribeToTickEvent(
        moveHalfwayTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
    endTickSubscription = EventHandler::subscribeToTickEvent(
        moveEndTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
    EventHandler::addEvent(HexEvent::makeCreatureStartMoveEvent(id, pos, target, t, moveEndTick));
}

// Takes up a step whose ticks are given by the caller, so it may have begun earlier. The creature
// is put in the start cell without a position event; the start-move event carries both cells.
void HexCreature::setMove(const HexCoord& start, const HexCoord& target, uint32_t startTick, uint32_t endTick) {
    startPos = start;
    pos = start;
    publishPos();
    targetPos = target;
    moveStartTick = startTick;
    moveEndTick = endTick;
    // Halving the difference rather than the sum avoids overflow and holds across a wrap of the
    // counter: 1000 to 1067 gives 1033.
    moveHalfwayTick = startTick + ((endTick - startTick) >> 1);

    setProperty(MOVE_STATE, 1, EFFECTIVE);
    halfwayTickSubscription = EventHandler::subscribeToTickEvent(
        moveHalfwayTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
    endTickSubscription = EventHandler::subscribeToTickEvent(
        moveEndTick, [this](HexEvent* event) { processTickEvent(event); }, subscriptionLabel());
    EventHandler::addEvent(HexEvent::makeCreatureStartMoveEvent(id, start, target, startTick, endTick));
}

void HexCreature::processTickEvent(HexEvent* event) {
    const uint32_t tick = event->getValue<uint32_t>(HexEvent::TICK);
    if (stored(MOVE_STATE, EFFECTIVE) != 1) {
        return;
    }
    if (tick == moveHalfwayTick) {
        // From here on the creature stands in the target cell for every reader.
        EventHandler::addEvent(HexEvent::makeCreatureUpdatePosEvent(id, pos, targetPos));
        pos = targetPos;
        publishPos();
    }
    // This is not an else branch: in a step of length 0 or 1 the halfway and end ticks can
    // coincide, as d >> 1 is 0 for both, and a zero-length step then changes cell and ends in one
    // call.
    if (tick >= moveEndTick) {
        endMove();
    }
}

// The state is cleared and the end announced before the queued follow-up is requested, so the
// request comes after the creature has stopped. The follow-up is then forgotten, so it is used
// once.
void HexCreature::endMove() {
    setProperty(MOVE_STATE, 0, EFFECTIVE);
    EventHandler::addEvent(HexEvent::makeCreatureEndMoveEvent(id));
    if (nextMoveType == MOVE_STEP) {
        EventHandler::addEvent(HexEvent::makeCreatureMoveRequestEvent(id, nextMoveDirection));
    } else if (nextMoveType == MOVE_ROTATE) {
        EventHandler::addEvent(HexEvent::makeCreatureRotateRequestEvent(id, nextMoveDirection));
    }
    nextMoveType = MOVE_NONE;
}

// The creature stays where it is: in the start cell before the halfway tick, in the target cell
// after it. No end event is posted, and a queued next move is kept.
void HexCreature::cancelMove() {
    if (stored(MOVE_STATE, EFFECTIVE) != 1) {
        return;
    }
    halfwayTickSubscription.reset();
    endTickSubscription.reset();
    setProperty(MOVE_STATE, 0, EFFECTIVE);
}

// There is one slot, so a later choice replaces an earlier one, and MOVE_NONE empties it. With the
// queue disabled the call changes nothing.
void HexCreature::setNextMove(MoveType type, HexCoord2d::HexDirection direction) {
    if (!moveQueueEnabled) {
        return;
    }
    nextMoveType = type;
    nextMoveDirection = direction;
}

// ---------------------------------------------------------------- target and attacks

void HexCreature::setTarget(uint64_t creatureId) {
    // Choosing the same target again must not subscribe anew or push back the scheduled attack.
    if (creatureId == target) {
        return;
    }
    target = creatureId;
    EventHandler::addEvent(HexEvent::makeTargetSetEvent(id, creatureId));
    if (creatureId == 0) {
        // The old target's subscriptions stay until replaced; their handlers
        // compare with the current target and so ignore it.
        attackTick = 0;
        return;
    }
    targetRemovedSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_REMOVED_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetDestroyedEvent(event); }, subscriptionLabel());
    targetMoveSubscription = EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_UPDATE_POS_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processTargetMoveEvent(event); }, subscriptionLabel());
    // The first blow comes half an attack delay after the choice, never
    // earlier than a check already scheduled.
    attackTick = std::max(attackTick, currentTick() + static_cast<uint32_t>(stored(ATTACK_DELAY, EFFECTIVE) / 2));
    // At tick 1000 with an ATTACK_DELAY of 200 the check falls at 1100, but one pending for 1150
    // stays at 1150, so switching targets does not bring a blow forward.
    scheduleAttackCheck();
}

void HexCreature::scheduleAttackCheck() {
    attackTickSubscription = EventHandler::subscribeToTickEvent(
        attackTick, [this](HexEvent* event) { processAttackTickEvent(event); }, subscriptionLabel());
}

bool HexCreature::isTargetReachable() const {
    if (!world) {
        return false;
    }
    const HexCreature* other = world->getCreature(target);
    const HexCoord otherPos = other->getPos();
    // The larger of column distance and height difference counts: a target 3 columns away and 5
    // levels up needs an ATTACK_RANGE of at least 5.
    const int64_t reach = std::max<int64_t>(distance2d(pos, otherPos), std::abs(static_cast<int64_t>(otherPos.z) - pos.z));
    if (reach > stored(ATTACK_RANGE, EFFECTIVE)) {
        return false;
    }
    // The line is tested from the clearance height above each creature's cell, not from the cells
    // themselves, so the two heights can differ.
    const HexCoord from = pos + HexCoord(0, 0, stored(CLEARANCE_HEIGHT, EFFECTIVE));
    const HexCoord to = otherPos + HexCoord(0, 0, other->getAllProperties(EFFECTIVE)[CLEARANCE_HEIGHT]);
    return HexTerrainReachabilityCalculator::isReachable(from, to, world->getTerrain(), {});
}

// Posts a request and schedules the next check a full delay later, without waiting for the
// outcome.
void HexCreature::attackTarget() {
    EventHandler::addEvent(HexEvent::makeAttackRequestEvent(id, target));
    attackTick = currentTick() + static_cast<uint32_t>(stored(ATTACK_DELAY, EFFECTIVE));
    scheduleAttackCheck();
}

void HexCreature::processAttackTickEvent(HexEvent* event) {
    // A check that has been rescheduled or paused no longer matches attackTick and is dropped.
    if (event->getValue<uint32_t>(HexEvent::TICK) != attackTick) {
        return;
    }
    if (isTargetReachable()) {
        attackTarget();
    } else {
        // Paused until one of the two creatures moves.
        attackTick = 0;
    }
}

// Resumes a paused attack after a move. A nonzero attackTick means a check is already due, and
// striking here as well would let movement bypass the attack delay.
void HexCreature::combatMovementCheck() {
    if (target == 0 || attackTick != 0) {
        return;
    }
    if (isTargetReachable()) {
        attackTarget();
        return;
    }
    const HexCoord otherPos = world ? world->getCreature(target)->getPos() : HexCoord();
    // Giving up uses the sum of both distances, unlike the reach test: 15 columns and 6 levels
    // make 21 and drop the target, while exactly 20 keeps it for a later move.
    if (static_cast<int64_t>(distance2d(pos, otherPos)) + std::abs(static_cast<int64_t>(otherPos.z) - pos.z) > 20) {
        setTarget(0);
    }
}

void HexCreature::processSelfMoveEvent(HexEvent*) { combatMovementCheck(); }

void HexCreature::processTargetMoveEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) == target) {
        combatMovementCheck();
    }
}

void HexCreature::processTargetDestroyedEvent(HexEvent* event) {
    if (event->getValue<uint64_t>(HexEvent::CREATURE_ID) == target) {
        setTarget(0);
    }
}

// ---------------------------------------------------------------- damage and death

void HexCreature::applyDamage(int32_t amount) {
    // A dead creature takes neither damage nor healing. A negative amount heals: health 90 and
    // amount -30 give 120, which is cut to a maximum of 100 below.
    if (stored(ALIVE, EFFECTIVE) != 1) {
        return;
    }
    int64_t h = static_cast<int64_t>(getTickingProperty(CURRENT_HEALTH, EFFECTIVE)) - amount;
    if (h <= 0) {
        // The death events are queued before the health event.
        kill();
        h = 0;
    }
    // The health is anchored after kill, which leaves it untouched. This bypasses setProperty, so
    // the update event has to be posted by hand.
    setTickingProperty(CURRENT_HEALTH, clampToInt32(std::min<int64_t>(h, stored(MAX_HEALTH, EFFECTIVE))), EFFECTIVE);
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePropertyEvent(id, CURRENT_HEALTH, EFFECTIVE));
}

// Writes ALIVE directly and therefore repeats the publishing, life-change note and event of
// setProperty. It posts no death event; kill adds that.
void HexCreature::setDeadState() {
    stored(ALIVE, EFFECTIVE) = 0;
    publishAlive();
    noteCreatureLifeChange(id);
    EventHandler::addEvent(HexEvent::makeCreatureUpdatePropertyEvent(id, ALIVE, EFFECTIVE));
    attackTick = 0;
    moveHalfwayTick = 0;
    moveEndTick = 0;
    setTarget(0);
    // Comes after setTarget(0), which leaves the old target's subscriptions in place.
    cancelAllSubscriptions();
}

// The ALIVE check keeps a repeated call from posting a second death event. Health is not changed
// here.
void HexCreature::kill() {
    if (stored(ALIVE, EFFECTIVE) != 1) {
        return;
    }
    setDeadState();
    EventHandler::addEvent(HexEvent::makeDeathEvent(id));
}

// Drops the step, target and attack subscriptions. The general list stays, so a creature set alive
// again still receives its own move and ability events.
void HexCreature::cancelAllSubscriptions() {
    targetRemovedSubscription.reset();
    targetMoveSubscription.reset();
    halfwayTickSubscription.reset();
    endTickSubscription.reset();
    attackTickSubscription.reset();
}
