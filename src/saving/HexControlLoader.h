// Writes and reads "control.txt": which creature the process that owns the
// world controls, so that after a load the same creature is controlled again
// and its own brain does not drive it. The save-file handler makes one on the
// stack with the world for each save and load. Main thread only.
#pragma once

#include <string>

class HexWorld;

class HexControlLoader {
public:
    explicit HexControlLoader(HexWorld* world);
    virtual ~HexControlLoader() = default;

    // Section "control" with the pair ("control", the controlled creature's
    // id); no section at all when nothing is controlled, or when the
    // controlled creature is no longer in the world. False after an
    // "Error. " line.
    bool saveControlToDisk(const std::string& path);
    // For each "control" pair of each "control" section, in file order,
    // queues CREATURE_CONTROL_EVENT (connection 0) and then the creature's
    // CREATURE_BRAIN_STOP_REQUEST_EVENT. Other sections and keys are ignored.
    // Throws the reader's error, and an "Error. " runtime error naming the
    // file for a value that is not a decimal id; nothing is queued then.
    // Each id but 0 must name a creature once the load order has read the
    // creatures (DeferredReferenceChecks): the order stops otherwise.
    void loadControlFromDisk(const std::string& path);

private:
    HexWorld* world; // not owned
};
