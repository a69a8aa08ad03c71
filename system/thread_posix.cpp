// The worker's thread outside Windows: a detached POSIX thread.
#include <pthread.h>

#include "system/thread.h"

namespace querka {

namespace {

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

}  // namespace querka
