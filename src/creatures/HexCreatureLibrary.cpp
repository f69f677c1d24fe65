#include "creatures/HexCreatureLibrary.h"

HexCreatureLibrary* HexCreatureLibrary::getInstance() {
    static HexCreatureLibrary instance;
    return &instance;
}
