// A thread that nothing waits for (thread_win.cpp, thread_posix.cpp).
#pragma once

namespace querka {

// What a new thread runs: start->Entry(start). The caller lays it out, as the
// first member of a record that carries the thread's arguments, and keeps it
// alive until Entry runs; from then on it is Entry's.
struct ThreadStart {
    void (*Entry)(ThreadStart* start);
};

// Runs start->Entry(start) on a new thread that nothing waits for; false when
// no thread could be started (Entry then never runs, and `start` stays the
// caller's).
bool StartDetachedThread(ThreadStart* start);

}  // namespace querka
