// "event_benchmark": the cost of making, queueing and reading one million
// events on a bare queue (the bus and its subscribers are left out).
#pragma once

void runEventBenchmark();
