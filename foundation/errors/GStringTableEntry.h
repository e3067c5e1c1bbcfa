#pragma once

#include <cstdint>

// One row of a built-in string table. An ID of -1 means the previous row's ID
// plus one (a leading -1 row gets ID 0).
struct GStringTableEntry
{
    int32_t mID;
    const char* mText;
};
