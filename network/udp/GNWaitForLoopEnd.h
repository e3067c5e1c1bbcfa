#pragma once

#include <atomic>

// Waits until a loop thread clears its running flag. The wait starts with
// short sleeps, so a loop that is about to end is not waited on for long,
// and grows to 50 ms steps for one that takes its time.
void GNWaitForLoopEnd(const std::atomic<bool>& running);
