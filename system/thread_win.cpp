// The worker's thread on Windows: CreateThread, its handle closed at once.
#include <windows.h>

#include <new>

#include "system/thread.h"

namespace querka {

namespace {

struct ThreadStart {
    void (*Entry)(void*);
    void* Argument;
};

DWORD WINAPI ThreadEntry(LPVOID parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.Entry(start.Argument);
    return 0;
}

}  // namespace

bool StartDetachedThread(void (*entry)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (start == nullptr) return false;
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        return false;
    }
    CloseHandle(thread);
    return true;
}

}  // namespace querka
