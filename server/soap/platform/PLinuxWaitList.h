#pragma once

// The descriptors one thread waits on together (poll), in the order they
// were added, and what each of them had to report when the wait ended.

#include <chrono>
#include <cstddef>
#include <memory>

class PLinuxWaitList
{
public:
    PLinuxWaitList();
    ~PLinuxWaitList();
    PLinuxWaitList(const PLinuxWaitList&) = delete;
    PLinuxWaitList& operator=(const PLinuxWaitList&) = delete;

    // Waits for the descriptor to become readable; -1 keeps its place and
    // is never ready. Its place in the list is the index returned.
    size_t AddReadable(int descriptor);

    // Waits until one of the descriptors is ready or the time is up; a
    // signal does not end the wait early. The count ready, or -1 on failure.
    int Wait(std::chrono::milliseconds bound);

    // After Wait: the descriptor can be read (data, or a connection to
    // accept).
    bool IsReadable(size_t index) const;
    // After Wait: the descriptor reported anything, its end or an error
    // included.
    bool HasReported(size_t index) const;

private:
    struct Waits;
    std::unique_ptr<Waits> mWaits;
};
