/*
 * Polls a loop's running flag until it reads false; the acquire load makes the loop's earlier
 * writes visible here.
 */
#include "network/udp/GNLoopThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

void GNWaitForLoopEnd(const std::atomic<bool>& running)
{
    constexpr auto kLongestStep = std::chrono::milliseconds(50);
    auto step = std::chrono::milliseconds(1);
    while (running.load(std::memory_order_acquire))
    {
        std::this_thread::sleep_for(step);
        // The sleeps run 1, 2, 4, 8, 16, 32, then 50 ms.
        step = std::min(step * 2, kLongestStep);
    }
}
