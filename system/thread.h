// Threads: one that nothing waits for, and several that are waited for
// together; a counting semaphore between them, and a sleep
// (thread_win.cpp, thread_posix.cpp).
#pragma once

#include <chrono>
#include <cstddef>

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

// Runs each of `starts` on a thread of its own, all at once, and returns when
// every one has ended. A start whose thread cannot be had runs on the
// calling thread instead, after the others have started.
void RunThreadsTogether(ThreadStart* const* starts, std::size_t count);

// A counting semaphore that threads share: Post adds to its count (also from
// a signal handler on POSIX, and from the console's Ctrl+C thread on
// Windows), a wait takes one from it.
struct Semaphore;

// A semaphore whose count is 0; null when the system gives none.
Semaphore* NewSemaphore();
void DeleteSemaphore(Semaphore* semaphore);
void PostSemaphore(Semaphore* semaphore);
// Takes one from the count, waiting for one while it is 0, for at most
// `limit`; false when the limit passed first.
bool WaitSemaphore(Semaphore* semaphore, std::chrono::milliseconds limit);

// The calling thread sleeps for `length` (on Windows, to the millisecond
// above it at least).
void SleepFor(std::chrono::microseconds length);

}  // namespace querka
