// A terrain built outside any world, with its size as the only argument: the
// biome benchmark generates into it without building a whole world.
#pragma once

#include "terrain/HexTerrain.h"

class HexTerrainExposed : public HexTerrain {
public:
    explicit HexTerrainExposed(int size);
    ~HexTerrainExposed() override;
};
