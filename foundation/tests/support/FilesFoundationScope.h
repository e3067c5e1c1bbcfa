#pragma once

// Runs the foundation (encodings, string tables, file kinds) for the life of a
// test fixture.

#include "foundation/startup/GBasicFramework.h"

namespace files_test
{

class FoundationScope
{
public:
    FoundationScope() = default;
    FoundationScope(const FoundationScope&) = delete;
    FoundationScope& operator=(const FoundationScope&) = delete;

private:
    GBasicFramework mFramework;
};

} // namespace files_test
