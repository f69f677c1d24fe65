// The brain of one creature: runs the best-scoring behaviour of its brain
// definition. The world keeps one per creature that has a brain type, builds
// them through HexBrainLibrary::makeBrain, and stops and destroys them when
// the creature's brain changes or the creature is erased.
#pragma once

class HexWorld;

class HexCreatureBrain {
public:
    // A brain without behaviours; the world's placeholder brain has no world.
    explicit HexCreatureBrain(HexWorld* world);
    virtual ~HexCreatureBrain();
    HexCreatureBrain(const HexCreatureBrain&) = delete;
    HexCreatureBrain& operator=(const HexCreatureBrain&) = delete;

    // Stops every behaviour; afterwards no behaviour runs.
    void stopBrain();

    HexWorld* getWorld() const { return world; }

private:
    HexWorld* world; // the world the brain acts in (not owned), null for the placeholder
};
