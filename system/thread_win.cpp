// The worker's thread on Windows: CreateThread, its handle closed at once.
#include <windows.h>

#include "system/thread.h"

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

}  // namespace querka
