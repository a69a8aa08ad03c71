// Threads on Windows: CreateThread; a detached thread's handle is closed at
// once, the others' once they have ended.
#include <windows.h>

#include "system/thread.h"

#include <vector>

namespace querka {

namespace {

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    auto* start = static_cast<ThreadStart*>(parameter);
    start->Entry(start);
    return 0;
}

}  // namespace

bool StartDetachedThread(ThreadStart* start) {
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
    if (thread == nullptr) return false;
    CloseHandle(thread);
    return true;
}

void RunThreadsTogether(ThreadStart* const* starts, std::size_t count) {
    std::vector<HANDLE> threads(count);
    for (std::size_t i = 0; i < count; ++i) threads[i] = CreateThread(nullptr, 0, ThreadEntry, starts[i], 0, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        if (threads[i] == nullptr) {
            starts[i]->Entry(starts[i]);
        } else {
            WaitForSingleObject(threads[i], INFINITE);
            CloseHandle(threads[i]);
        }
    }
}

}  // namespace querka
