/*
 * Turns movement requests into moves of creatures: it picks a target tile by testing the terrain,
 * reserves the tile by marking it not free, and starts the move on the creature. Steps and jumps
 * share stepOrBlock and differ in how the target height is searched, while phase moves look along
 * a straight line and ladder moves run in stages. Work for a later tick goes through callAtTick
 * and carries the creature's id, so the creature is looked up and tested again when the tick
 * comes. A reserved tile has to be given back when its move is dropped, or it stays blocked for
 * others.
 */
#include "creatures/HexCreatureMovementHandler.h"

#include "Diagnostics.h"
#include "HexWorld.h"
#include "TickHandler.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr auto EFFECTIVE = HexCreature::EFFECTIVE_PROPERTIES;
// Offsets and heights beyond the column never meet a tile of the terrain.
constexpr int MAX_HEIGHT_RANGE = 2 * HexTerrain::TERRAIN_HEIGHT;

bool isDirection(int32_t value) { return value >= 0 && value < 6; }

// Reads DIRECTION; a value outside 0 to 5 (a corrupt or hostile request) is
// reported and makes the request do nothing.
bool readDirection(HexEvent* event, HexCoord2d::HexDirection& direction, int line) {
    const int32_t value = event->getValue<int32_t>(HexEvent::DIRECTION);
    if (!isDirection(value)) {
        // The line passed in is the caller's, so the warning points to the handler that received
        // the request.
        DiagnosticLine::warning("HexCreatureMovementHandler", line) << "Invalid direction. direction: " << value;
        return false;
    }
    // Cast only after the range check, so the enum holds one of the six directions from here on.
    direction = static_cast<HexCoord2d::HexDirection>(value);
    return true;
}

// Multiplies the unit offset and leaves the height at 0: a unit of q 1 and r -1 with a count of 3
// gives (3, -3, 0).
HexCoord columnStep(HexCoord2d::HexDirection direction, int32_t count = 1) {
    const HexCoord2d unit = HexCoord2d::HexCoord2dFromDirection(direction);
    return HexCoord(unit.q * count, unit.r * count, 0);
}

HexCoord2d::HexDirection directionTowards(const HexCoord& from, const HexCoord& to) {
    return HexCoord2d::directionFromHexCoord2d(HexCoord2d(to.q - from.q, to.r - from.r));
}

// Adds in 64 bits and then clamps, so an extreme height cannot overflow. Both clamp limits lie
// outside the column, so a clamped position still meets no tile.
HexCoord raised(const HexCoord& pos, int64_t by) {
    return HexCoord(pos.q, pos.r,
                    static_cast<int32_t>(std::clamp<int64_t>(pos.z + by, -MAX_HEIGHT_RANGE, MAX_HEIGHT_RANGE)));
}

// The sum is taken in 64 bits so that two large speeds cannot overflow. The division drops the
// fraction: 100 and 75 give 87.
int32_t averageSpeed(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2); }

// The candidate test shared by both searches; `ownSpaceTested` makes a climb
// skip its headroom test when the creature's own clearance space is blocked.
bool acceptCandidate(HexTerrain* terrain, const HexCoord& start, const HexCoord& candidate, int offset, int clearance,
                     const HexMoveProfileLibrary::MoveProfile& profile, bool ownSpaceTested) {
    // Going down, the creature first moves across at its old height, so the drop is added to the
    // clearance. From height 10 to 8 with a clearance of 3, the tiles 9 to 13 above the candidate
    // must be passable; 11 to 13 are the space it needs before it sinks.
    if (offset < 0) {
        return HexCreatureMovementHandler::isTilePassableForHeight(terrain, candidate, clearance - offset, profile)
            .first;
    }
    // Going up, the creature first rises in its own column, so the tiles above its clearance are
    // tested there. From height 10 with a clearance of 3 and a climb of 2, these are 14 and 15.
    if (offset > 0) {
        // Only getMoveTargetTile asks for this exception; the reversed search passes false and
        // tests the headroom of each climb.
        if (ownSpaceTested &&
            !HexCreatureMovementHandler::isTilePassableForHeight(terrain, start, clearance, profile).first) {
            return true;
        }
        return HexCreatureMovementHandler::isTilePassableForHeight(terrain, raised(start, clearance), offset, profile)
            .first;
    }
    // On level ground nothing more is needed, because candidateWalkable has already tested the
    // space above the candidate.
    return true;
}

