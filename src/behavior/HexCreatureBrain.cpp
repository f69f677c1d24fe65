#include "behavior/HexCreatureBrain.h"

HexCreatureBrain::HexCreatureBrain(HexWorld* world) : world(world) {}

HexCreatureBrain::~HexCreatureBrain() = default;

void HexCreatureBrain::stopBrain() {}
