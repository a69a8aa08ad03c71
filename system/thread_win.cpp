// Threads on Windows: CreateThread; a detached thread's handle is closed at
// once, the others' once they have ended.
#include <windows.h>

#include "system/thread.h"

#include <new>
#include <vector>

namespace querka {

namespace {

// Gives CreateThread the signature it calls. Entry owns `start` and may free it, so nothing here
// reads it afterwards.
DWORD WINAPI ThreadEntry(LPVOID parameter) {
    auto* start = static_cast<ThreadStart*>(parameter);
    start->Entry(start);
    return 0;
}

}  // namespace

bool StartDetachedThread(ThreadStart* start) {
    HANDLE thread = CreateThread(nullptr, 0, ThreadEntry, start, 0, nullptr);
    if (thread == nullptr) return false;
    // Closing the handle does not end the thread; kept open, it would leak.
    CloseHandle(thread);
    return true;
}

void RunThreadsTogether(ThreadStart* const* starts, std::size_t count) {
    std::vector<HANDLE> threads(count);
    for (std::size_t i = 0; i < count; ++i) threads[i] = CreateThread(nullptr, 0, ThreadEntry, starts[i], 0, nullptr);
    // Runs only once every thread has been tried, so an Entry run here delays no other start.
    for (std::size_t i = 0; i < count; ++i) {
        if (threads[i] == nullptr) {
            starts[i]->Entry(starts[i]);
        } else {
            WaitForSingleObject(threads[i], INFINITE);
            CloseHandle(threads[i]);
        }
    }
}

struct Semaphore {
    HANDLE Handle;
};

Semaphore* NewSemaphore() {
    HANDLE handle = CreateSemaphoreW(nullptr, 0, 0x7FFFFFFF, nullptr);
    if (handle == nullptr) return nullptr;
    auto* semaphore = new (std::nothrow) Semaphore{handle};
    // With no record to hold it, the handle would have no owner.
    if (semaphore == nullptr) CloseHandle(handle);
    return semaphore;
}

void DeleteSemaphore(Semaphore* semaphore) {
    if (semaphore == nullptr) return;
    CloseHandle(semaphore->Handle);
    delete semaphore;
}

void PostSemaphore(Semaphore* semaphore) { ReleaseSemaphore(semaphore->Handle, 1, nullptr); }

bool WaitSemaphore(Semaphore* semaphore, std::chrono::milliseconds limit) {
    // A negative limit becomes 0, which tests the count without waiting; cast as it is, it would
    // turn into a very long wait.
    const DWORD milliseconds = limit.count() <= 0 ? 0 : static_cast<DWORD>(limit.count());
    return WaitForSingleObject(semaphore->Handle, milliseconds) == WAIT_OBJECT_0;
}

void SleepFor(std::chrono::microseconds length) {
    if (length.count() <= 0) return;
    // Rounds up: 1 gives 1000 / 1000 = 1 ms, 1001 gives 2. Rounded down, 999 would be Sleep(0),
    // which only yields.
    Sleep(static_cast<DWORD>((length.count() + 999) / 1000));
}

}  // namespace querka