// The step rule reads many heights of one column: it takes the column once and
// its type bytes directly, as HexTile would read them (off the column, or off
// the grid, the invalid tile's byte).
unsigned char typeByteAt(const HexColumn& column, int64_t z) {
    if (z < 0 || z >= static_cast<int64_t>(column.getHeight())) {
        return HexTile::INVALID_TYPE_BYTE;
    }
    return column.getTileTypeByte(static_cast<int>(z));
}

// An entry in the move profile replaces the walk speed of that tile type. Types the profile does
// not list keep their own.
int32_t speedOfTypeByte(unsigned char byte, const HexMoveProfileLibrary::MoveProfile& profile) {
    const HexTile::PropertyRow& row = HexTile::getTypeProperties(byte);
    if (!profile.empty()) {
        if (auto found = profile.find(static_cast<uint64_t>(row[HexTile::TYPE_ID])); found != profile.end()) {
            return found->second;
        }
    }
    return row[HexTile::WALK_SPEED];
}

HexCoord2d columnOf(const HexCoord& pos) { return HexCoord2d(pos.q, pos.r); }

// The passability test of isTilePassableForHeight on a column already taken.
HexCreatureMovementHandler::HeightTest passableForHeight(const HexColumn& column, const HexCoord& pos, int height,
                                                         const HexMoveProfileLibrary::MoveProfile& profile) {
    // Starts at the largest value so that the first tile sets it. When no tile is tested it stays
    // there, and a later std::min with a real speed ignores it.
    int32_t slowest = std::numeric_limits<int32_t>::max();
    // Higher positions are clamped by raised anyway, so the cap only keeps a huge height from
    // causing a long loop.
    const int n = std::min(height, MAX_HEIGHT_RANGE);
    // Begins one above pos: the tile at pos is the ground the creature stands on, which need not
    // be passable.
    for (int i = 1; i <= n; ++i) {
        const unsigned char byte = typeByteAt(column, raised(pos, i).z);
        if (HexTile::getTypeProperties(byte)[HexTile::PASSABLE_CREATURES] == 0) {
            // The speed returned here covers just the tiles below the obstacle. It still matters,
            // since startStep uses the speed of the start tile without asking whether its test
            // passed.
            return {false, slowest};
        }
        slowest = std::min(slowest, speedOfTypeByte(byte, profile));
    }
    return {true, slowest};
}

// HexTerrain::isTileWalkable on a column already taken: a walkable tile with
// passable space above it, or one at the top of the column.
bool walkableAt(const HexColumn& column, int32_t z) {
    return HexTile::getTypeProperties(typeByteAt(column, z))[HexTile::WALKABLE] == 1 &&
           (z > 62 || HexTile::getTypeProperties(
                          typeByteAt(column, static_cast<int64_t>(z) + 1))[HexTile::PASSABLE_CREATURES] == 1);
}

// isTileWalkableForHeight for a step's candidate, asking the cheap question
// first: most candidates are not walkable, and then the speed is never read.
bool candidateWalkable(const HexColumn& column, const HexCoord& candidate, int clearance,
                       const HexMoveProfileLibrary::MoveProfile& profile, int32_t& speed) {
    if (!walkableAt(column, candidate.z)) {
        return false;
    }
    const HexCreatureMovementHandler::HeightTest space = passableForHeight(column, candidate, clearance, profile);
    if (!space.first) {
        return false;
    }
    // The slowest part decides: ground of speed 100 under a space of speed 60 gives 60. The output
    // is written only on success, so callers must not read it after a false.
    speed = std::min(space.second, speedOfTypeByte(typeByteAt(column, candidate.z), profile));
    return true;
}

} // namespace

