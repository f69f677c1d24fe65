// When an alpaca dies with an alpaca corpse lying on each of the six cells
// around it at its own height, a mama llama appears where it died. Nothing is
// consumed. When one of the three names is missing from its library the rule
// never fires.
#pragma once

#include "special_functions/HexSpecialFunction.h"

#include <cstdint>
#include <memory>
#include <vector>

class EventSubscription;
class HexEvent;
class HexWorld;

class HexSpawnMamaLlama : public HexSpecialFunction {
public:
    // Looks the names up once and subscribes to DEATH_EVENT.
    explicit HexSpawnMamaLlama(HexWorld* world);
    ~HexSpawnMamaLlama() override;

    void processDeathEvent(HexEvent* event);

private:
    HexWorld* world; // not owned
    uint64_t alpacaTypeId;
    uint64_t mamaLlamaTypeId;
    uint64_t corpseItemTypeId;
    std::vector<std::unique_ptr<EventSubscription>> subscriptions;
};
