#pragma once

// The event loop shared by the WebSocket client and server: events are
// processed with a short wait while the component has a connection, until
// the running flag is cleared from any thread. Outside the loop the
// component does not wait.

#include <atomic>
#include <functional>

constexpr const char* kGNWSNoWait = "SelectWaitMillis=0";
constexpr const char* kGNWSLoopWait = "SelectWaitMillis=20";

void GNRunWSEventLoop(std::atomic<bool>& running, const std::function<void(const char*)>& configure,
                      const std::function<bool()>& hasConnection, const std::function<void()>& processOnce);
