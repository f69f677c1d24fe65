/*
 * Builds the fixed list of world rules and takes it down front to back.
 */
#include "special_functions/HexSpecialFunctionManager.h"

#include "special_functions/HexSpawnMamaLlama.h"
#include "special_functions/HexSpecialFunction.h"

HexSpecialFunctionManager::HexSpecialFunctionManager(HexWorld* world) {
    functions.push_back(std::make_unique<HexSpawnMamaLlama>(world));
}

HexSpecialFunctionManager::~HexSpecialFunctionManager() {
    // Resetting by hand fixes the order, which the vector's own destructor leaves open.
    for (auto& function : functions) function.reset();
}
