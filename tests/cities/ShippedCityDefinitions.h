// The process-wide libraries that city definitions name (tile lists, items,
// item lists, string lists, jobs, creatures and creature lists), loaded once per process from
// the shipped data as start-up loads them, for tests that read city files.
#pragma once

#include "HexStringListLibrary.h"
#include "TestPaths.h"
#include "behavior/jobs/HexJobLibrary.h"
#include "cities/HexCityLibrary.h"
#include "creatures/HexCreatureListLibrary.h"
#include "creatures/ShippedCreatureTypes.h"
#include "items/HexItemListLibrary.h"
#include "items/ItemWorldFixture.h"
#include "terrain/HexTileListLibrary.h"

#include <gtest/gtest.h>

#include <string>

inline void loadShippedCityDependencies() {
    item_world::loadShippedItems();
    loadShippedCreatureTypes();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexStringListLibrary::getInstance()->initialize(1, argv);
        HexTileListLibrary::getInstance()->initialize(1, argv);
        HexItemListLibrary::getInstance()->initialize(1, argv);
        HexJobLibrary::getInstance()->initialize(1, argv);
        HexCreatureListLibrary::getInstance()->initialize(1, argv);
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}

// The shipped city definitions in the process-wide city library, after what they name.
inline void loadShippedCityLibrary() {
    loadShippedCityDependencies();
    static const bool loaded = [] {
        std::string executable = std::string(QUILLMARSH_SOURCE_DIR) + "/bin/quillmarsh";
        char* argv[] = {executable.data()};
        testing::internal::CaptureStdout();
        HexCityLibrary::getInstance()->initialize(1, argv);
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}

inline uint64_t humanCityTypeId() { return HexCityLibrary::getInstance()->getCityTypeId("human_city"); }
