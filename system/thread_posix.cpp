// The worker's thread outside Windows: a detached POSIX thread.
#include <pthread.h>

#include <new>

#include "system/thread.h"

namespace querka {

namespace {

struct ThreadStart {
    void (*Entry)(void*);
    void* Argument;
};

void* ThreadEntry(void* parameter) {
    const ThreadStart start = *static_cast<ThreadStart*>(parameter);
    delete static_cast<ThreadStart*>(parameter);
    start.Entry(start.Argument);
    return nullptr;
}

}  // namespace

bool StartDetachedThread(void (*entry)(void*), void* argument) {
    auto* start = new (std::nothrow) ThreadStart{entry, argument};
    if (start == nullptr) return false;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete start;
        return false;
    }
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, ThreadEntry, start);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete start;
        return false;
    }
    return true;
}

}  // namespace querka
