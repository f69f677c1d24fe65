#include "cities/HexHumanCityGenerator.h"

bool HexHumanCityGenerator::generateCity() {
    (void)world;
    (void)regionTracker;
    return false;
}
