// A thread that nothing waits for (thread_win.cpp, thread_posix.cpp).
#pragma once

namespace querka {

// Runs entry(argument) on a new thread that nothing waits for; false when no
// thread could be started (entry then never runs).
bool StartDetachedThread(void (*entry)(void*), void* argument);

}  // namespace querka
