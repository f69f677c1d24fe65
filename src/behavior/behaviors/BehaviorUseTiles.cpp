/*
 * Turns the creature's finished steps into tile use requests. Each step event runs findTile, whose
 * result is kept in tileFound and targetTile, and updateScore then either offers the score or,
 * while started, uses the tile at once. Both start and such a later step end in useTile, which
 * sends the request and drops the score to -1. The use leaves tileFound as it is, so the next
 * step's search decides whether there is work again.
 */
#include "behavior/behaviors/BehaviorUseTiles.h"

#include "HexWorld.h"
#include "creatures/HexCreature.h"
#include "events/EventHandler.h"
#include "events/EventSubscription.h"
#include "events/HexEvent.h"
#include "events/SubscriptionLabel.h"
#include "terrain/HexTerrain.h"
#include "terrain/HexTile.h"
#include "terrain/HexTileListLibrary.h"

#include <set>

BehaviorUseTiles::BehaviorUseTiles(HexWorld* world, unsigned long long tileListId)
    : HexBehavior(world), tileListId(tileListId) {}

void BehaviorUseTiles::initialize(unsigned long long creatureId, ScoreCallback scoreCallback) {
    HexBehavior::initialize(creatureId, std::move(scoreCallback));
    subscriptions.push_back(EventHandler::subscribeToFilteredEvent<uint64_t>(
        HexEvent::CREATURE_END_MOVE_EVENT, HexEvent::CREATURE_ID, creatureId,
        [this](HexEvent* event) { processSelfEndMoveEvent(event); }, subscriptionLabel()));
    updateScore();
}

void BehaviorUseTiles::start() {
    started = true;
    useTile();
}

const std::vector<HexCoord2d>& BehaviorUseTiles::borders() {
    static const std::vector<HexCoord2d> ring = HexCoord2d::generateRingCoords(1, HexCoord2d(0, 0));
    return ring;
}

// Columns are the outer loop, so an earlier column wins at any height, and within a column the
// order of heights decides: with {-1, 0, 1} a listed tile at z - 1 beats one at z. When the result
// is false, found keeps its old value, so the caller must check the result before using it.
bool BehaviorUseTiles::findTile(HexWorld* world, const HexCoord& pos, uint64_t tileListId,
                                const std::vector<int32_t>& heights, HexCoord& found) {
    HexTerrain* terrain = world->getTerrain();
    if (terrain == nullptr) {
        return false;
    }
    const std::set<uint64_t>& listed = HexTileListLibrary::getInstance()->getTileList(tileListId);
    for (const HexCoord2d& offset : borders()) {
        for (int32_t dz : heights) {
            const HexCoord at(pos.q + offset.q, pos.r + offset.r, pos.z + dz);
            if (listed.count(terrain->getTile(at).getTypeId()) != 0) {
                found = at;
                return true;
            }
        }
    }
    return false;
}

void BehaviorUseTiles::processSelfEndMoveEvent(HexEvent*) {
    static const std::vector<int32_t> heights = {-1, 0, 1};
    tileFound = findTile(world, world->getCreature(creature)->getPos(), tileListId, heights, targetTile);
    updateScore();
}

void BehaviorUseTiles::updateScore() {
    if (tileFound && started) {
        useTile();
        return;
    }
    const int next = tileFound ? 1 : -1;
    if (next != score) {
        score = next;
        reportScore(score);
    }
}

void BehaviorUseTiles::useTile() {
    // A start without a tile found (the brain acting on an old score) must
    // not use whatever tile the last search left behind.
    if (tileFound) {
        EventHandler::addEvent(HexEvent::makeTileUseRequestEvent(targetTile, HexFace::FACE_TOP, creature));
    }
    // Reported without a comparison, so a step that finds a tile while started reports -1 again
    // even if the score was already -1.
    score = -1;
    reportScore(score);
}