// Besides subscribing, this creates the shared token lifetime. Callbacks made by callAtTick hold
// weak copies of it to learn whether the handler still exists.
HexCreatureMovementHandler::HexCreatureMovementHandler(HexWorld* world)
    : world(world), lifetime(std::make_shared<HexCreatureMovementHandler*>(this)) {
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_MOVE_REQUEST_EVENT, [this](HexEvent* event) { processMoveRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_MOVE_SPECIAL_REQUEST_EVENT,
        [this](HexEvent* event) { processMoveSpecialRequestEvent(event); }, subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_PHASE_MOVE_REQUEST_EVENT, [this](HexEvent* event) { processPhaseMoveRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_LADDER_MOVE_REQUEST_EVENT, [this](HexEvent* event) { processLadderMoveRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_ROTATE_REQUEST_EVENT, [this](HexEvent* event) { processRotateRequestEvent(event); },
        subscriptionLabel()));
    subscriptions.push_back(EventHandler::subscribeToEvent(
        HexEvent::CREATURE_STOP_REQUEST_EVENT, [this](HexEvent* event) { processStopRequestEvent(event); },
        subscriptionLabel()));
}

HexCreatureMovementHandler::~HexCreatureMovementHandler() = default;

// Runs the callback at the given tick if the handler still exists then. No subscription is kept
// here, so the tick may come after the handler is destroyed; the weak pointer then fails to lock,
// and the callback, which uses this, is not run.
template <typename Callback>
void HexCreatureMovementHandler::callAtTick(uint32_t tick, Callback callback, std::string_view label) {
    std::weak_ptr<HexCreatureMovementHandler*> alive = lifetime;
    EventHandler::subscribeToTickEvent_nr(
        tick,
        [alive, callback](HexEvent* event) {
            if (alive.lock()) {
                callback(event);
            }
        },
        label);
}

// ---------------------------------------------------------------- the step rule

int32_t HexCreatureMovementHandler::getTileSpeed(HexTerrain* terrain, const HexCoord& pos,
                                                 const HexMoveProfileLibrary::MoveProfile& profile) {
    // Needs a terrain, unlike the two tests below, which accept null and answer that the tile
    // fails.
    return speedOfTypeByte(typeByteAt(terrain->getColumn(columnOf(pos)), pos.z), profile);
}

HexCreatureMovementHandler::HeightTest
HexCreatureMovementHandler::isTilePassableForHeight(HexTerrain* terrain, const HexCoord& pos, int height,
                                                    const HexMoveProfileLibrary::MoveProfile& profile) {
    int32_t slowest = std::numeric_limits<int32_t>::max();
    // Comes before the terrain test on purpose: a height of 0 or less has nothing to block it and
    // passes even without a terrain.
    if (height <= 0) {
        return {true, slowest};
    }
    if (!terrain) {
        return {false, slowest};
    }
    return passableForHeight(terrain->getColumn(columnOf(pos)), pos, height, profile);
}

HexCreatureMovementHandler::HeightTest
HexCreatureMovementHandler::isTileWalkableForHeight(HexTerrain* terrain, const HexCoord& pos, int height,
                                                    const HexMoveProfileLibrary::MoveProfile& profile) {
    if (!terrain) {
        return {false, 0};
    }
    const HexColumn& column = terrain->getColumn(columnOf(pos));
    const HeightTest space = height <= 0 ? HeightTest{true, std::numeric_limits<int32_t>::max()}
                                         : passableForHeight(column, pos, height, profile);
    // The speed is worked out even when the answer is no, because startStep relies on it for a
    // start tile that may not pass the test.
    return {walkableAt(column, pos.z) && space.first,
            std::min(space.second, speedOfTypeByte(typeByteAt(column, pos.z), profile))};
}

MoveTarget HexCreatureMovementHandler::getMoveTargetTile(HexTerrain* terrain, const HexCoord& start,
                                                         HexCoord2d::HexDirection direction, int clearance,
                                                         int stepHeight, uint64_t moveProfileId) {
    if (!terrain || stepHeight < 0 || !isDirection(direction)) {
        return {};
    }
    const HexMoveProfileLibrary::MoveProfile& profile =
        HexMoveProfileLibrary::getInstance()->getMoveProfile(moveProfileId);
    const HexCoord base = start + columnStep(direction);
    const HexColumn& column = terrain->getColumn(columnOf(base));
    // The cap also keeps 2 * range in the loop condition from overflowing for a huge step height.
    const int range = std::min(stepHeight, MAX_HEIGHT_RANGE);
    // Offsets 0, +1, -1, +2, -2, ...
    for (int k = 0; k <= 2 * range; ++k) {
        // The integer division gives each distance twice and the parity of k its sign: k 3 gives 4
        // / 2 = 2, taken as +2, and k 4 gives 5 / 2 = 2, taken as -2. The nearest height therefore
        // wins, and up comes before down.
        const int offset = (k + 1) / 2 * (k % 2 == 1 ? 1 : -1);
        const HexCoord candidate = raised(base, offset);
        int32_t speed = 0;
        if (candidateWalkable(column, candidate, clearance, profile, speed) &&
            acceptCandidate(terrain, start, candidate, offset, clearance, profile, true)) {
            // An occupied tile ends the search too, with found true and free false. stepOrBlock
            // then reports a block instead of trying another height.
            return {true, terrain->getTile(candidate).isFree(), candidate, speed};
        }
    }
    return {};
}

MoveTarget HexCreatureMovementHandler::getMoveTargetTileReversed(HexTerrain* terrain, const HexCoord& start,
                                                                 HexCoord2d::HexDirection direction, int clearance,
                                                                 int stepHeight, uint64_t moveProfileId) {
    // A negative step height is let through here, unlike in getMoveTargetTile, as the walk below
    // can start from either side of 0.
    if (!terrain || !isDirection(direction)) {
        return {};
    }
    const HexMoveProfileLibrary::MoveProfile& profile =
        HexMoveProfileLibrary::getInstance()->getMoveProfile(moveProfileId);
    const HexCoord base = start + columnStep(direction);
    const HexColumn& column = terrain->getColumn(columnOf(base));
    // Offsets stepHeight, -stepHeight, stepHeight - 1, ..., 1, -1, 0. A
    // negative step height walks the same rule from its start and still ends
    // at 0: -1 tries -1 then 0, and -2 tries -2, +1, -1, 0.
    int offset = std::clamp(stepHeight, -MAX_HEIGHT_RANGE, MAX_HEIGHT_RANGE);
    while (true) {
        const HexCoord candidate = raised(base, offset);
        int32_t speed = 0;
        if (candidateWalkable(column, candidate, clearance, profile, speed) &&
            acceptCandidate(terrain, start, candidate, offset, clearance, profile, false)) {
            return {true, terrain->getTile(candidate).isFree(), candidate, speed};
        }
        if (offset == 0) {
            return {};
        }
        // Flips a positive offset and brings a negative one a level closer: 2 becomes -2, -2
        // becomes 1, then come -1 and 0, where the loop ends. The largest height change is tried
        // first, so a jump takes the highest tile it can reach.
        offset = offset > 0 ? -offset : -offset - 1;
    }
}

// ---------------------------------------------------------------- steps

void HexCreatureMovementHandler::startStep(HexCreature* creature, const MoveTarget& target) {
    HexTerrain* terrain = world->getTerrain();
    const HexMoveProfileLibrary::MoveProfile& profile = HexMoveProfileLibrary::getInstance()->getMoveProfile(
        static_cast<uint32_t>(creature->getProperty(HexCreature::MOVE_PROFILE_ID, EFFECTIVE)));
    const int clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    // Only the speed is used; a creature standing where the test fails may still step away.
    const int32_t startSpeed = isTileWalkableForHeight(terrain, creature->getPos(), clearance, profile).second;
    // Reserved before the move starts, so that another creature looking for a target finds the
    // tile taken and the two do not end on it together.
    terrain->setTileFree(target.pos, false);
    // Half the step is counted at the start tile's speed: a target of 100 and a start of 50 give
    // 75.
    creature->startMove(target.pos, averageSpeed(target.speed, startSpeed));
}

void HexCreatureMovementHandler::moveCreature(HexCreature* creature, HexCoord2d::HexDirection direction,
                                              int stepHeight) {
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 0) {
        // Only the direction is handed on; the step height given to this call is not kept with the
        // queued step.
        creature->setNextMove(HexCreature::MOVE_STEP, direction);
        return;
    }
    stepOrBlock(creature, creature->getId(), direction, stepHeight, false);
}

