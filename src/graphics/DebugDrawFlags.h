// Tracing switches of the world renderer, toggled by console commands. Plain
// booleans: only the main thread, which draws and runs the commands, touches them.
#pragma once

// The global path finder's waypoints are drawn over the terrain.
extern bool debug_global_waypoints;
// The draw list of each frame is printed.
extern bool debug_draw_order;
