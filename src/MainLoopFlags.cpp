#include "MainLoopFlags.h"

bool hex_running = false;
bool speed_fast = false;
bool force_save = false;
