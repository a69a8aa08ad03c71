// Threads outside Windows: POSIX threads, detached or joined.
#include <errno.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include "system/thread.h"

// The thread sanitizer knows sem_timedwait but not sem_clockwait: through
// the one it sees a post order the wait it ends, and delivers a signal that
// comes during the wait; through the other it would see neither, and a
// Ctrl+C would wait for the wait's end. Its builds wait on the calendar clock.
#if defined(__SANITIZE_THREAD__)
#define QUERKA_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUERKA_TSAN 1
#endif
#endif

#include <new>
#include <vector>

namespace querka {

namespace {

// Gives Entry the signature pthread_create wants; `start` is not touched after Entry returns, as
// Entry may have freed it.
void* ThreadEntry(void* parameter) {
    auto* start = static_cast<ThreadStart*>(parameter);
    start->Entry(start);
    return nullptr;
}

}  // namespace

bool StartDetachedThread(ThreadStart* start) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, ThreadEntry, start);
    pthread_attr_destroy(&attributes);
    return error == 0;
}

void RunThreadsTogether(ThreadStart* const* starts, std::size_t count) {
    std::vector<pthread_t> threads(count);
    // threads[i] holds a usable id only where started[i] is true, so only those are joined.
    std::vector<bool> started(count, false);
    for (std::size_t i = 0; i < count; ++i)
        started[i] = pthread_create(&threads[i], nullptr, ThreadEntry, starts[i]) == 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (started[i]) {
            pthread_join(threads[i], nullptr);
        } else {
            // With three starts and no thread for the second, the first is joined, then the second
            // runs here while the third is already under way.
            starts[i]->Entry(starts[i]);
        }
    }
}

struct Semaphore {
    sem_t Handle;
};

Semaphore* NewSemaphore() {
    auto* semaphore = new (std::nothrow) Semaphore;
    if (semaphore != nullptr && sem_init(&semaphore->Handle, 0, 0) != 0) {
        delete semaphore;
        return nullptr;
    }
    return semaphore;
}

void DeleteSemaphore(Semaphore* semaphore) {
    if (semaphore == nullptr) return;
    sem_destroy(&semaphore->Handle);
    delete semaphore;
}

void PostSemaphore(Semaphore* semaphore) { sem_post(&semaphore->Handle); }

bool WaitSemaphore(Semaphore* semaphore, std::chrono::milliseconds limit) {
    // On the steady clock, so that a change of the calendar clock neither
    // cuts the wait short nor stretches it; a signal does not end it.
#ifdef QUERKA_TSAN
    constexpr clockid_t kClock = CLOCK_REALTIME;
#else
    constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif
    timespec until{};
    clock_gettime(kClock, &until);
    const long long nanoseconds = until.tv_nsec + limit.count() % 1000 * 1000000LL;
    until.tv_sec += static_cast<time_t>(limit.count() / 1000 + nanoseconds / 1000000000);
    until.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    for (;;) {
#ifdef QUERKA_TSAN
        if (sem_timedwait(&semaphore->Handle, &until) == 0) return true;
#else
        if (sem_clockwait(&semaphore->Handle, kClock, &until) == 0) return true;
#endif
        if (errno != EINTR) return false;
    }
}

void SleepFor(std::chrono::microseconds length) {
    if (length.count() <= 0) return;
    timespec left{static_cast<time_t>(length.count() / 1000000), static_cast<long>(length.count() % 1000000 * 1000)};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace querka
