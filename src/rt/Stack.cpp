#include "rt/Stack.h"

#include <malloc.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <exception>

#include "rt/Error.h"

namespace rt {

namespace {
thread_local uintptr_t stackLow = 0;  // lowest usable address of this thread's stack; 0 = unknown

void findStackBounds() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) stackLow = uintptr_t(addr);
    pthread_attr_destroy(&attr);
}

struct Job {
    int (*f)(void*);
    void* context;
    int result;
    std::exception_ptr error;
};

void* runJob(void* p) {
    auto* job = static_cast<Job*>(p);
    findStackBounds();
    try {
        job->result = job->f(job->context);
    } catch (...) {
        job->error = std::current_exception();
    }
    return nullptr;
}
}  // namespace

void tuneAllocator() {
    // Growing texts and arrays reallocate often: without these, every large block is mapped and
    // unmapped again and the heap top is trimmed after each free, which costs page faults.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
}

int runWithStack(size_t bytes, int (*f)(void*), void* context) {
    tuneAllocator();
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    Job job{f, context, 0, nullptr};
    pthread_t t;
    if (pthread_create(&t, &attr, runJob, &job) != 0) {
        // No room for a large stack: run here, with the ordinary one.
        pthread_attr_destroy(&attr);
        std::fprintf(stderr, "Could not reserve a large stack; running on the default one\n");
        findStackBounds();
        return f(context);
    }
    pthread_attr_destroy(&attr);
    pthread_join(t, nullptr);
    if (job.error) std::rethrow_exception(job.error);
    return job.result;
}

size_t stackRemaining() {
    if (stackLow == 0) findStackBounds();
    if (stackLow == 0) return SIZE_MAX;
    char here;
    uintptr_t sp = uintptr_t(&here);
    return sp > stackLow ? sp - stackLow : 0;
}

void checkStack(size_t margin) {
    if (stackRemaining() < margin) throwError("Stack overflow");
}

}  // namespace rt
