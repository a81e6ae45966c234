// Faults the tests of this folder switch on for a while: threads that cannot be started,
// and allocations from a size on that fail. Both replace the process's own functions in
// this test program only, and pass every call through while switched off.
#pragma once

#include <cstddef>

namespace test {

// While it exists, every new thread is refused as when the system has none left.
class TRefusedThreads {
public:
    TRefusedThreads();
    ~TRefusedThreads();
    TRefusedThreads(const TRefusedThreads&) = delete;
    TRefusedThreads& operator=(const TRefusedThreads&) = delete;
    // Threads asked for since it was made.
    int Refused() const;
};

// While it exists, operator new fails with std::bad_alloc for `from` bytes and more.
class TFailingAllocations {
public:
    explicit TFailingAllocations(std::size_t from);
    ~TFailingAllocations();
    TFailingAllocations(const TFailingAllocations&) = delete;
    TFailingAllocations& operator=(const TFailingAllocations&) = delete;
    // Allocations refused since it was made.
    int Refused() const;
};

// Threads this process has started through pthread_create so far.
int ThreadsStarted();

} // namespace test