void HexCreatureMovementHandler::stepOrBlock(HexCreature* creature, uint64_t blockedId,
                                             HexCoord2d::HexDirection direction, int stepHeight, bool reversed) {
    // Turned before the search, so a creature that finds its way blocked still faces the way it
    // was told to go.
    creature->setProperty(HexCreature::ORIENTATION, direction, EFFECTIVE);
    const int clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    const auto profile = static_cast<uint32_t>(creature->getProperty(HexCreature::MOVE_PROFILE_ID, EFFECTIVE));
    const MoveTarget target = reversed ? getMoveTargetTileReversed(world->getTerrain(), creature->getPos(), direction,
                                                                   clearance, stepHeight, profile)
                                       : getMoveTargetTile(world->getTerrain(), creature->getPos(), direction,
                                                           clearance, stepHeight, profile);
    if (target.found && target.free) {
        startStep(creature, target);
    } else {
        EventHandler::addEvent(HexEvent::makeCreatureMoveBlockedEvent(blockedId, direction));
    }
}

void HexCreatureMovementHandler::processMoveRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexCoord2d::HexDirection direction{};
    if (!readDirection(event, direction, __LINE__)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    // An unknown id yields a shared placeholder creature rather than null, so it is told apart by
    // its properties, not by the pointer.
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1) {
        return;
    }
    moveCreature(creature, direction, creature->getProperty(HexCreature::STEP_HEIGHT, EFFECTIVE));
}

