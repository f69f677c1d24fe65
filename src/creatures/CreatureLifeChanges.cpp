#include "creatures/CreatureLifeChanges.h"

#include <atomic>

namespace {

std::atomic<uint64_t> lifeChanges{0};

} // namespace

uint64_t getCreatureLifeChanges() { return lifeChanges.load(std::memory_order_relaxed); }

void noteCreatureLifeChange() { lifeChanges.fetch_add(1, std::memory_order_relaxed); }
