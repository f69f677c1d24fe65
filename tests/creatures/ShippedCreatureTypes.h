// The shipped palettes and creature types in the process-wide libraries, as
// start-up loads them (palettes first: the creature types name palette sets),
// once per process, for tests that make creatures of library types.
#pragma once

#include "TestPaths.h"
#include "creatures/HexCreatureLibrary.h"
#include "graphics/PaletteLibrary.h"

#include <gtest/gtest.h>

#include <string>

inline void loadShippedCreatureTypes() {
    static const bool loaded = [] {
        testing::internal::CaptureStdout();
        if (PaletteLibrary::getInstance()->getPaletteSetId("human") == 0) {
            PaletteLibrary::getInstance()->loadPalettes(std::string(QUILLMARSH_SOURCE_DIR) + "/data/palettes");
        }
        HexCreatureLibrary::getInstance()->loadCreatures(std::string(QUILLMARSH_SOURCE_DIR) + "/data/creatures");
        testing::internal::GetCapturedStdout();
        return true;
    }();
    (void)loaded;
}
