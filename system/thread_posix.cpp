// Threads outside Windows: POSIX threads, detached or joined.
#include <pthread.h>

#include "system/thread.h"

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

}  // namespace querka
