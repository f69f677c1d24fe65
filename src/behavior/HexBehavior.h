// The base of every behaviour and condition a creature brain can hold. It
// fixes the contract with the owner: the owner binds the behaviour to its
// creature and hands it a score callback once (initialize), reads its score
// once right after, and then learns of every change only through reports on
// that callback; it starts the behaviour when it chooses it and stops it when
// it switches away or stops. A behaviour never calls its brain or another
// behaviour: it reacts to events through subscriptions it owns.
//
// Scores: positive asks to run, 0 or less does not; conditions score 1 for
// true and -1 for false.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EventSubscription;
struct HexCoord;
class HexWorld;

class HexBehavior {
public:
    // (reporting behaviour's id, its new score)
    using ScoreCallback = std::function<void(unsigned long long, int)>;

    // Draws a fresh id from the global counter; creature 0, no callback.
    explicit HexBehavior(HexWorld* world);
    virtual ~HexBehavior();
    HexBehavior(const HexBehavior&) = delete;
    HexBehavior& operator=(const HexBehavior&) = delete;

    // Called once by the owner before anything else. Overrides call this
    // first, then subscribe to their creature's events.
    virtual void initialize(unsigned long long creatureId, ScoreCallback callback);
    // The owner chose this behaviour / switched away from it. Both must be
    // harmless when repeated or unpaired.
    virtual void start();
    virtual void stop();
    // The score last reported (or the starting one).
    virtual int getScore();
    // The class name; shown in path logs and on the debug pages.
    virtual std::string getName() const;
    // Free text of the behaviour's current state for the debug pages.
    virtual std::string getDebugDetail() const;

    unsigned long long getId() const { return id; }
    unsigned long long getCreatureId() const { return creature; }
    HexWorld* getWorld() const { return world; }

    // Whether the creature counts as a member of the creature list, judged by
    // the base sprite of its top master: a controlled creature looks like its
    // master, a recoloured one like the sprite it recolours. False when the
    // master links run in a circle.
    bool isOnCreatureList(unsigned long long creatureId, unsigned long long creatureListId) const;
    // The sprite a creature is judged by: the base sprite of its top master's
    // sprite; empty when the master links run in a circle.
    std::optional<uint64_t> getListedAppearance(unsigned long long creatureId) const;
    // The base sprite of the creature's own effective sprite (a recoloured
    // sprite resolved to the one it recolours), whoever its master is.
    uint64_t getBaseAppearance(unsigned long long creatureId) const;
    // The distance by which behaviours pick the closest creature, item or
    // tile: columns apart plus levels apart.
    static int64_t getTargetDistance(const HexCoord& from, const HexCoord& to);

protected:
    // Reports (id, score) to the owner.
    void reportScore(int score) const { callback(id, score); }

    unsigned long long id;           // unique among all behaviours
    unsigned long long creature = 0; // the creature driven; 0 until initialize
    HexWorld* world;                 // not owned
    ScoreCallback callback;          // empty until initialize
    std::vector<std::unique_ptr<EventSubscription>> subscriptions; // released in order on destruction
};
