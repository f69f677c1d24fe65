/*
 * Holds the storage of both tracing switches, which start off.
 */
#include "graphics/DebugDrawFlags.h"

bool debug_global_waypoints = false;
bool debug_draw_order = false;
