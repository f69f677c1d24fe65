// "event_benchmark": the cost of making, queueing and reading one million
// events on a bare queue (the bus and its subscribers are left out), then the
// same work done with a plain struct in a std::deque, in the same process and
// so on the same heap and pages, and the two compared.
#pragma once

void runEventBenchmark();
// The plain twin; prints its time and the events' time and resident memory
// (eventSeconds, eventBytes) against its own.
void runPlainEventTwin(double eventSeconds, long eventBytes);