void HexCreatureMovementHandler::processMoveSpecialRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    // Comes with the request instead of from the creature's STEP_HEIGHT, and may be negative,
    // which the reversed search handles.
    const int32_t stepHeight = event->getValue<int32_t>(HexEvent::STEP_HEIGHT);
    HexCoord2d::HexDirection direction{};
    if (!readDirection(event, direction, __LINE__)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    // A jump during a step is dropped, not queued.
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 0) {
        return;
    }
    stepOrBlock(creature, creatureId, direction, stepHeight, true);
}

// ---------------------------------------------------------------- phase moves

void HexCreatureMovementHandler::processPhaseMoveRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    const int32_t distance = event->getValue<int32_t>(HexEvent::DISTANCE);
    HexCoord2d::HexDirection direction{};
    if (!readDirection(event, direction, __LINE__)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 0) {
        phaseMoveCreature(creatureId, direction, distance);
        return;
    }
    // A creature in the middle of a move phases at the tick its move ends. Nothing is merged, so
    // two requests during one move register two callbacks, and both will run.
    callAtTick(
        creature->getMoveEndTick(),
        [this, creatureId, direction, distance](HexEvent* tickEvent) {
            phaseMoveCreatureTickEvent(tickEvent, creatureId, direction, distance);
        },
        subscriptionLabel());
}

void HexCreatureMovementHandler::phaseMoveCreatureTickEvent(HexEvent*, uint64_t creatureId,
                                                            HexCoord2d::HexDirection direction, int distance) {
    phaseMoveCreature(creatureId, direction, distance);
}

void HexCreatureMovementHandler::releaseReservedTarget(HexCreature* creature) {
    // Once the creature has switched into its target it stands there; the
    // tile is freed by the terrain when it leaves, not here.
    if (creature->getPos() != creature->getTargetPos()) {
        world->getTerrain()->setTileFree(creature->getTargetPos(), true);
    }
}

void HexCreatureMovementHandler::phaseMoveCreature(uint64_t creatureId, HexCoord2d::HexDirection direction,
                                                   int distance) {
    HexCreature* creature = world->getCreature(creatureId);
    // Also tested here: a deferred phase move may find the creature dead or gone.
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    // Taken before a running move is cancelled, and the base for each candidate below, which all
    // lie at this height.
    const HexCoord start = creature->getPos();
    if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) == 1) {
        // Has to come before cancelMove, since it reads the target position of the move that is
        // about to end. A deferred phase move can get here when the creature has already begun
        // another move.
        releaseReservedTarget(creature);
        creature->cancelMove();
    }
    // Tested after the cancel, so a distance of 0 or less still ends a running move and then goes
    // nowhere.
    if (distance <= 0) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    const HexMoveProfileLibrary::MoveProfile& profile = HexMoveProfileLibrary::getInstance()->getMoveProfile(
        static_cast<uint32_t>(creature->getProperty(HexCreature::MOVE_PROFILE_ID, EFFECTIVE)));
    const int clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    // Columns beyond the terrain are never passable; no need to look further.
    // The terrain's own size: a loaded game may have resized it.
    const HexCoord2d size = terrain->getSize();
    // For a terrain of 32 by 48 columns the limit is 48 * 2 + 2 = 98, so a requested distance of
    // 1000 does not loop on far outside. The product is formed in 64 bits to avoid overflow.
    const int limit =
        static_cast<int>(std::min<int64_t>(distance, static_cast<int64_t>(std::max(size.q, size.r)) * 2 + 2));
    MoveTarget chosen;
    for (int i = 1; i <= limit; ++i) {
        const HexCoord candidate = start + columnStep(direction, i);
        // The creature's whole clearance has to pass through each column on the way, so the first
        // obstacle ends the line and nothing behind it is considered.
        if (!isTilePassableForHeight(terrain, candidate, clearance, profile).first) {
            break;
        }
        const auto [walk, speed] = isTileWalkableForHeight(terrain, candidate, clearance, profile);
        if (walk && terrain->getTile(candidate).isFree()) {
            // Later hits overwrite earlier ones, so the farthest tile wins. With a free tile at 1,
            // an occupied one at 2, a free one at 3 and a wall at 4, the creature goes to 3.
            // Columns that are passable but have no ground are crossed in the same way.
            chosen = {true, true, candidate, speed};
        }
    }
    // When no tile fits, the creature stays put, and unlike in stepOrBlock no blocked event is
    // sent.
    if (chosen.found) {
        startStep(creature, chosen);
    }
}

