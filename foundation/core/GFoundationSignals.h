#pragma once

#include <cstdint>

// The numbers of the signals the foundation itself fires.
namespace GFoundationSignals
{
constexpr int32_t kSlowIdle = 100;     // slow idle tick
constexpr int32_t kIdleTick = 101;     // idle tick
constexpr int32_t kUnitsChanged = 105; // the measurement unit changed
} // namespace GFoundationSignals
