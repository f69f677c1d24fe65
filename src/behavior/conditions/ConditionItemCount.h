// The shared working of the item-count conditions: how many items of one item
// list the creature carries, in its inventory and every container nested in
// it. The count is taken once at initialize and then moved by one for each
// listed item that arrives in or leaves a slot of the inventory tree (the
// creature's INVENTORY_UPDATE_EVENTs); it is never taken again. Each item
// counts once, whatever its stack size, at initialize and on every update
// alike, so the thresholds see one consistent count. The subclasses turn the
// count into a score.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <set>

class HexEvent;

class ConditionItemCount : public HexBehavior {
public:
    // The item types of an item list; empty for an id that names no list.
    static const std::set<uint64_t>& getItemListTypes(uint64_t itemListId);
    // The items whose type is in the set in the container and in every
    // container nested in it, depth first; a container item counts its
    // contents whether or not it is listed itself. An unknown container counts 0.
    static int32_t countItemsInContainer(HexWorld* world, uint64_t containerId, const std::set<uint64_t>& itemTypes);

    ConditionItemCount(HexWorld* world, std::set<uint64_t> itemTypes);

    // Subscribes to the creature's inventory updates, takes the count and
    // sets the score without reporting it.
    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    int getScore() override { return score; }

    void processInventoryUpdateEvent(HexEvent* event);
    void initializeCount();
    int32_t getItemCount() const { return itemCount; }

protected:
    // The score the current count calls for.
    virtual int getNextScore() const = 0;
    // Stores and reports the next score when it differs.
    virtual void updateScore();

    std::set<uint64_t> itemTypes; // the listed item types
    int32_t itemCount = 0;
    int score = -1;
};
