#include "tests/survey/InjectedFaults.h"

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <limits>
#include <new>
#include <pthread.h>

namespace {

std::atomic<bool> gRefuseThreads{false};
std::atomic<int> gThreadsRefused{0};
std::atomic<int> gThreadsStarted{0};
std::atomic<std::size_t> gFailFrom{std::numeric_limits<std::size_t>::max()};
std::atomic<int> gAllocationsRefused{0};

using CreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
using NewFunction = void* (*)(std::size_t);

// The next definitions after this program's: the C library's, or a sanitizer's in front.
template <class F> F Next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                              void* arg) {
    if (gRefuseThreads.load()) {
        ++gThreadsRefused;
        return EAGAIN;
    }
    static const CreateFunction next = Next<CreateFunction>("pthread_create");
    const int result = next(thread, attr, start, arg);
    if (result == 0) {
        ++gThreadsStarted;
    }
    return result;
}

void* operator new(std::size_t size) {
    if (size >= gFailFrom.load(std::memory_order_relaxed)) {
        ++gAllocationsRefused;
        throw std::bad_alloc();
    }
    static const NewFunction next = Next<NewFunction>("_Znwm");
    return next(size);
}

namespace test {

TRefusedThreads::TRefusedThreads() {
    gThreadsRefused = 0;
    gRefuseThreads = true;
}

TRefusedThreads::~TRefusedThreads() {
    gRefuseThreads = false;
}

int TRefusedThreads::Refused() const {
    return gThreadsRefused.load();
}

TFailingAllocations::TFailingAllocations(std::size_t from) {
    gAllocationsRefused = 0;
    gFailFrom = from;
}

TFailingAllocations::~TFailingAllocations() {
    gFailFrom = std::numeric_limits<std::size_t>::max();
}

int TFailingAllocations::Refused() const {
    return gAllocationsRefused.load();
}

int ThreadsStarted() {
    return gThreadsStarted.load();
}

} // namespace test
