#include "items/HexContainerManager.h"

#include "items/HexContainer.h"

HexContainerManager::HexContainerManager(HexWorld* world)
    : world(world), emptyContainer(std::make_unique<HexContainer>(uint64_t{0}, 0, world)) {}

HexContainerManager::~HexContainerManager() = default;

void HexContainerManager::addContainer(std::unique_ptr<HexContainer> container) {
    if (!container) return;
    std::lock_guard<std::mutex> lock(mutex);
    uint64_t id = container->getId();
    containers[id] = std::move(container);
}

HexContainer* HexContainerManager::getContainer(uint64_t containerId) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = containers.find(containerId);
    return found == containers.end() ? emptyContainer.get() : found->second.get();
}

bool HexContainerManager::isContainer(uint64_t containerId) const {
    std::lock_guard<std::mutex> lock(mutex);
    return containers.count(containerId) != 0;
}
