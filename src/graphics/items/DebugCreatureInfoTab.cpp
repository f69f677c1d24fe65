/*
 * Stores the label and creature id that the derived tabs share.
 */
#include "graphics/items/DebugCreatureInfoTab.h"

#include <utility>

DebugCreatureInfoTab::DebugCreatureInfoTab(std::string name, HexWorld* world, uint64_t creatureId)
    : DebugInterfaceMenuI(world, false), name(std::move(name)), creatureId(creatureId) {}
