// Tells a thread whether it may read the world's creature registry without
// its lock. The registry changes on one thread only, the main thread, which
// also reads it the most (thousands of look-ups a tick, brains and proximity
// deliveries); worker threads read it under the lock. A lock that the main
// thread takes on every look-up is contended by the workers and wakes them
// through the kernel, which cost a busy tick more than the look-ups did.
//
// The rule: while every change has come from one thread, that thread's own
// reads need no lock, since nothing else writes. The first change from a
// second thread ends this for the rest of the process, and every read locks
// again. Process-wide, since a process may build several worlds in turn; the
// changes themselves still take the lock, so other threads' locked reads see
// them whole.
#pragma once

class SingleWriterCheck {
public:
    // Called by every change, with or before taking the registry lock.
    static void noteWrite();
    // Whether the calling thread is the one writer, so that it may read unlocked.
    static bool mayReadUnlocked();
};
