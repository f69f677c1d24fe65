#include "terrain/HexRopeManager.h"

HexRopeManager::HexRopeManager(HexWorld* world) : world(world), links(std::make_shared<const RopeLinks>()) {}

HexRopeManager::~HexRopeManager() = default;

std::shared_ptr<const HexRopeManager::RopeLinks> HexRopeManager::getRopeLinks() const {
    std::lock_guard<std::mutex> lock(mutex);
    return links;
}

void HexRopeManager::publishRopeLinks(RopeLinks newLinks) {
    auto snapshot = std::make_shared<const RopeLinks>(std::move(newLinks));
    std::lock_guard<std::mutex> lock(mutex);
    links = std::move(snapshot);
}

uint64_t HexRopeManager::findRopeAbility(HexWorld* /*world*/, uint64_t /*creatureId*/) { return 0; }