// ---------------------------------------------------------------- ladders

void HexCreatureMovementHandler::processLadderMoveRequestEvent(HexEvent* event) {
    ladderMoveCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID), event->getValue<HexCoord>(HexEvent::BOT_POS),
                       event->getValue<HexCoord>(HexEvent::TOP_POS));
}

// Runs a climb as three moves: to the near end of the ladder, along it to the far end, and off to
// an exit tile beside that end. The exit is found and reserved before the first move, so the climb
// does not start without a place to end. A request during another move is dropped.
void HexCreatureMovementHandler::ladderMoveCreature(uint64_t creatureId, const HexCoord& bottom, const HexCoord& top) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 0) {
        return;
    }
    HexTerrain* terrain = world->getTerrain();
    const HexMoveProfileLibrary::MoveProfile& profile = HexMoveProfileLibrary::getInstance()->getMoveProfile(
        static_cast<uint32_t>(creature->getProperty(HexCreature::MOVE_PROFILE_ID, EFFECTIVE)));
    const int clearance = creature->getProperty(HexCreature::CLEARANCE_HEIGHT, EFFECTIVE);
    const HexCoord start = creature->getPos();

    // A tie climbs down from the top.
    const bool bottomNearer =
        std::abs(static_cast<int64_t>(start.z) - bottom.z) < std::abs(static_cast<int64_t>(start.z) - top.z);
    // Only heights decide: between a bottom at 10 and a top at 20, a start at 12 is 2 from the
    // bottom and 8 from the top and so climbs up. This end is not const because a climb down
    // lowers it below.
    HexCoord near = bottomNearer ? bottom : top;
    const HexCoord far = bottomNearer ? top : bottom;

    const HexCoord2d::HexDirection d0 = directionTowards(start, far);
    bool exitFound = false;
    HexCoord exit;
    int32_t exitSpeed = 0;
    for (int k = 0; k < 6 && !exitFound; ++k) {
        // Tries the six neighbours of the far end, beginning with the direction in which the
        // creature is already heading. With d0 at 5 the order is 5, 0, 1, 2, 3, 4.
        const auto direction = static_cast<HexCoord2d::HexDirection>((d0 + k) % 6);
        // The exit must lie level with the far end; no step up or down is tried.
        const HexCoord candidate = far + columnStep(direction);
        const auto [walk, speed] = isTileWalkableForHeight(terrain, candidate, clearance, profile);
        if (walk && terrain->getTile(candidate).isFree()) {
            exitFound = true;
            exit = candidate;
            exitSpeed = speed;
        }
    }
    if (!exitFound) {
        // Nothing has been reserved or started by now, so there is nothing to undo.
        EventHandler::addEvent(HexEvent::makeCreatureMoveBlockedEvent(creatureId, d0));
        return;
    }

    const int32_t startSpeed = isTileWalkableForHeight(terrain, start, clearance, profile).second;
    creature->setProperty(HexCreature::ORIENTATION, directionTowards(start, near), EFFECTIVE);
    if (near.z > far.z) {
        // Climbing down: the first stage stands the creature on the ladder's top tile.
        near.z -= 1;
    }
    terrain->setTileFree(near, false);
    // Uses the speed of the start tile alone, without averaging it with the ladder's tile as
    // startStep does.
    creature->startMove(near, startSpeed);
    // Stays reserved through both later stages. Each of them gives it back if the creature is no
    // longer alive, and the last one makes it the target of the final move.
    terrain->setTileFree(exit, false);
    // One tick before the step ends, but never in the past: a past tick never
    // comes and would leave the exit reserved for good.
    const uint32_t now = TickHandler::getInstance()->getTick();
    callAtTick(
        std::max(creature->getMoveEndTick() - 1, now),
        [this, creatureId, near, far, exit, exitSpeed](HexEvent* event) {
            ladderMoveStage1TickEvent(event, creatureId, near, far, exit, exitSpeed);
        },
        subscriptionLabel());
}

