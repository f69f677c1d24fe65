// Loads the shipped visual effects, tile lists, plants, recipes, crafting
// lists and loot tables into the process-wide libraries, once per process and
// in the order start-up loads them, after the shipped tiles and items.
#pragma once

#include "ItemWorldFixture.h"
#include "crafting/HexCraftingLibrary.h"
#include "crafting/HexCraftingListLibrary.h"
#include "graphics/HexVisualEffectLibrary.h"
#include "items/HexLootLibrary.h"
#include "plants/HexPlantLibrary.h"
#include "terrain/HexTileListLibrary.h"

#include <string>

namespace shipped {

inline void loadLootAndCrafting() {
    item_world::loadShippedItems();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexTileListLibrary::getInstance()->initialize(1, argv);
        HexPlantLibrary::getInstance()->initialize(1, argv);
        HexVisualEffectLibrary::getInstance()->initialize(1, argv);
        HexCraftingLibrary::getInstance()->initialize(1, argv);
        HexCraftingListLibrary::getInstance()->initialize(1, argv);
        HexLootLibrary::getInstance()->initialize(1, argv);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "") << "the shipped definitions load cleanly";
        return true;
    }();
    (void)loaded;
}

} // namespace shipped
