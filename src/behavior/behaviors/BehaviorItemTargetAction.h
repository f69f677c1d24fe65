// The common part of the behaviours that act on a named item target (grab,
// equip, take from a container, stock, use): they keep the item that the
// last ITEM_TARGET_SET_EVENT of their creature named under their target name
// (0 when the setter lost its target), rescore at the end of each of the
// creature's moves and on every such announcement, and score 1 while their
// precondition holds (mostly: the item is within the creature's reach). They
// never move the creature; a go-to behaviour walks it there. Each start sends
// at most one request to the owner of items and reports -1, also when the
// score already was -1; the request's outcome is not looked at.
//
// Main thread only.
#pragma once

#include "behavior/HexBehavior.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HexEvent;

class BehaviorItemTargetAction : public HexBehavior {
public:
    BehaviorItemTargetAction(HexWorld* world, unsigned long long targetNameId);
    ~BehaviorItemTargetAction() override;

    void initialize(unsigned long long creatureId, ScoreCallback scoreCallback) override;
    // Runs the action, then reports -1.
    void start() override;
    // Nothing to cancel: a request already sent stays sent.
    void stop() override {}
    int getScore() override { return score; }

    // Recomputes the score; reports it when it changed.
    void updateScore();
    void processItemTargetSetEvent(HexEvent* event);
    void processSelfEndMoveEvent(HexEvent* event);

    unsigned long long getTargetNameId() const { return targetNameId; }
    uint64_t getItemTarget() const { return itemTarget; }

protected:
    // Whether the item (0 never) is within the creature's reach.
    bool isReachable(uint64_t itemId) const;
    // The creature's inventory container (effective INVENTORY_ID).
    uint64_t getInventoryId() const;
    // Whether announcements under the name concern the behaviour.
    virtual bool isOwnName(uint64_t nameId) const;
    // Keeps what an announcement under one of its names names (0 included).
    virtual void storeTarget(uint64_t nameId, uint64_t itemId);
    // The score the precondition asks for: 1 or -1.
    virtual int computeScore() = 0;
    // Sends the request when its conditions hold.
    virtual void act() = 0;
    // Further subscriptions, made after the common ones.
    virtual void subscribeMore() {}

    std::vector<std::unique_ptr<EventSubscription>> ownSubscriptions; // released by a new initialize
    unsigned long long targetNameId;
    uint64_t itemTarget = 0; // 0: no target

private:
    int score = -1;
};