void HexCreatureMovementHandler::ladderMoveStage1TickEvent(HexEvent*, uint64_t creatureId, HexCoord near, HexCoord far,
                                                           HexCoord exit, int32_t exitSpeed) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        // With the creature dead nobody will walk to the exit, and no later stage is scheduled
        // that could release it.
        world->getTerrain()->setTileFree(exit, true);
        return;
    }
    // Places the creature on the ladder explicitly, because this runs before the end tick of the
    // first move and the climb has to start from here.
    creature->setPos(near);
    // The climb has a fixed speed, whatever the tiles or the move profile say. The far end is not
    // reserved, as the creature only passes through it.
    creature->startMove(far, 100);
    const uint32_t now = TickHandler::getInstance()->getTick();
    // Schedules the last stage just as the first was, ahead of the climb's end tick, so that one
    // move leads straight into the next.
    callAtTick(
        std::max(creature->getMoveEndTick() - 1, now),
        [this, creatureId, far, exit, exitSpeed](HexEvent* event) {
            ladderMoveStage2TickEvent(event, creatureId, far, exit, exitSpeed);
        },
        subscriptionLabel());
}

void HexCreatureMovementHandler::ladderMoveStage2TickEvent(HexEvent*, uint64_t creatureId, HexCoord far, HexCoord exit,
                                                           int32_t exitSpeed) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        world->getTerrain()->setTileFree(exit, true);
        return;
    }
    creature->setPos(far);
    creature->setProperty(HexCreature::ORIENTATION, directionTowards(far, exit), EFFECTIVE);
    // Does not go through startStep: the exit is already reserved, and its speed was measured when
    // ladderMoveCreature chose it.
    creature->startMove(exit, exitSpeed);
}

// ---------------------------------------------------------------- turns, stops, cancels

void HexCreatureMovementHandler::processRotateRequestEvent(HexEvent* event) {
    const uint64_t creatureId = event->getValue<uint64_t>(HexEvent::CREATURE_ID);
    HexCoord2d::HexDirection direction{};
    if (!readDirection(event, direction, __LINE__)) {
        return;
    }
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::VALID, EFFECTIVE) != 1 ||
        creature->getProperty(HexCreature::ALIVE, EFFECTIVE) != 1) {
        return;
    }
    if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 0) {
        // A turn during a move goes through setNextMove, the same call that a queued step and a
        // stop request use.
        creature->setNextMove(HexCreature::MOVE_ROTATE, direction);
    } else {
        creature->setProperty(HexCreature::ORIENTATION, direction, EFFECTIVE);
    }
}

void HexCreatureMovementHandler::processStopRequestEvent(HexEvent* event) {
    HexCreature* creature = world->getCreature(event->getValue<uint64_t>(HexEvent::CREATURE_ID));
    // The shared placeholder of unknown ids is never changed.
    if (creature != HexCreature::getInvalidCreature()) {
        // Changes only what follows: the step in progress runs to its end, and its target stays
        // reserved.
        creature->setNextMove(HexCreature::MOVE_NONE, HexCoord2d::DIRECTION_0);
    }
}

// Ends a running move at once and gives its target tile back, unless the creature already stands
// on it. Only a move state of 1 is handled; in another state nothing happens.
void HexCreatureMovementHandler::cancelCreatureMove(uint64_t creatureId) {
    HexCreature* creature = world->getCreature(creatureId);
    if (creature->getProperty(HexCreature::MOVE_STATE, EFFECTIVE) != 1) {
        return;
    }
    // As in phaseMoveCreature, the tile is released while the move's target can still be read.
    releaseReservedTarget(creature);
    creature->cancelMove();
}
