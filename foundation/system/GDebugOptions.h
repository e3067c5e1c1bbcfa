#pragma once

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <cstdint>
#include <functional>

// The debug options that both programs accept next to their own: they
// switch the dump log's outputs on, choose its file and level, wait for a
// debugger and install the assertion reporter.
namespace GDump
{
// Ten lines, each the indent, one option's description and a line end.
GString GetDebugOptionsUsage(const GString& indent);

bool IsDebugOption(const GString& argument);

// When the argument at index is a debug option, applies it, moves index past
// it and the value it took, and returns true; otherwise changes nothing. A
// value is taken only when a next argument exists and isProgramOption says
// it is not an option of the program. Some options set flag to false (the
// program then shows no console of its own).
bool ProcessDebugOption(const GTable<GString>& arguments,
                        const std::function<bool(const GString&)>& isProgramOption, int32_t& index,
                        bool& flag);
} // namespace GDump
