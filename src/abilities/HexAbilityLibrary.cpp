#include "abilities/HexAbilityLibrary.h"

HexAbilityLibrary* HexAbilityLibrary::getInstance() {
    static HexAbilityLibrary instance;
    return &instance;
}
